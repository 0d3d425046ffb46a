// The drawer and the SVG view as widgets: what each tool draws (pixels of the picture), one undo
// step, text with its box, the font rule, resizing, crop of a marked area, paste from the
// clipboard, and SVG documents replaced or unparsable.
#include "windowstest.h"

#include "remote/windows/tsvg.h"

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QSvgWidget>

#include <gtest/gtest.h>

namespace {

const QColor kRed(255, 0, 0), kBlue(0, 0, 255), kWhite(255, 255, 255);

void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A left-button drag from `from` over `to` (and the points between), released at `to`.
void drag(QWidget* w, QPoint from, std::vector<QPoint> over) {
    mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (QPoint p : over) mouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, over.back(), Qt::LeftButton, Qt::NoButton);
}

QColor at(const TDrawer& d, int x, int y) { return d.image().toImage().pixelColor(x, y); }

struct Drawer : ::testing::Test {
    TApplication& app = testApp();
    TDrawer drawer{nullptr};
    void SetUp() override {
        drawer.resizeCanvas(100, 100);
        drawer.clearImage();
        drawer.setColors(kRed, QColor());
    }
};

TEST_F(Drawer, StartsWithItsDefaults) {
    TDrawer fresh(nullptr);
    EXPECT_EQ(fresh.tool(), TDrawer::Freehand);
    EXPECT_EQ(fresh.penWidth(), 2);
    EXPECT_EQ(fresh.penColor(), QColor(255, 255, 0));
    EXPECT_FALSE(fresh.brushColor().isValid());
    EXPECT_EQ(fresh.textFont().pixelSize(), 12);
    EXPECT_EQ(fresh.image().size(), fresh.size());
    EXPECT_EQ(at(fresh, 0, 0), kWhite);
    EXPECT_EQ(fresh.cursor().shape(), Qt::CrossCursor);
}

