#include "model/sheettext.h"

#include "model/diagramindex.h"

#include <QAbstractTextDocumentLayout>
#include <QCache>
#include <QCoreApplication>
#include <QPainterPath>
#include <QTextDocument>

namespace {
struct Measurement
{
    QSizeF size;
    QString plainText;
};

// One text item, reused, lays out every text measured: the same steps a text
// takes when its own document is made give the same outline.
QGraphicsTextItem *&measuringItem()
{
    static QGraphicsTextItem *item = nullptr;
    return item;
}

void dropMeasuringItem()
{
    delete measuringItem();
    measuringItem() = nullptr;
}

QGraphicsTextItem &measuringText()
{
    QGraphicsTextItem *&item = measuringItem();
    if (!item) {
        item = new QGraphicsTextItem();
        // Fonts and documents must go before the application does.
        qAddPostRoutine(dropMeasuringItem);
    }
    return *item;
}

// What a text's layout depends on. Fonts compare and hash by what was asked of
// them, which tells apart at least the fonts their description would.
struct TextKey
{
    QString html;
    qreal width;
    QFont font;
    bool fontSet;
};

bool operator==(const TextKey &a, const TextKey &b)
{
    return a.width == b.width && a.fontSet == b.fontSet && a.html == b.html &&
           (!a.fontSet || a.font == b.font);
}

uint qHash(const TextKey &key, uint seed = 0)
{
    seed = ::qHash(key.html, seed) ^ ::qHash(key.width, seed);
    return key.fontSet ? seed ^ ::qHash(key.font, seed) : seed;
}

TextKey keyOf(const QString &html, qreal width, const QFont *font)
{
    return {html, width, font ? *font : QFont(), font != nullptr};
}

// A text item given the same HTML, width and font, in the same order, as a
// text on the sheet gets when its own document is made.
void lay(QGraphicsTextItem &text, const QString &html, qreal width, const QFont *font)
{
    static const QFont defaultFont = QGraphicsTextItem().font();
    text.setFont(font ? *font : defaultFont);
    breakBetweenWordsOnly(text);
    text.setTextWidth(width);
    text.setHtml(html);
}

// Names repeat across a sheet (every table has its "id"), handles and degrees
// nearly always do: each different text is laid out once while it is among the
// texts measured lately. A text keeps its own answers once it has them.
Measurement measurement(const QString &html, qreal width, const QFont *font)
{
    static QCache<TextKey, Measurement> known(20000);
    const TextKey key = keyOf(html, width, font);
    if (const Measurement *found = known.object(key))
        return *found;
    QGraphicsTextItem &text = measuringText();
    lay(text, html, width, font);
    const Measurement measured{text.boundingRect().size(), text.toPlainText()};
    known.insert(key, new Measurement(measured));
    return measured;
}

// Texts painted lately, one laid-out item per different text: the texts on the
// screen paint through them and keep no document of their own. Relationships
// stack their degrees and descriptions at the sheet's origin, thousands of
// the same few texts.
QCache<TextKey, QGraphicsTextItem> &stamps()
{
    static QCache<TextKey, QGraphicsTextItem> cache(512);
    return cache;
}

void dropStamps()
{
    stamps().clear();
}

QGraphicsTextItem &stamp(const QString &html, qreal width, const QFont *font)
{
    const TextKey key = keyOf(html, width, font);
    if (QGraphicsTextItem *known = stamps().object(key))
        return *known;
    if (stamps().isEmpty())
        qAddPostRoutine(dropStamps);
    auto *text = new QGraphicsTextItem();
    lay(*text, html, width, font);
    stamps().insert(key, text);
    return *text;
}
} // namespace

// A document breaks a word that is wider than its width anywhere, so a long
// name read "IsPermittedToLo" over "gon". Broken only between words, a word
// wider than the text stays whole on its line and the text grows to hold it.
void breakBetweenWordsOnly(QGraphicsTextItem &text)
{
    QTextDocument *document = text.document();
    QTextOption option = document->defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    document->setDefaultTextOption(option);
}

SheetText::SheetText(QGraphicsItem *parent) : QGraphicsTextItem(parent) {}

void SheetText::setHtml(const QString &html)
{
    if (m_laidOut) {
        QGraphicsTextItem::setHtml(html);
        return;
    }
    prepareGeometryChange();
    m_html = html;
    kept();
    emit textChanged();
}

void SheetText::setPlainText(const QString &text)
{
    layOut();
    QGraphicsTextItem::setPlainText(text);
}

void SheetText::setTextWidth(qreal width)
{
    if (m_laidOut) {
        QGraphicsTextItem::setTextWidth(width);
        return;
    }
    prepareGeometryChange();
    m_width = width;
    kept();
}

