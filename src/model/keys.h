#pragma once

// The key markers and character types come from the attribute form's answers.
#include "dialogs/columnkinds.h"
// So does how each end takes part in a relationship.
#include "dialogs/participation.h"

#include <QString>

// Every piece of diagram state lives on scene items in numbered data slots
// (QGraphicsItem::setData). This header names each slot per item kind and the
// kind tags stored in slot 0; nobody else writes a bare slot number.

namespace Slot {
constexpr int Kind = 0; // every item: its kind tag
} // namespace Slot

namespace EntitySlot {
constexpr int Number = 3;           // 1-based entity number, never changes
constexpr int AttributeCount = 4;   // also the child index of the name text
constexpr int LineIds = 5;          // "id;id;" of the relationship lines ending here
constexpr int RelationshipList = 6; // "3f;7;": "f" where this is the main entity
constexpr int KeyCount = 12;        // attributes marked "key" or "keyInt"
constexpr int KeyType = 15;         // type of the key edited last, "varchar(50)"
// Working values of the script generator, reset at every generation.
constexpr int KeyColumnDefs = 2;      // key column definitions joined by ","
constexpr int NonKeyColumnDefs = 7;   // non-key column definitions, each followed by ","
constexpr int KeyNames = 8;           // key column names joined by ","
constexpr int LastKeyFkColumnDef = 9; // foreign-key column definition of the last key
constexpr int Statement = 10;         // the CREATE TABLE statement being built
constexpr int KeyNamesJoined = 14;    // key column names joined by "_"
// Table properties beyond the columns (unset on a diagram that uses none).
constexpr int Description = 20;       // MS_Description of the table
constexpr int UniqueConstraints = 21; // QStringList: per constraint its columns joined by "\t"
constexpr int CheckConstraints = 22;  // QStringList: one CHECK expression each
constexpr int Heap = 23;              // true: read from a database as a table without key
// Chen's constructs beyond plain entities.
constexpr int Weak = 40; // true for a weak entity: its own keys are a partial key
} // namespace EntitySlot

namespace AttributeSlot {
constexpr int Type = 1;        // "varchar", "int", ... as chosen
constexpr int KeyMarker = 2;   // a KeyMarker: "key", "keyInt" or "nokey"
constexpr int ColumnDef = 3;   // "name type(len)"
constexpr int Name = 4;        // column name
constexpr int FkColumnDef = 5; // "name_FK type(len)"
constexpr int Length = 7;      // int from the dialog, text from setAtr; "-1" is (max)
// Column properties beyond name, type and key (unset where a column has none).
constexpr int NotNull = 20;      // true: the column refuses NULL
constexpr int Identity = 21;     // "seed,increment" of an IDENTITY column
constexpr int Default = 22;      // DEFAULT expression as written, "(getdate())"
constexpr int Unique = 23;       // true: a UNIQUE constraint of this column alone
constexpr int Check = 24;        // CHECK expression of the column
constexpr int Computed = 25;     // AS expression of a computed column
constexpr int Persisted = 26;    // true: the computed value is stored
constexpr int Description = 27;  // MS_Description of the column
constexpr int AliasBase = 28;    // the type is an alias type of this system type
constexpr int AliasNotNull = 29; // true: the alias type was created NOT NULL
} // namespace AttributeSlot

namespace RelationshipSlot {
constexpr int EntityLeft = 1;       // last position answer: entity's scene left
constexpr int EntityTop = 2;        // ... and top
constexpr int FirstEntity = 3;      // number of the main entity
constexpr int SecondEntity = 4;     // number of the secondary entity
constexpr int Number = 5;           // relationship number
constexpr int Degree = 7;           // "1:1" or "1:N"
constexpr int ImportedFkColumn = 9; // foreign-key column read from a database
constexpr int FirstWorking = 10;    // generator: the first entity's non-key columns
constexpr int SecondWorking = 11;   // the same for the second entity
constexpr int FirstPkClause = 12;   // generator working values
constexpr int SecondPkClause = 13;
constexpr int FirstName = 14;     // name of the main entity
constexpr int SecondName = 15;    // name of the secondary entity
constexpr int FirstKeyNames = 16; // generator working values
constexpr int SecondKeyNames = 17;
constexpr int FirstFkColumnDef = 18;
constexpr int Description = 19;    // free text from the relationship dialog
constexpr int ImportedFkName = 60; // name of the foreign key read from a database
// Chen's constructs beyond "1:1" and "1:N".
constexpr int AttributeCount = 20;         // attributes of an "M:N" diamond (its children)
constexpr int MainParticipation = 21;      // a Participation text; unset reads as partial
constexpr int SecondaryParticipation = 22; // the same for the secondary end
// Column names kept from a database, joined by ",": those referencing the main
// entity's key (in the junction table of an "M:N", in the weak entity's table
// of an identifying relationship), and for an "M:N" those referencing the
// secondary entity's key.
constexpr int MainKeyColumns = 23;
constexpr int SecondaryKeyColumns = 24;
} // namespace RelationshipSlot

namespace LineSlot {
constexpr int Id = 1;   // relationship line: its id, listed in the entity's LineIds
constexpr int EndX = 1; // attribute line: far end at creation, attribute coordinates
constexpr int EndY = 2;
} // namespace LineSlot

namespace Kind {
inline const QString Entity = QStringLiteral("Suzhnost");
inline const QString Attribute = QStringLiteral("Atribut");
inline const QString Relationship = QStringLiteral("Svyaz");
inline const QString EntityText = QStringLiteral("TextSuzh");
inline const QString AttributeText = QStringLiteral("TextAtr");
inline const QString DegreeText = QStringLiteral("TextSvyaz");
inline const QString DescriptionText = QStringLiteral("TextUSvyaz");
inline const QString AttributeLine = QStringLiteral("LineAtr");
inline const QString RelationshipLine = QStringLiteral("LineSuzh");
inline const QString AddAttributeHandle = QStringLiteral("ParamSuzhAdd");
inline const QString DeleteEntityHandle = QStringLiteral("ParamSuzhDel");
inline const QString RelationshipHandle = QStringLiteral("ParamSuzhSv");
inline const QString DeleteAttributeHandle = QStringLiteral("ParamAtrDel");
} // namespace Kind
