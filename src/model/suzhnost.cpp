#include "model/suzhnost.h"

#include "dialogs/suzhparam.h"
#include "model/chen.h"
#include "model/columnslots.h"
#include "model/itemdata.h"
#include "model/itemstyle.h"
#include "model/scenewalk.h"
#include "model/sheethistory.h"
#include "model/sheettext.h"
#include "model/svyaz.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QPainter>

namespace {
const QStringList &entityHandleKinds()
{
    static const QStringList kinds{Kind::AddAttributeHandle, Kind::DeleteEntityHandle,
                                   Kind::RelationshipHandle};
    return kinds;
}
} // namespace

suzhnost::suzhnost()
{
    setRect(-30, -30, 120, 80);
    setPen(outlinePen());
    setBrush(fillBrush());
    setSlot(this, Slot::Kind, Kind::Entity);
    setAcceptHoverEvents(true);
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
}

// A name dialog left open would rename an entity that is gone.
suzhnost::~suzhnost()
{
    if (editor)
        editor->close();
    if (scene())
        diagramItemLeaving(this);
}

QVariant suzhnost::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionHasChanged && scene())
        followWithLines();
    keepDiagramIndex(this, change, value);
    return QGraphicsRectItem::itemChange(change, value);
}

// Relationship lines ending here keep pointing at the entity, measured once the
// move has taken effect, so that they end where the entity now stands.
void suzhnost::followWithLines()
{
    if (slotText(this, EntitySlot::LineIds).split(QLatin1Char(';')).size() < 2)
        return;
    const QRectF entityRect = sceneBoundingRect();
    for (QGraphicsItem *item : linesOfEntity(scene(), this)) {
        auto *line = qgraphicsitem_cast<QGraphicsLineItem *>(item);
        if (!line || !line->parentItem())
            continue;
        const QPoint end = connectorLineEnd(entityRect.x(), entityRect.y(),
                                            line->parentItem()->sceneBoundingRect());
        line->setLine(60, 0, end.x(), end.y());
    }
}

void suzhnost::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    if (isEntity(this))
        emit sendTekuzhSuzh(this);
    setHandlesVisible(this, entityHandleKinds(), true);
    QGraphicsRectItem::hoverEnterEvent(event);
}

void suzhnost::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    setHandlesVisible(this, entityHandleKinds(), false);
    QGraphicsRectItem::hoverLeaveEvent(event);
}

void suzhnost::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    auto *dialog = new suzhparam();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    editor = dialog;
    dialog->setWindowTitle(QCoreApplication::translate("suzhparam", "Редактор сущности"));
    connect(dialog, &suzhparam::sendNameSuzh, this, &suzhnost::recNameSuzh);
    connect(dialog, &suzhparam::sendWeakSuzh, this, &suzhnost::recWeakSuzh);
    // Only this dialog receives the current name.
    const QMetaObject::Connection toDialog =
        connect(this, &suzhnost::sendSuzhText, dialog, &suzhparam::recSuzhText);
    const QMetaObject::Connection weakToDialog =
        connect(this, &suzhnost::sendWeakSuzh, dialog, &suzhparam::recWeakSuzh);
    emit sendSuzhText(entityName(this));
    emit sendWeakSuzh(isWeakEntity(this));
    disconnect(toDialog);
    disconnect(weakToDialog);
    dialog->recTableProperties(tableProperties(this));
    // The dialog's answers (weak, properties, then the name) are one step.
    connect(dialog, &suzhparam::sendTableProperties, this,
            [this](const TableProperties &properties) {
                SheetHistory::record(
                    scene(), tr("изменение сущности «%1»").arg(entityName(this)), {this},
                    [&] { setTableProperties(this, properties); }, this, this);
            });
    dialog->setModal(true);
    dialog->show();
    QGraphicsRectItem::mouseDoubleClickEvent(event);
}

void suzhnost::recNameSuzh(QString name)
{
    SheetHistory::record(
        scene(), tr("переименование сущности «%1»").arg(name), {this},
        [&] { setHtmlOf(keptChildText(this, Kind::EntityText), renamedEntityNameHtml(name)); },
        nullptr, this);
}

void suzhnost::recWeakSuzh(bool weak)
{
    SheetHistory::record(
        scene(), tr("изменение сущности «%1»").arg(entityName(this)),
        withRelationships(scene(), this), [&] { setWeakEntity(this, weak); }, this, this);
}

// A weak entity has a double border.
void suzhnost::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    QGraphicsRectItem::paint(painter, option, widget);
    if (!isWeakEntity(this))
        return;
    painter->setPen(pen());
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(rect().adjusted(4, 4, -4, -4));
}
