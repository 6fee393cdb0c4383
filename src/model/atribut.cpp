#include "model/atribut.h"

#include "dialogs/atrparam.h"
#include "model/attributes.h"
#include "model/chen.h"
#include "model/columnslots.h"
#include "model/diagramindex.h"
#include "model/itemdata.h"
#include "model/itemstyle.h"
#include "model/levelofdetail.h"
#include "model/lines.h"
#include "model/scenewalk.h"
#include "model/sheethistory.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QPainter>
#include <QPen>
#include <QVector>

namespace {
// Different attribute shapes whose outlines are remembered; one is the norm.
constexpr int KnownShapes = 8;
} // namespace

atribut::atribut()
{
    setRect(-30, -30, 120, 80);
    setPen(outlinePen());
    setBrush(fillBrush());
    setAcceptHoverEvents(true);
    setFlags(ItemIsMovable | ItemIsSelectable | ItemStacksBehindParent | ItemSendsGeometryChanges);
    setSlot(this, Slot::Kind, Kind::Attribute);
    setSlot(this, AttributeSlot::Length, 0);
}

// Qt finds an ellipse's bounding rectangle by stroking its outline, once per
// item: tens of thousands of strokes the first time a large sheet is measured.
// Every attribute has the same ellipse and pen, so the first attribute of each
// shape asks Qt, and the others take its answer.
QRectF atribut::boundingRect() const
{
    struct Shape
    {
        QRectF rect;
        QPen pen;
        int startAngle;
        int spanAngle;
        QRectF bounds;
    };
    static QVector<Shape> known;
    const QRectF ellipse = rect();
    const QPen outline = pen();
    for (const Shape &shape : qAsConst(known)) {
        if (shape.rect == ellipse && shape.startAngle == startAngle() &&
            shape.spanAngle == spanAngle() && shape.pen == outline)
            return shape.bounds;
    }
    const QRectF bounds = QGraphicsEllipseItem::boundingRect();
    if (known.size() < KnownShapes)
        known.append({ellipse, outline, startAngle(), spanAngle(), bounds});
    return bounds;
}

// A dialog left open would edit an attribute that is gone.
atribut::~atribut()
{
    // Going already: the closing dialog must not remove it again.
    placeholder = false;
    if (editor)
        editor->close();
}

atrparam *atribut::newEditor()
{
    return newEditor(QCoreApplication::translate("atrparam", "Изменение атрибута"));
}

atrparam *atribut::newAddingEditor()
{
    placeholder = true;
    atrparam *dialog = newEditor(QCoreApplication::translate("atrparam", "Добавление атрибута"));
    // Cancelled, closed or answered: the dialog finishes once, after its answer.
    connect(dialog, &QDialog::finished, this, &atribut::dropUnanswered);
    return dialog;
}

atrparam *atribut::newEditor(const QString &title)
{
    auto *dialog = new atrparam();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    editor = dialog;
    dialog->setWindowTitle(title);
    connect(dialog, &atrparam::sendTip, this, &atribut::recTip);
    // The properties arrive just before the answer that may remove the attribute.
    connect(dialog, &atrparam::sendProperties, this,
            [this](const ColumnProperties &properties, const AliasType &alias) {
                // One step with the answer that follows.
                SheetHistory::record(
                    scene(), tr("изменение атрибута"), {this},
                    [&] {
                        setColumnProperties(this, properties);
                        setAliasType(this, alias);
                    },
                    this, this);
            });
    if (scene())
        dialog->setAliasTypes(aliasTypesOnSheet(scene()));
    dialog->setModal(true);
    return dialog;
}

void atribut::showProperties(bool computed, const QString &signs)
{
    QPen outline = pen();
    const Qt::PenStyle style = computed ? Qt::DashLine : Qt::SolidLine;
    if (outline.style() != style) {
        outline.setStyle(style);
        setPen(outline);
    }
    if (signs != m_signs) {
        m_signs = signs;
        update();
    }
}

// The signs sit in the lower part of the ellipse, below the name text.
void atribut::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    QGraphicsEllipseItem::paint(painter, option, widget);
    if (m_signs.isEmpty() || !textReadable(painter))
        return;
    QFont font(QStringLiteral("Times"), 7);
    font.setBold(true);
    painter->setFont(font);
    painter->setPen(Qt::black);
    painter->drawText(QRectF(-30, 26, 120, 16), Qt::AlignCenter, m_signs);
}

// A placeholder left unnamed would reach the entity's counts, the file and the
// script as a nameless key column. The step that added it is taken back, so
// that it leaves no trace.
void atribut::dropUnanswered()
{
    if (!placeholder)
        return;
    // The dialog is closing already.
    editor.clear();
    placeholder = false;
    if (SheetHistory::takeBack(scene(), this))
        return;
    SheetHistory::record(scene(), tr("удаление атрибута"), {this}, [this] { removeFromEntity(); });
}

