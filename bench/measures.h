#pragma once

#include <QString>
#include <QVector>

// One timed run of a measure at one diagram size.
struct Sample
{
    double milliseconds = 0;        // per unit of the measure (operation, move, deletion)
    double roundTripsPerTable = -1; // client messages to the server per table, when it talks to one
    QString problem;                // set when the run could not be done or went wrong
};

struct Measure
{
    QString id;    // benchmark name
    QString label; // what a user does, in the summary
    QString unit;  // what one figure is the time of
    Sample (*run)(int tables);
};

// Every measure, in the order they run for each size.
const QVector<Measure> &measures();

// Peak resident memory of this process in kilobytes (getrusage).
long peakResidentKilobytes();
// Builds the diagram, generates, saves and reloads it and drags an entity, as
// a session at that size does; used in a child process whose peak is read.
void exerciseForMemory(int tables);
// The process started for the cold-load measure: opens the window, loads the
// file, paints, closes; prints the number of entities loaded.
int loadInFreshProcess(const QString &fileName);
// Saves the diagram of that size to the file, for profiling a load apart.
int writeSchemaOfSize(int tables, const QString &fileName);
