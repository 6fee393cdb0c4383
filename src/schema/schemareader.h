#pragma once

#include <QByteArray>

class LongWork;
class SheetBuilder;

// How far a reading got: entity and relationship records read, of those the
// file holds.
struct SchemaRead
{
    int entities = 0;
    int entitiesInFile = 0;
    int relationships = 0;
    int relationshipsInFile = 0;
    bool cancelled = false;
};

// Adds the diagram of ".ermdb" bytes to the builder's sheet through the same
// creation members as drawing by hand. Records that the writer never produces
// are skipped. Nothing on the sheet is cleared and no counter is reset.
// With `work`, the entity and relationship records are its units, and the
// reading stops before the next record once the user cancels: every entity
// read has all its attributes.
SchemaRead readSchema(SheetBuilder &builder, const QByteArray &bytes, LongWork *work = nullptr);
