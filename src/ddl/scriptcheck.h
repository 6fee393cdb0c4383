#pragma once

#include <QString>
#include <QStringList>

class QGraphicsScene;

// What SQL Server would refuse in the script of the diagram, found before a
// script is made: empty names, two tables of one schema or two columns of one
// table with one name, a length of 0 where the type needs one of at least 1,
// and foreign keys whose columns differ in type from the key they reference.
// One sentence per finding, naming the entity as "Найти сущность" finds it.
QStringList scriptObstacles(const QGraphicsScene *scene);

// The message that lists them.
QString scriptObstaclesMessage(const QStringList &obstacles);