void SheetText::setFont(const QFont &font)
{
    if (m_laidOut) {
        QGraphicsTextItem::setFont(font);
        return;
    }
    prepareGeometryChange();
    m_font = font;
    m_fontSet = true;
    kept();
}

// The measurement belongs to the HTML, width and font it was made for.
void SheetText::kept()
{
    m_sizeKnown = false;
    m_plainTextKnown = false;
    diagramContentChanged(this);
}

QString SheetText::toPlainText() const
{
    if (m_laidOut)
        return QGraphicsTextItem::toPlainText();
    if (!m_plainTextKnown) {
        m_plainText = measurement(m_html, m_width, m_fontSet ? &m_font : nullptr).plainText;
        m_plainTextKnown = true;
    }
    return m_plainText;
}

QString SheetText::toHtml() const
{
    return document()->toHtml();
}

qreal SheetText::textWidth() const
{
    return m_laidOut ? QGraphicsTextItem::textWidth() : m_width;
}

QFont SheetText::font() const
{
    if (m_laidOut)
        return QGraphicsTextItem::font();
    // A document's font is the application's until it is given one.
    return m_fontSet ? m_font : QFont();
}

QTextDocument *SheetText::document() const
{
    const_cast<SheetText *>(this)->layOut();
    return QGraphicsTextItem::document();
}

void SheetText::layOut()
{
    if (m_laidOut)
        return;
    // Until the document is made the outline stays the measured one, so that
    // the scene takes the text out of its index where it put it.
    const QRectF measured = boundingRect();
    m_sizeKnown = true;
    if (m_fontSet)
        QGraphicsTextItem::setFont(m_font);
    breakBetweenWordsOnly(*this);
    QGraphicsTextItem::setTextWidth(m_width);
    QGraphicsTextItem::setHtml(m_html);
    if (QGraphicsTextItem::boundingRect() != measured) {
        prepareGeometryChange();
        diagramContentChanged(this);
    }
    m_laidOut = true;
    m_html.clear();
    m_plainText.clear();
    connect(QGraphicsTextItem::document(), &QTextDocument::contentsChanged, this,
            &SheetText::textChanged);
    // The item's outline is the document's size from here on.
    connect(QGraphicsTextItem::document()->documentLayout(),
            &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { diagramContentChanged(this); });
}

// Whoever asks is about to use this as a text item, whose readers are not virtual.
int SheetText::type() const
{
    const_cast<SheetText *>(this)->layOut();
    return QGraphicsTextItem::type();
}

QRectF SheetText::boundingRect() const
{
    if (m_laidOut)
        return QGraphicsTextItem::boundingRect();
    if (!m_sizeKnown) {
        m_size = measurement(m_html, m_width, m_fontSet ? &m_font : nullptr).size;
        m_sizeKnown = true;
    }
    return QRectF(QPointF(), m_size);
}

QPainterPath SheetText::shape() const
{
    if (m_laidOut)
        return QGraphicsTextItem::shape();
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

bool SheetText::contains(const QPointF &point) const
{
    return m_laidOut ? QGraphicsTextItem::contains(point) : boundingRect().contains(point);
}

// A text item paints from its document and its outline alone, both of which a
// stamp of the same text has.
void SheetText::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    if (m_laidOut)
        QGraphicsTextItem::paint(painter, option, widget);
    else
        stamp(m_html, m_width, m_fontSet ? &m_font : nullptr).paint(painter, option, widget);
}

// The text control answers events; it comes with the document. The window's
// activation reaches every text on the sheet and only passes on to children.
bool SheetText::sceneEvent(QEvent *event)
{
    if (event->type() != QEvent::WindowActivate && event->type() != QEvent::WindowDeactivate)
        layOut();
    return QGraphicsTextItem::sceneEvent(event);
}

bool isTextItem(const QGraphicsItem *item)
{
    // type() would make the document; only the dynamic type tells a kept text.
    return dynamic_cast<const QGraphicsTextItem *>(item) != nullptr;
}

QGraphicsItem *readyToRead(QGraphicsItem *item)
{
    if (auto *text = dynamic_cast<SheetText *>(item))
        text->layOut();
    return item;
}

QString plainTextOf(const QGraphicsItem *item)
{
    if (auto *text = dynamic_cast<const SheetText *>(item))
        return text->toPlainText();
    if (auto *text = qgraphicsitem_cast<const QGraphicsTextItem *>(item))
        return text->toPlainText();
    return QString();
}

void setHtmlOf(QGraphicsItem *item, const QString &html)
{
    if (auto *text = dynamic_cast<SheetText *>(item))
        text->setHtml(html);
    else if (auto *text = qgraphicsitem_cast<QGraphicsTextItem *>(item))
        text->setHtml(html);
}
