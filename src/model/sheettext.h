#pragma once

#include <QFont>
#include <QGraphicsTextItem>
#include <QSizeF>
#include <QString>

class QTextDocument;

// A text on the sheet: an entity's or attribute's name, a relationship's degree
// or description, a handle's letter. A text document costs about 15 KB and tens
// of microseconds to make, and on a large sheet most texts are never looked at,
// so the document is made the first time the text is painted, handed an event,
// or used as a text item; until then the text keeps its HTML, width and font and
// answers its outline from a measurement shared by every text of the same HTML,
// width and font.
//
// Qt's own readers of a text item (toPlainText(), document(), textWidth(), ...)
// are not virtual and answer nothing before the document exists. The readers
// below answer either way; code that holds a QGraphicsTextItem pointer got it
// from qgraphicsitem_cast, which asks type(), and type() makes the document
// first.
class SheetText : public QGraphicsTextItem
{
    Q_OBJECT
public:
    explicit SheetText(QGraphicsItem *parent = nullptr);

    void setHtml(const QString &html);
    void setPlainText(const QString &text);
    void setTextWidth(qreal width);
    void setFont(const QFont &font);

    QString toPlainText() const;
    QString toHtml() const;
    qreal textWidth() const;
    QFont font() const;
    QTextDocument *document() const;

    bool isLaidOut() const { return m_laidOut; }
    // Makes the document now, with the HTML, width and font kept so far.
    void layOut();

    int type() const override;
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    bool contains(const QPointF &point) const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    // The text changed: new HTML, or an edit of its document.
    void textChanged();

protected:
    bool sceneEvent(QEvent *event) override;

private:
    void kept();

    QString m_html;
    QFont m_font;
    qreal m_width = -1;
    bool m_fontSet = false;
    bool m_laidOut = false;
    mutable QString m_plainText;
    mutable QSizeF m_size;
    mutable bool m_plainTextKnown = false;
    mutable bool m_sizeKnown = false;
};

// Texts on the sheet break between words only, never inside a word: this
// sets a text item's document so.
void breakBetweenWordsOnly(QGraphicsTextItem &text);

// Whether the item is a text item, without making a kept text's document.
bool isTextItem(const QGraphicsItem *item);
// Makes a kept text's document, for a caller that reads it as a text item.
QGraphicsItem *readyToRead(QGraphicsItem *item);
// The plain text of a text on the sheet, without making its document; empty for
// any other item.
QString plainTextOf(const QGraphicsItem *item);
// Gives a text on the sheet new HTML, keeping it unmade if it was.
void setHtmlOf(QGraphicsItem *item, const QString &html);