TEST_F(Drawer, EachToolDrawsItsShape) {
    struct Case {
        int tool;
        bool fill;
        QPoint outline;          // on the shape's line
        QPoint inside;           // within it: the fill, else white
        QPoint outside;          // never drawn
    };
    const std::vector<Case> cases = {
        {TDrawer::Rectangle, false, {10, 30}, {30, 30}, {70, 70}},
        {TDrawer::Rectangle, true, {30, 10}, {30, 30}, {70, 70}},
        {TDrawer::Ellipse, true, {30, 10}, {30, 30}, {11, 11}},   // the corner of its box stays white
        {TDrawer::RoundedRectangle, true, {10, 30}, {30, 30}, {10, 10}},
        {TDrawer::Line, false, {30, 30}, {45, 15}, {70, 70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        drawer.clearImage();
        drawer.setTool(c.tool);
        drawer.setColors(kRed, c.fill ? kBlue : QColor());
        drag(&drawer, {10, 10}, {{30, 30}, {51, 51}});  // the box (10, 10) - (50, 50)
        EXPECT_EQ(at(drawer, c.outline.x(), c.outline.y()), kRed);
        EXPECT_EQ(at(drawer, c.inside.x(), c.inside.y()), c.fill ? kBlue : kWhite);
        EXPECT_EQ(at(drawer, c.outside.x(), c.outside.y()), kWhite);
    }
}

TEST_F(Drawer, AShapeDragShowsOnlyItsLastShape) {
    drawer.setTool(TDrawer::Rectangle);
    drag(&drawer, {10, 10}, {{81, 81}, {31, 31}});
    EXPECT_EQ(at(drawer, 10, 20), kRed);
    EXPECT_EQ(at(drawer, 80, 50), kWhite);  // the larger rectangle of the first move is gone
}

TEST_F(Drawer, UndoRemovesOnlyTheLastStroke) {
    drawer.setTool(TDrawer::Freehand);
    drag(&drawer, {10, 10}, {{90, 10}});
    drag(&drawer, {10, 50}, {{90, 50}});
    EXPECT_EQ(at(drawer, 50, 10), kRed);
    EXPECT_EQ(at(drawer, 50, 50), kRed);
    drawer.undo();
    EXPECT_EQ(at(drawer, 50, 10), kRed);
    EXPECT_EQ(at(drawer, 50, 50), kWhite);
    EXPECT_EQ(drawer.size(), QSize(100, 100));
    // clear keeps one step too
    drawer.clearImage();
    EXPECT_EQ(at(drawer, 50, 10), kWhite);
    drawer.undo();
    EXPECT_EQ(at(drawer, 50, 10), kRed);
}

TEST_F(Drawer, TheSelectionIsADashedFrameThatCropCuts) {
    drawer.setTool(TDrawer::Freehand);
    drag(&drawer, {0, 40}, {{99, 40}});
    drawer.setTool(TDrawer::Selection);
    drag(&drawer, {20, 30}, {{60, 50}});
    ASSERT_TRUE(drawer.hasSelection());
    EXPECT_EQ(drawer.selection(), QRect(QPoint(20, 30), QPoint(60, 50)));
    drawer.crop();
    EXPECT_FALSE(drawer.hasSelection());
    EXPECT_EQ(drawer.image().size(), QSize(41, 21));
    EXPECT_EQ(drawer.size(), QSize(41, 21));
    EXPECT_EQ(at(drawer, 20, 10), kRed);     // the stroke, moved with the area
    EXPECT_EQ(at(drawer, 0, 0), kWhite);     // the dashed frame is not part of the picture
}

TEST_F(Drawer, CropDoesNothingWithoutAMarkedAreaOrOtherTool) {
    drawer.setTool(TDrawer::Selection);
    drawer.crop();  // no drag yet: the control must not shrink to nothing
    EXPECT_EQ(drawer.size(), QSize(100, 100));
    drag(&drawer, {20, 30}, {{60, 50}});
    drawer.setTool(TDrawer::Rectangle);
    drawer.crop();
    EXPECT_EQ(drawer.size(), QSize(100, 100));
    drawer.setTool(6);  // not a tool: kept
    EXPECT_EQ(drawer.tool(), TDrawer::Rectangle);
}

TEST_F(Drawer, TextLinesAndTheirBox) {
    drawer.setColors(kRed, kBlue);
    QFont font = drawerFont(QStringLiteral("DejaVu Sans"), -20, false, false, false);
    drawer.setTextFont(font);
    drawer.addText(10, 10, "ab|c");
    const QFontMetrics m(font);
    const int width = m.horizontalAdvance(QLatin1Char('a')) + m.horizontalAdvance(QLatin1Char('b')) + 2;
    // the box: two lines high, as wide as the wider line plus 2
    EXPECT_EQ(at(drawer, 10 + width - 2, 10 + 2 * m.height() - 3), kBlue);
    EXPECT_EQ(at(drawer, 10 + width + 3, 12), kWhite);
    EXPECT_EQ(at(drawer, 12, 10 + 2 * m.height() + 3), kWhite);
    // the text in the pen's colour somewhere on the second line
    const QImage image = drawer.image().toImage();
    int red = 0;
    for (int y = 10 + m.height(); y < 10 + 2 * m.height(); ++y)
        for (int x = 10; x < 10 + width; ++x) red += image.pixelColor(x, y).red() > 150 && image.pixelColor(x, y).blue() < 100;
    EXPECT_GT(red, 5);
    drawer.undo();
    EXPECT_EQ(at(drawer, 12, 12), kWhite);
    drawer.addText(0, 0, "");  // nothing, not even an undo point
    EXPECT_EQ(at(drawer, 12, 12), kWhite);
}

TEST(DrawerFont, SizeWeightAndStyle) {
    testApp();
    EXPECT_EQ(drawerFont("Courier", 12, false, false, false).pixelSize(), 9);
    EXPECT_EQ(drawerFont("Courier", -12, false, false, false).pixelSize(), 12);
    const QFont f = drawerFont("Courier", 90, true, true, true);
    EXPECT_EQ(f.pixelSize(), 72);
    EXPECT_EQ(f.weight(), QFont::Bold);
    EXPECT_TRUE(f.italic());
    EXPECT_TRUE(f.underline());
    EXPECT_EQ(drawerFont("Courier", 9, false, false, false).weight(), QFont::Normal);
}

TEST_F(Drawer, ResizeAndPaste) {
    drawer.resizeCanvas(40, 30);
    EXPECT_EQ(drawer.image().size(), QSize(40, 30));
    EXPECT_EQ(drawer.size(), QSize(40, 30));
    drawer.resizeCanvas(60, 50);  // grown: the picture keeps its part, the new part is Qt's fill
    EXPECT_EQ(drawer.image().size(), QSize(60, 50));
    EXPECT_EQ(at(drawer, 5, 5), kWhite);
    EXPECT_EQ(at(drawer, 50, 40), QColor(0, 0, 0));
    drawer.resizeCanvas(0, 0);  // an empty area keeps the picture (the widget takes the size)
    EXPECT_EQ(drawer.image().size(), QSize(60, 50));
    drawer.resizeCanvas(40, 30);
    QPixmap blue(25, 15);
    blue.fill(kBlue);
    QApplication::clipboard()->setPixmap(blue);
    drawer.paste();
    EXPECT_EQ(drawer.size(), QSize(25, 15));
    EXPECT_EQ(at(drawer, 5, 5), kBlue);
    QApplication::clipboard()->clear();
    drawer.paste();  // an empty clipboard keeps the picture
    EXPECT_EQ(drawer.size(), QSize(25, 15));
}

QByteArray svgDocument(const char* width, const char* height) {
    return QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='") + width + "' height='" + height +
           "'><rect width='10' height='10' fill='red'/></svg>";
}

TEST(SvgView, ASecondDocumentReplacesTheFirstAndBadTextShowsEmpty) {
    testApp();
    TSVG view(nullptr);
    EXPECT_EQ(view.scrollArea()->widget(), nullptr);
    view.setDocument(svgDocument("120", "80"));
    auto* first = qobject_cast<QSvgWidget*>(view.scrollArea()->widget());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->renderer()->defaultSize(), QSize(120, 80));
    view.setDocument(svgDocument("300", "50"));
    auto* second = qobject_cast<QSvgWidget*>(view.scrollArea()->widget());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->renderer()->defaultSize(), QSize(300, 50));
    EXPECT_EQ(view.findChildren<QSvgWidget*>().size(), 1);
    view.setDocument("not an svg <<<");
    auto* bad = qobject_cast<QSvgWidget*>(view.scrollArea()->widget());
    ASSERT_NE(bad, nullptr);
    EXPECT_FALSE(bad->renderer()->isValid());
    EXPECT_EQ(view.findChildren<QSvgWidget*>().size(), 1);
}

}  // namespace
