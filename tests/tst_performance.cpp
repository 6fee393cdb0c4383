// Texts on a large sheet are kept without a text document until something needs
// one. Kept or laid out, a text must look and answer the same: its outline, its
// plain text, its picture, and what the lookups and the name index read from it.
#include "app/mainwindow.h"
#include "app/myscene.h"
#include "dialogs/longwork.h"
#include "drawdriver.h"
#include "model/atribut.h"
#include "model/itemdata.h"
#include "model/itemstyle.h"
#include "model/scenewalk.h"
#include "model/sheettext.h"
#include "model/suzhnost.h"
#include "model/textinbox.h"
#include "model/textinell.h"
#include "quicksetup.h"
#include "schema/schemawriter.h"
#include "ui_mainwindow.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

#include <functional>

using DrawDriver::addEntity;

namespace {
// What a text item shows once given the width, the font and the HTML, in that
// order, as the editor gives them. A sheet text's own setters keep them until
// its document is made.
template <class Text> void give(Text &text, qreal width, bool nameFontGiven, const QString &html)
{
    text.setTextWidth(width);
    if (nameFontGiven)
        text.setFont(nameFont());
    text.setHtml(html);
}

// The item alone on a white sheet at the view's scale.
QImage pictureOf(QGraphicsItem *item, bool selected)
{
    QGraphicsScene scene;
    scene.addItem(item);
    item->setFlag(QGraphicsItem::ItemIsSelectable);
    item->setSelected(selected);
    const QRectF area = item->sceneBoundingRect().adjusted(-2, -2, 2, 2);
    QImage image(area.size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    scene.render(&painter, QRectF(QPointF(), area.size()), area);
    painter.end();
    scene.removeItem(item);
    return image;
}
struct PaintCounter : QObject
{
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};
} // namespace

class TestPerformance : public QObject
{
    Q_OBJECT

private slots:
    void keptTextAnswersAsLaidOut_data();
    void keptTextAnswersAsLaidOut();
    void keptTextPaintsAsLaidOut_data();
    void keptTextPaintsAsLaidOut();
    void textItemReadersSeeTheText();
    void renameOfKeptNameReachesLookups();
    void eventLaysTextOut();
    void viewFollowsGrowingSheet();
    void attributeOutlineAsQtMeasuresIt_data();
    void attributeOutlineAsQtMeasuresIt();
    void sheetWaitsForLongWork();
    void progressDialogDrawsNoHalfBuiltSheet();
};

void TestPerformance::keptTextAnswersAsLaidOut_data()
{
    QTest::addColumn<qreal>("width");
    QTest::addColumn<bool>("nameFontGiven");
    QTest::addColumn<QString>("html");
    QTest::newRow("entity name") << 120.0 << true << "<center>Сущность1</center>";
    QTest::newRow("name wrapping to two lines")
        << 120.0 << true << "<center>ОченьДлинноеИмяТаблицы И_ещё_одно_слово</center>";
    QTest::newRow("key attribute") << 120.0 << true << "<center><u>код_заказа</u></center>";
    QTest::newRow("renamed entity") << 120.0 << true << "<p align = center>Заказы</p>";
    QTest::newRow("escaped name") << 120.0 << true << "<center>a &lt;b&gt; &amp; c</center>";
    QTest::newRow("degree") << 120.0 << false << "<center><font size=4><b>1:N</b></font></center>";
    QTest::newRow("empty description") << 120.0 << false << "<center></center>";
    QTest::newRow("handle letter") << -1.0 << false << "A";
    QTest::newRow("spaces collapse") << 120.0 << true << "<center>  два   слова </center>";
}

// The outline and the text a kept item answers are those of a text item given
// the same width, font and HTML, and of the same item once laid out.
void TestPerformance::keptTextAnswersAsLaidOut()
{
    QFETCH(qreal, width);
    QFETCH(bool, nameFontGiven);
    QFETCH(QString, html);
    QGraphicsTextItem reference;
    breakBetweenWordsOnly(reference); // as every text on the sheet breaks
    give(reference, width, nameFontGiven, html);
    SheetText kept;
    give(kept, width, nameFontGiven, html);

    QVERIFY(!kept.isLaidOut());
    QCOMPARE(kept.boundingRect(), reference.boundingRect());
    QCOMPARE(kept.shape().boundingRect(), reference.boundingRect());
    QCOMPARE(kept.toPlainText(), reference.toPlainText());
    QCOMPARE(kept.textWidth(), reference.textWidth());
    QCOMPARE(kept.font(), reference.font());
    QVERIFY(!kept.isLaidOut());

    kept.layOut();
    QCOMPARE(kept.boundingRect(), reference.boundingRect());
    QCOMPARE(kept.toHtml(), reference.toHtml());
    QCOMPARE(kept.document()->toPlainText(), reference.toPlainText());
}

void TestPerformance::keptTextPaintsAsLaidOut_data()
{
    keptTextAnswersAsLaidOut_data();
}

// Painted, a kept text shows what a laid-out one shows, selected or not, and
// stays kept.
void TestPerformance::keptTextPaintsAsLaidOut()
{
    QFETCH(qreal, width);
    QFETCH(bool, nameFontGiven);
    QFETCH(QString, html);
    for (const bool selected : {false, true}) {
        auto *reference = new QGraphicsTextItem();
        breakBetweenWordsOnly(*reference);
        give(*reference, width, nameFontGiven, html);
        auto *kept = new textinbox();
        give(*kept, width, nameFontGiven, html);

        const QImage expected = pictureOf(reference, selected);
        const QImage painted = pictureOf(kept, selected);
        QVERIFY(!kept->isLaidOut());
        QCOMPARE(painted, expected);
        delete reference;
        delete kept;
    }
}

// Code that holds a text as a QGraphicsTextItem reads it with Qt's own
// readers, which are not virtual: a text reached through a lookup or a cast
// answers them with its text, width and font.
void TestPerformance::textItemReadersSeeTheText()
{
    MainWindow window;
    suzhnost *entity = addEntity(window);
    QVERIFY(entity);
    atribut *attribute = QuickSetup::attribute(window, entity, QStringLiteral("цена"),
                                               QStringLiteral("nokey"), QStringLiteral("money"));

    auto *nameText = dynamic_cast<SheetText *>(childrenOfKind(entity, Kind::EntityText).value(0));
    QVERIFY(nameText);
    QVERIFY(nameText->isLaidOut());
    auto *asText = static_cast<QGraphicsTextItem *>(nameText);
    QCOMPARE(asText->toPlainText(), QStringLiteral("Сущность1"));
    QCOMPARE(asText->textWidth(), 120.0);
    QCOMPARE(asText->font(), nameFont());

    auto *attributeText = dynamic_cast<SheetText *>(keptChildText(attribute, Kind::AttributeText));
    QVERIFY(attributeText);
    QVERIFY(!attributeText->isLaidOut());
    QCOMPARE(plainTextOf(attributeText), QStringLiteral("цена"));
    QVERIFY(!attributeText->isLaidOut());
    auto *cast = qgraphicsitem_cast<QGraphicsTextItem *>(attributeText);
    QVERIFY(cast);
    QCOMPARE(cast->toPlainText(), QStringLiteral("цена"));
    QVERIFY(cast->toHtml().contains(QStringLiteral("цена")));
}

// A name never shown is renamed; lookups by name find the entity under its new
// name only.
void TestPerformance::renameOfKeptNameReachesLookups()
{
    MainWindow window;
    suzhnost *first = addEntity(window);
    suzhnost *second = addEntity(window);
    QVERIFY(first && second);
    QCOMPARE(entityByName(window.scene, QStringLiteral("Сущность2")), second);

    second->recNameSuzh(QStringLiteral("Клиенты"));
    auto *text = dynamic_cast<SheetText *>(keptChildText(second, Kind::EntityText));
    QVERIFY(text && !text->isLaidOut());
    QCOMPARE(entityByName(window.scene, QStringLiteral("Клиенты")), second);
    QCOMPARE(entityByName(window.scene, QStringLiteral("Сущность2")), nullptr);
    QCOMPARE(entityName(second), QStringLiteral("Клиенты"));

    // An edit of the laid-out document reaches the lookups as well.
    QTextCursor cursor(text->document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(QStringLiteral("Поставщики"));
    QCOMPARE(entityByName(window.scene, QStringLiteral("Поставщики")), second);
    QCOMPARE(entityByName(window.scene, QStringLiteral("Клиенты")), nullptr);
}

// A press on a name text reaches its text control, which the document brings.
void TestPerformance::eventLaysTextOut()
{
    QGraphicsScene scene;
    auto *text = new textinell();
    give(*text, 120, true, QStringLiteral("<center>код</center>"));
    scene.addItem(text);
    QVERIFY(!text->isLaidOut());
    QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
    press.setButton(Qt::LeftButton);
    press.setButtons(Qt::LeftButton);
    press.setScenePos(text->sceneBoundingRect().center());
    press.setPos(text->boundingRect().center());
    scene.sendEvent(text, &press);
    QVERIFY(text->isLaidOut());
    QCOMPARE(text->toPlainText(), QStringLiteral("код"));
}

// The view's scroll range follows the sheet as it grows, whether the scene
// announces its new extent from the event loop or when asked for it.
void TestPerformance::viewFollowsGrowingSheet()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QGraphicsView *view = window.ui->graphicsView;
    for (int i = 0; i < 12; ++i)
        addEntity(window);
    QCoreApplication::processEvents();
    const QRectF far = window.currentItem->sceneBoundingRect();
    QVERIFY(view->sceneRect().contains(far));
    QVERIFY(view->sceneRect().contains(window.scene->sceneRect()));

    window.currentItem->setPos(far.x() + 5000, 2000);
    window.scene->sceneRect();
    QVERIFY(view->sceneRect().contains(window.currentItem->sceneBoundingRect()));
    QVERIFY(view->sceneRect().contains(window.scene->sceneRect()));
    view->ensureVisible(window.currentItem, 0, 0);
    QVERIFY(view->mapToScene(view->viewport()->rect())
                .boundingRect()
                .intersects(window.currentItem->sceneBoundingRect()));
}

// While a long load shows its progress the sheet under the dialog is not drawn
// step by step; once the load is done it is drawn again.
void TestPerformance::attributeOutlineAsQtMeasuresIt_data()
{
    QTest::addColumn<QPen>("pen");
    QTest::addColumn<QRectF>("ellipse");
    QTest::addColumn<int>("spanAngle");
    QTest::newRow("as drawn") << outlinePen() << QRectF(-30, -30, 120, 80) << 360 * 16;
    QTest::newRow("wider pen") << QPen(Qt::black, 7) << QRectF(-30, -30, 120, 80) << 360 * 16;
    QTest::newRow("round join") << QPen(Qt::black, 7, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin)
                                << QRectF(-30, -30, 120, 80) << 360 * 16;
    QTest::newRow("other ellipse") << outlinePen() << QRectF(5, 5, 40, 200) << 360 * 16;
    QTest::newRow("arc") << outlinePen() << QRectF(-30, -30, 120, 80) << 90 * 16;
}

// Attributes share the outline of the first of their shape; each one answers
// what Qt's own ellipse of its shape answers, next to attributes of another.
void TestPerformance::attributeOutlineAsQtMeasuresIt()
{
    QFETCH(QPen, pen);
    QFETCH(QRectF, ellipse);
    QFETCH(int, spanAngle);
    atribut asDrawn;
    const QRectF drawnBounds = asDrawn.boundingRect();
    atribut changed;
    changed.setPen(pen);
    changed.setRect(ellipse);
    changed.setSpanAngle(spanAngle);
    QGraphicsEllipseItem qts(ellipse);
    qts.setPen(pen);
    qts.setSpanAngle(spanAngle);
    QCOMPARE(changed.boundingRect(), qts.boundingRect());
    QCOMPARE(atribut().boundingRect(), drawnBounds);
    QGraphicsEllipseItem qtsDrawn(asDrawn.rect());
    qtsDrawn.setPen(asDrawn.pen());
    QCOMPARE(drawnBounds, qtsDrawn.boundingRect());
}

void TestPerformance::sheetWaitsForLongWork()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("five.ermdb"));
    {
        MainWindow source;
        for (int i = 0; i < 5; ++i)
            addEntity(source);
        QVERIFY(writeSchemaFile(*source.scene, fileName));
    }
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QWidget *sheet = window.ui->graphicsView->viewport();
    QVERIFY(sheet->updatesEnabled());

    bool dialogSeen = false;
    bool sheetDrawnMeanwhile = true;
    std::function<void(int)> watch = [&](int triesLeft) {
        QTimer::singleShot(0, [&, triesLeft] {
            if (qobject_cast<QProgressDialog *>(QApplication::activeModalWidget())) {
                dialogSeen = true;
                sheetDrawnMeanwhile = sheet->updatesEnabled();
            } else if (triesLeft > 0) {
                watch(triesLeft - 1);
            }
        });
    };
    watch(100);
    const int showAfter = LongWork::showAfterMs();
    LongWork::setShowAfterMs(0); // as if every record took long
    DrawDriver::loadScheme(window, fileName);
    LongWork::setShowAfterMs(showAfter);

    QVERIFY(dialogSeen);
    QVERIFY(!sheetDrawnMeanwhile);
    QCOMPARE(itemsOfKind(window.scene, Kind::Entity).size(), 5);
    QVERIFY(sheet->updatesEnabled());
}

// The main window is shown and the work begins before it was ever drawn, as
// when a file is loaded at once: the progress dialog, shown, lets the window
// system's events through, and the sheet must not be drawn half built then.
void TestPerformance::progressDialogDrawsNoHalfBuiltSheet()
{
    MainWindow window;
    addEntity(window);
    window.show();
    QWidget *sheet = window.ui->graphicsView->viewport();
    PaintCounter paints;
    sheet->installEventFilter(&paints);

    const int showAfter = LongWork::showAfterMs();
    LongWork::setShowAfterMs(0);
    {
        LongWork work(&window, QStringLiteral("Загрузка схемы"), 10);
        QVERIFY(work.advance(1));
        QVERIFY(qobject_cast<QProgressDialog *>(QApplication::activeModalWidget()));
        QCOMPARE(paints.count, 0);
    }
    LongWork::setShowAfterMs(showAfter);
    QVERIFY(sheet->updatesEnabled());
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(paints.count > 0);
}

QTEST_MAIN(TestPerformance)
#include "tst_performance.moc"
