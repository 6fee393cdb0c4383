#pragma once

#include "db/queryrows.h"

#include <QHash>
#include <QSqlQuery>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class MainWindow;
class QGraphicsItem;
class QTextCodec;
class suzhnost;
class svyaz;

// Draws the structure of the connected database on the sheet, added to what is
// there: one entity per user table with one attribute per column, the
// primary-key columns marked as keys, one relationship per foreign key with its
// degree. Entities and attributes are made by the window's own creation slots.
class DatabaseImport
{
public:
    explicit DatabaseImport(MainWindow &window);
    ~DatabaseImport();

    void run();

private:
    void importTables();
    suzhnost *addEntity(const QString &name);
    void markPrimaryKeys();
    void markKeyColumn(QGraphicsItem *entity, const QString &column);
    void importForeignKeys();
    void addRelationship(const QString &referencing, const QString &referenced,
                         QGraphicsItem *second, QGraphicsItem *first);
    QGraphicsItem *placeholder();
    void importDegrees();
    void addDegree(QGraphicsItem *relationship, const QString &degree,
                   const QString &foreignKeyColumn);
    std::optional<QString> lookUpName(QSqlQuery &query, const QString &statement,
                                      const QString &placeholder, const QString &id,
                                      QHash<QString, std::optional<QString>> &known);
    const Rows &primaryKeyColumns(const QString &tableId);
    QVariant nameParameter(const QString &name);

    MainWindow &w;
    QSqlQuery q1;
    QSqlQuery q2;
    std::optional<QSqlQuery> q3;
    std::optional<QSqlQuery> q4;
    // Stand-ins for the ends of a foreign key whose table is not on the sheet.
    // They never reach the scene and go when the import ends.
    std::vector<std::unique_ptr<suzhnost>> placeholders;
    // Within one import a table id always gives the same answer, so each
    // lookup is sent once per id.
    QHash<QString, std::optional<QString>> referencedNames;
    QHash<QString, std::optional<QString>> referencingNames;
    QHash<QString, Rows> keyColumnsByTable;
    // The code page of the open database, asked once when a name needs it.
    std::optional<QTextCodec *> codePage;
};
