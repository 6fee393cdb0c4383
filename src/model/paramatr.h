#pragma once

#include "model/handletext.h"

// Delete handle of an attribute, shown while the attribute is hovered.
class paramatr : public HandleText
{
public:
    using HandleText::HandleText;
};