// The answer to a new attribute's dialog joins the step that added it. A
// renamed key column is renamed in the relationships that use it.
void atribut::recTip(QString aa, QString bb, int KolSimv, QString nameAtr, bool st)
{
    const bool isNew = placeholder;
    placeholder = false;
    if (isNew && nameAtr.isEmpty() && SheetHistory::takeBack(scene(), this))
        return;
    const QString step =
        nameAtr.isEmpty()
            ? tr("удаление атрибута")
            : (isNew ? tr("добавление атрибута «%1»") : tr("изменение атрибута «%1»")).arg(nameAtr);
    SheetHistory::record(
        scene(), step, withRelationships(scene(), parentItem()) << this,
        [&] { answer(aa, bb, KolSimv, nameAtr, st); }, nullptr, this);
}

void atribut::answer(const QString &aa, const QString &bb, int KolSimv, const QString &nameAtr,
                     bool st)
{
    if (nameAtr.isEmpty()) {
        removeFromEntity();
        return;
    }
    renameForeignKeyColumn(this, slotText(this, AttributeSlot::Name), nameAtr);
    setAttributeNameHtml(this, nameAtr);
    setSlot(this, AttributeSlot::Name, nameAtr);
    if (isKeyMarker(bb))
        confirmKey(bb, aa, KolSimv, st);
    else
        confirmNonKey(aa, KolSimv, st);
    setSlot(this, AttributeSlot::Type, aa);
}

// Keeps the entity's attribute and key counts exact, then goes with its children.
void atribut::removeFromEntity()
{
    if (QGraphicsItem *owner = parentItem()) {
        addToSlot(owner, attributeCountSlot(owner), -1);
        if (isEntity(owner) && isKeyMarker(slotText(this, AttributeSlot::KeyMarker)))
            addToSlot(owner, EntitySlot::KeyCount, -1);
    }
    SheetHistory::retire(this);
}

// A key of type "int" ("keyInt") never carries a length.
void atribut::confirmKey(const QString &marker, const QString &type, int length, bool wasKey)
{
    const bool sized = marker == KeyMarker::Key && isCharacterType(type);
    const QString columnType = sized ? sizedType(type, QString::number(length)) : type;
    const QString name = slotText(this, AttributeSlot::Name);
    setSlot(this, AttributeSlot::KeyMarker, marker);
    setSlot(this, AttributeSlot::ColumnDef, columnDefinition(name, columnType));
    setSlot(this, AttributeSlot::FkColumnDef, fkColumnDefinition(name, columnType));
    if (sized)
        setSlot(this, AttributeSlot::Length, length);
    // A diamond's attributes are columns of its junction table and count
    // nothing on it.
    if (QGraphicsItem *entity = isEntity(parentItem()) ? parentItem() : nullptr) {
        setSlot(entity, EntitySlot::KeyType, columnType);
        if (!wasKey)
            addToSlot(entity, EntitySlot::KeyCount, 1);
    }
    underlineAttributeName(this);
}

void atribut::confirmNonKey(const QString &type, int length, bool wasKey)
{
    const QString name = slotText(this, AttributeSlot::Name);
    setSlot(this, AttributeSlot::KeyMarker, KeyMarker::NoKey);
    setSlot(this, AttributeSlot::ColumnDef,
            columnDefinition(name, sizedType(type, QString::number(length))));
    if (isCharacterType(type))
        setSlot(this, AttributeSlot::Length, length);
    if (wasKey && isEntity(parentItem()))
        addToSlot(parentItem(), EntitySlot::KeyCount, -1);
}

void atribut::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    atrparam *dialog = newEditor();
    // Only this dialog is filled with the attribute's current values.
    const QMetaObject::Connection toDialog =
        connect(this, &atribut::sendAtrText, dialog, &atrparam::recAtrText);
    emit sendAtrText(slotText(this, AttributeSlot::KeyMarker), slotText(this, AttributeSlot::Name),
                     slotText(this, AttributeSlot::Type), slotInt(this, AttributeSlot::Length));
    disconnect(toDialog);
    dialog->recProperties(columnProperties(this));
    dialog->show();
    QGraphicsEllipseItem::mouseDoubleClickEvent(event);
}

QVariant atribut::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange && scene() && carriesAttributes(parentItem()))
        pointLineAtEntity(value.toPointF());
    diagramContentChanged(this);
    return QGraphicsEllipseItem::itemChange(change, value);
}

// The line ends at the point (30, 0) of the entity (the centre of a diamond),
// measured from the position the attribute is about to take, so it stays
// attached after every move.
void atribut::pointLineAtEntity(const QPointF &attributePos)
{
    const QPointF target = attributeLineTarget(parentItem());
    lineEndX = whole(target.x() - attributePos.x());
    lineEndY = whole(target.y() - attributePos.y());
    // The line is the attribute's one connector-line child. Told by its class:
    // reading each child's kind is a lookup in Qt's table of every item's data,
    // and arranging a large sheet moves tens of thousands of attributes.
    for (QGraphicsItem *child : childItems()) {
        if (auto *line = dynamic_cast<lineS *>(child)) {
            line->setLine(30, 15, lineEndX, lineEndY);
            return;
        }
    }
}

void atribut::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    emit sendTekuzhAtr(this);
    setHandlesVisible(this, {Kind::DeleteAttributeHandle}, true);
    QGraphicsEllipseItem::hoverEnterEvent(event);
}

void atribut::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    setHandlesVisible(this, {Kind::DeleteAttributeHandle}, false);
    QGraphicsEllipseItem::hoverLeaveEvent(event);
}
