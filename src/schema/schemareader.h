#pragma once

#include <QByteArray>

class SheetBuilder;

// Adds the diagram of ".ermdb" bytes to the builder's sheet through the same
// creation members as drawing by hand. Records that the writer never produces
// are skipped. Nothing on the sheet is cleared and no counter is reset.
void readSchema(SheetBuilder &builder, const QByteArray &bytes);
