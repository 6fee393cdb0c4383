#pragma once

#include <QStringList>

class MainWindow;
class QGraphicsItem;

// What must hold after any sequence of user actions, file loads or server
// faults. Each broken rule is one line of the result; an empty list means the
// diagram and the window's references to it are consistent:
// - every top-level item is an entity or a relationship, and every attribute
//   hangs on an entity with its line, name text and handle;
// - an entity's attribute count equals its attribute children (so its name
//   text is the child at that index) and its key count is at least its key
//   attributes; suzhCount equals the number of entities;
// - every entry of an entity's relationship list names a live relationship
//   with this entity at that end, and every relationship has exactly one main
//   and one secondary entity listing it (one entity listing it twice for a
//   self-reference; none at an end that names no entity number);
// - currentItem, suzhA, suzhB, newAtr, newAtrText and newSvyaz are null or
//   items of the sheet; every open name or attribute dialog belongs to a live
//   item of the sheet.
namespace DiagramCheck {

QStringList problems(const MainWindow &window);

// Everything undo must put back, one line each: the schema file and the
// layout file the sheet would be saved as, then every item of the sheet in
// walk order with its children (class, position, every data slot with its
// type, line, text), then the window's counters, import flags and queued
// statements. `withGeneratorSlots` false leaves out the slots every script
// generation writes afresh (see the generator), for sessions that generate.
QStringList sheetState(const MainWindow &window, bool withGeneratorSlots = true);

// Whether the item stands on a sheet. A deleted item leaves the sheet but
// stays alive while the undo history may bring it back.
bool onSheet(const QGraphicsItem *item);

} // namespace DiagramCheck
