// "Правка": selecting, copying and pasting parts of the diagram.
#include "app/mainwindow.h"
#include "app/myscene.h"
#include "model/diagramindex.h"
#include "model/itemdata.h"
#include "model/scenewalk.h"
#include "model/sheethistory.h"
#include "schema/fragment.h"
#include "schema/layoutfile.h"
#include "schema/schemareader.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QSet>

namespace {
// A pasted copy stands this far right of and below its original.
const QPointF PasteOffset(40, 40);

// Names compare as the server compares table names: without regard to case.
QString folded(const QString &name)
{
    return name.toLower();
}

// `name`, or "name_2", "name_3", ... where the sheet or an earlier pasted
// entity has it already.
QString unclashedName(const QString &name, QSet<QString> &taken)
{
    QString unique = name;
    for (int copy = 2; taken.contains(folded(unique)); ++copy)
        unique = name + QLatin1Char('_') + QString::number(copy);
    taken.insert(folded(unique));
    return unique;
}

QList<QGraphicsItem *> selectedEntities(const QGraphicsScene *scene)
{
    QList<QGraphicsItem *> entities;
    for (QGraphicsItem *item : diagramItems(scene)) {
        if (isEntity(item) && item->isSelected())
            entities.append(item);
    }
    return entities;
}
} // namespace

void MainWindow::setUpSelection()
{
    auto *clear = new QAction(this);
    clear->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(clear, &QAction::triggered, scene, &QGraphicsScene::clearSelection);
    addAction(clear);
}

// Entities and diamonds: an attribute moves, is copied and goes with its entity.
void MainWindow::on_action_SelectAll_triggered()
{
    for (QGraphicsItem *item : diagramItems(scene))
        item->setSelected(true);
}

void MainWindow::on_action_Copy_triggered()
{
    const QList<QGraphicsItem *> entities = selectedEntities(scene);
    if (!entities.isEmpty())
        QGuiApplication::clipboard()->setText(fragmentText(scene, entities));
}

void MainWindow::on_action_Paste_triggered()
{
    pasteFragment(QGuiApplication::clipboard()->text());
}

// Built through the schema reader as a loaded file is; the copies are left
// selected, so that they can be dragged on at once.
QList<QGraphicsItem *> MainWindow::pasteFragment(const QString &text)
{
    const std::optional<DiagramFragment> fragment = fragmentFromText(text);
    if (!fragment)
        return {};
    QSet<QString> taken;
    for (const QString &name : entityNames(scene))
        taken.insert(folded(name));
    QStringList names = fragment->entityNames();
    for (QString &name : names)
        name = unclashedName(name, taken);
    const DiagramFragment pasted = fragment->renamed(names);

    const QList<QGraphicsItem *> before = diagramItems(scene);
    const QSet<QGraphicsItem *> old(before.cbegin(), before.cend());
    QList<QGraphicsItem *> added;
    SheetHistory::record(scene, tr("вставка (%1)").arg(names.size()), {}, [&] {
        readSchema(*this, pasted.schema.toUtf8(), nullptr);
        for (QGraphicsItem *item : diagramItems(scene)) {
            if (!old.contains(item))
                added.append(item);
        }
        applyLayout(pasted.layout, added);
        for (QGraphicsItem *item : qAsConst(added))
            item->moveBy(PasteOffset.x(), PasteOffset.y());
    });
    scene->clearSelection();
    for (QGraphicsItem *item : qAsConst(added))
        item->setSelected(true);
    return added;
}
