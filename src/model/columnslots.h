#pragma once

#include "dialogs/columnproperties.h"

#include <QList>

class QGraphicsItem;
class QGraphicsScene;

// The column and table properties as the diagram keeps them in data slots.
// Writing leaves a slot unset where the property is not used, so a diagram
// that uses none has no more slots than before.

ColumnProperties columnProperties(const QGraphicsItem *attribute);
// Also gives the attribute the signs the sheet shows for them.
void setColumnProperties(QGraphicsItem *attribute, const ColumnProperties &properties);

// The alias type of an attribute, or one with an empty name.
AliasType aliasTypeOf(const QGraphicsItem *attribute);
void setAliasType(QGraphicsItem *attribute, const AliasType &alias);
// Every alias type the attributes of the sheet use, once each by name, in walk order.
QList<AliasType> aliasTypesOnSheet(const QGraphicsScene *scene);

TableProperties tableProperties(const QGraphicsItem *entity);
void setTableProperties(QGraphicsItem *entity, const TableProperties &properties);

// Whether an attribute or an entity uses any of these properties.
bool hasColumnProperties(const QGraphicsItem *attribute);
bool hasTableProperties(const QGraphicsItem *entity);

// The short signs of a column's properties, as the ellipse shows them under
// its name: "NN", "UQ", "ID" (see the README); empty where none applies.
QString columnSigns(const ColumnProperties &properties);
