#pragma once

#include <QString>

class QGraphicsItem;
class QGraphicsScene;
class atribut;
class suzhnost;
class svyaz;

// What builds a diagram on a sheet. Readers of diagrams (the schema file, a
// database's catalog) build through it with the same members that drawing by
// hand uses, so each element of the diagram is built one way.
class SheetBuilder
{
public:
    // The sheet the diagram stands on.
    virtual QGraphicsScene *sheet() const = 0;
    // How many entities have been numbered; the next stands at place count + 1.
    virtual int entitiesNumbered() const = 0;

    // An entity is numbered from entitiesNumbered() and stands at `place` of
    // the row; an attribute from four texts is counted as a key of its entity
    // when its marker says so; a relationship joins its ends (one entity for a
    // self-reference) with no check made.
    virtual suzhnost *createEntity(const QString &name, int place) = 0;
    virtual atribut *createAttribute(QGraphicsItem *entity, const QString &name,
                                     const QString &marker, const QString &type,
                                     const QString &length) = 0;
    virtual svyaz *createRelationship(QGraphicsItem *main, QGraphicsItem *secondary,
                                      const QString &degree, const QString &description) = 0;
    // A relationship drawn only once both ends have keys that fit its degree;
    // a refusal is shown to the user, and null returned.
    virtual svyaz *joinEntities(QGraphicsItem *main, QGraphicsItem *secondary, QString degree,
                                QString description) = 0;

    // A one-to-many relationship came from a database's foreign key; the mark
    // stays until a script names that key's own columns.
    virtual void markImportPending() = 0;

protected:
    ~SheetBuilder() = default;
};
