/*
 * Sorts tables topologically: each keeps a set of the tables it still waits for, and placing one
 * removes it from the sets of its dependents, which become ready once their set is empty.
 */
#include "ddl/statementorder.h"

#include <functional>
#include <queue>
#include <vector>

StatementOrder referencedFirst(const QVector<QVector<int>> &references)
{
    const int count = references.size();
    QVector<QSet<int>> waitingFor(count);
    QVector<QVector<int>> referencedBy(count);
    for (int i = 0; i < count; ++i) {
        for (const int referenced : references.at(i)) {
            // Skipping duplicates lists each dependent once per referenced table.
            if (referenced == i || referenced < 0 || referenced >= count ||
                waitingFor[i].contains(referenced))
                continue;
            waitingFor[i].insert(referenced);
            referencedBy[referenced].append(i);
        }
    }
    // A min-heap, so the lowest index comes out first.
    std::priority_queue<int, std::vector<int>, std::greater<int>> ready;
    for (int i = 0; i < count; ++i) {
        if (waitingFor.at(i).isEmpty())
            ready.push(i);
    }
    StatementOrder result;
    result.order.reserve(count);
    QVector<bool> created(count, false);
    int firstWaiting = 0;
    while (result.order.size() < count) {
        int next = -1;
        if (!ready.empty()) {
            next = ready.top();
            ready.pop();
        } else {
            while (created.at(firstWaiting))
                ++firstWaiting;
            next = firstWaiting;
            // Tables already placed have left this set, so exactly the later ones are recorded. If
            // 0 and 1 reference each other, 0 is placed with {1} deferred, which then frees 1.
            result.deferred.insert(next, waitingFor.at(next));
            waitingFor[next].clear();
        }
        if (created.at(next))
            continue;
        created[next] = true;
        result.order.append(next);
        for (const int dependent : referencedBy.at(next)) {
            if (created.at(dependent) || !waitingFor[dependent].remove(next))
                continue;
            if (waitingFor.at(dependent).isEmpty())
                ready.push(dependent);
        }
    }
    return result;
}
