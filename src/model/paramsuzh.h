#pragma once

#include "model/handletext.h"

// Quick handle of an entity ("A", "D", "S"), shown while the entity is hovered.
class paramsuzh : public HandleText
{
public:
    using HandleText::HandleText;
};
