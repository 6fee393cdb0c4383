#include "app/exportprint.h"

#include "model/diagramlayout.h"
#include "model/itemdata.h"
#include "model/scenewalk.h"

#include <QFileInfo>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSvgGenerator>

#include <QCoreApplication>
#include <cmath>

namespace {

constexpr qreal Margin = 20;
constexpr qreal PngScale = 2;
// Beyond these a picture no longer opens in common viewers, and its pixels
// alone would take hundreds of megabytes.
constexpr int LargestPngSide = 16384;
constexpr qreal LargestPngPixels = 64e6;
constexpr qreal UnitsPerInch = 96;
constexpr qreal PointsPerInch = 72;

const QStringList &handleKinds()
{
    static const QStringList kinds{Kind::AddAttributeHandle, Kind::DeleteEntityHandle,
                                   Kind::RelationshipHandle, Kind::DeleteAttributeHandle};
    return kinds;
}

// While it lives, the sheet shows no hover handle and no selection; both come
// back as they were.
class CleanSheet
{
public:
    explicit CleanSheet(QGraphicsScene &scene) : m_scene(scene)
    {
        m_selected = scene.selectedItems();
        for (QGraphicsItem *item : sceneWalk(&scene)) {
            if (item->isVisible() && handleKinds().contains(kindOf(item))) {
                item->setVisible(false);
                m_hidden.append(item);
            }
        }
        scene.clearSelection();
    }
    ~CleanSheet()
    {
        for (QGraphicsItem *item : qAsConst(m_hidden))
            item->setVisible(true);
        for (QGraphicsItem *item : qAsConst(m_selected))
            item->setSelected(true);
    }
    CleanSheet(const CleanSheet &) = delete;
    CleanSheet &operator=(const CleanSheet &) = delete;

private:
    QGraphicsScene &m_scene;
    QList<QGraphicsItem *> m_hidden;
    QList<QGraphicsItem *> m_selected;
};

void paintOnWhite(QGraphicsScene &scene, QPainter &painter, const QRectF &target,
                  const QRectF &source)
{
    painter.fillRect(target, Qt::white);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    scene.render(&painter, target, source, Qt::KeepAspectRatio);
}

QString writePng(QGraphicsScene &scene, const QRectF &area, const QString &fileName)
{
    const QSize size = pngPictureSize(area);
    QImage picture(size, QImage::Format_RGB32);
    if (picture.isNull())
        return QCoreApplication::translate("MainWindow", "Недостаточно памяти для изображения");
    {
        QPainter painter(&picture);
        paintOnWhite(scene, painter, QRectF(QPointF(0, 0), size), area);
    }
    return picture.save(fileName, "PNG")
               ? QString()
               : QCoreApplication::translate("MainWindow", "Ошибка записи файла");
}

QString writeSvg(QGraphicsScene &scene, const QRectF &area, const QString &fileName)
{
    QSvgGenerator svg;
    svg.setFileName(fileName);
    svg.setSize(area.size().toSize());
    svg.setViewBox(QRectF(QPointF(0, 0), area.size()));
    svg.setResolution(int(UnitsPerInch));
    svg.setTitle(QFileInfo(fileName).completeBaseName());
    QPainter painter;
    if (!painter.begin(&svg))
        return QCoreApplication::translate("MainWindow", "Ошибка записи файла");
    paintOnWhite(scene, painter, QRectF(QPointF(0, 0), area.size()), area);
    return painter.end() ? QString()
                         : QCoreApplication::translate("MainWindow", "Ошибка записи файла");
}

// One page exactly the size of the diagram.
QString writePdf(QGraphicsScene &scene, const QRectF &area, const QString &fileName)
{
    QPdfWriter pdf(fileName);
    pdf.setTitle(QFileInfo(fileName).completeBaseName());
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setPageSize(QPageSize(area.size() * (PointsPerInch / UnitsPerInch), QPageSize::Point,
                              QString(), QPageSize::ExactMatch));
    QPainter painter;
    if (!painter.begin(&pdf))
        return QCoreApplication::translate("MainWindow", "Ошибка записи файла");
    paintOnWhite(scene, painter, QRectF(0, 0, pdf.width(), pdf.height()), area);
    return painter.end() ? QString()
                         : QCoreApplication::translate("MainWindow", "Ошибка записи файла");
}

QRectF printablePage(const QPrinter &printer)
{
    return QRectF(QPointF(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
}

} // namespace

QRectF diagramArea(const QGraphicsScene &scene)
{
    const QRectF items = diagramBounds(&scene);
    if (items.isEmpty())
        return QRectF();
    return items.adjusted(-Margin, -Margin, Margin, Margin);
}

QSize pngPictureSize(const QRectF &area)
{
    qreal scale = PngScale;
    scale = qMin(scale, LargestPngSide / qMax(area.width(), area.height()));
    scale = qMin(scale, std::sqrt(LargestPngPixels / (area.width() * area.height())));
    return QSize(qMax(1, qRound(area.width() * scale)), qMax(1, qRound(area.height() * scale)));
}

QString exportDiagram(QGraphicsScene &scene, const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    using Writer = QString (*)(QGraphicsScene &, const QRectF &, const QString &);
    Writer writer = nullptr;
    if (suffix == QLatin1String("png"))
        writer = writePng;
    else if (suffix == QLatin1String("svg"))
        writer = writeSvg;
    else if (suffix == QLatin1String("pdf"))
        writer = writePdf;
    if (!writer)
        return QCoreApplication::translate("MainWindow",
                                           "Укажите файл с расширением .png, .svg или .pdf");
    const QRectF area = diagramArea(scene);
    if (area.isEmpty())
        return QCoreApplication::translate("MainWindow", "На листе нет ни одного элемента");
    CleanSheet clean(scene);
    return writer(scene, area, fileName);
}

QImage diagramPicture(QGraphicsScene &scene, const QRectF &area, int widest)
{
    const qreal scale = qMin<qreal>(1, widest / qMax<qreal>(1, area.width()));
    const QSize size(qMax(1, qRound(area.width() * scale)), qMax(1, qRound(area.height() * scale)));
    QImage picture(size, QImage::Format_RGB32);
    if (picture.isNull())
        return picture;
    CleanSheet clean(scene);
    QPainter painter(&picture);
    paintOnWhite(scene, painter, QRectF(QPointF(0, 0), size), area);
    return picture;
}

QSize printTiles(const QRectF &area, const QPrinter &printer)
{
    const QRectF page = printablePage(printer);
    const qreal scale = printer.resolution() / UnitsPerInch;
    if (area.isEmpty() || page.isEmpty())
        return QSize(0, 0);
    return QSize(int(std::ceil(area.width() * scale / page.width())),
                 int(std::ceil(area.height() * scale / page.height())));
}

void printDiagram(QGraphicsScene &scene, QPrinter *printer, bool tiled)
{
    const QRectF area = diagramArea(scene);
    CleanSheet clean(scene);
    QPainter painter;
    if (area.isEmpty() || !painter.begin(printer))
        return;
    const QRectF page = printablePage(*printer);
    if (!tiled) {
        paintOnWhite(scene, painter, page, area);
        return;
    }
    const QSize tiles = printTiles(area, *printer);
    const QSizeF tile = page.size() / (printer->resolution() / UnitsPerInch);
    for (int row = 0; row < tiles.height(); ++row) {
        for (int column = 0; column < tiles.width(); ++column) {
            if (row > 0 || column > 0)
                printer->newPage();
            const QRectF source(
                area.topLeft() + QPointF(column * tile.width(), row * tile.height()), tile);
            paintOnWhite(scene, painter, page, source);
        }
    }
}
