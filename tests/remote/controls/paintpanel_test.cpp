// The paint panel as a widget on the offscreen platform: shape records read into shapes, the
// gradient, colour, font and command texts, hit-testing, dragging between containers (in a scroll
// area that must not pan meanwhile), double clicks, right presses, hover and tool tips, blinking,
// the shape operations (also while a shape is held) and the PNG export checked with ImageMagick.
#include "windowstest.h"

#include "lib_base/clientutils.h"
#include "remote/controls/paintpanel.h"
#include "remote/controls/scrollbox.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>

namespace {

// ---- records ----

struct RecordCase {
    const char* record;
    int id, type;
    double left, top;
    QRectF bounds;
    Qt::PenStyle penStyle;
    double penWidth;
    QColor penColor;
    bool fill, canMove, canMark, isContainer, canDeform;
};

std::unique_ptr<TPaintShape> build(const QString& record) {
    TPaintRecord r;
    r.parse(record);
    PaintBuildContext c;
    c.hintPen = QPen(Qt::black);
    c.plainPen = QPen(Qt::transparent);
    return buildPaintShape(r, c);
}

TEST(PaintRecord, RecordsBecomeShapes) {
    testApp();
    const QColor none;
    const RecordCase cases[] = {
        // the last item without ';' is not read
        {"TYPE=1;LEFT=10;TOP=20.5;WIDTH=30;HEIGHT=40;ID=5", 0, 1, 10, 20.5, {0, 0, 30, 40}, Qt::NoPen, 0, none, true, false, false, false, false},
        // keys in any case; the later of a repeated key wins; an item without '=' is skipped
        {"type=3;id=7;ID=8;junk;width=20;height=10;", 8, 3, 0, 0, {0, 0, 20, 10}, Qt::NoPen, 0, none, true, false, false, false, false},
        // 1.5 is no whole number: no outline
        {"ID=1;TYPE=1;WIDTH=10;HEIGHT=10;PEN-WIDTH=1.5;PEN-COLOR=#00FF00;", 1, 1, 0, 0, {0, 0, 10, 10}, Qt::NoPen, 1.5, QColor(0, 255, 0), true, false, false, false, false},
        // opacity after the colour; non-numeric numbers read as 0
        {"ID=x;TYPE=1;LEFT=abc;WIDTH=10;HEIGHT=10;PEN-WIDTH=2;PEN-COLOR=#FF000080;", 0, 1, 0, 0, {0, 0, 10, 10}, Qt::SolidLine, 2, QColor(255, 0, 0, 80), true, false, false, false, false},
        // rounded bar: right squares at w - 1, radius half the smaller side
        {"ID=2;TYPE=2;WIDTH=40;HEIGHT=10;LEFT=3;TOP=4;", 2, 2, 3, 4, {0, 0, 39, 10}, Qt::NoPen, 0, none, true, false, false, false, false},
        // pie from the centre, a quarter from 0 degrees
        {"ID=3;TYPE=4;WIDTH=100;HEIGHT=50;START-ANGLE=0;SWEEP-LENGTH=90;", 3, 4, 0, 0, {50, 0, 50, 25}, Qt::NoPen, 0, none, true, false, false, false, false},
        // polygon: absolute, vertices truncated, an item without ':' is both coordinates
        {"ID=4;TYPE=5;LEFT=7;TOP=9;POLYGON=10:20,30.9:20,30:40,5;", 4, 5, 0, 0, {5, 5, 25, 35}, Qt::NoPen, 0, none, true, false, false, false, false},
        // thick line: the stroke's outline, flat ends
        {"ID=5;TYPE=6;LEFT=7;FROM-LEFT=10;FROM-TOP=10;TO-LEFT=50;TO-TOP=10;LARGE=6;", 5, 6, 0, 0, {10, 7, 40, 6}, Qt::NoPen, 0, none, true, false, false, false, false},
        {"ID=6;TYPE=9;FROM-LEFT=1;FROM-TOP=2;TO-LEFT=11;TO-TOP=22;", 6, 9, 0, 0, {1, 2, 10, 20}, Qt::NoPen, 0, none, true, false, false, false, false},
        // image: no fills
        {"ID=7;TYPE=8;LEFT=1;TOP=2;WIDTH=16;HEIGHT=8;", 7, 8, 1, 2, {0, 0, 16, 8}, Qt::NoPen, 0, none, false, false, false, false, false},
        {"ID=8;TYPE=1;WIDTH=5;HEIGHT=5;CAN-MOVE=1;CAN-MARK=2;IS-CONTAINER=1;CAN-DEFORM=1;", 8, 1, 0, 0, {0, 0, 5, 5}, Qt::NoPen, 0, none, true, true, true, true, true},
        // a rotation makes any shape immovable
        {"ID=9;TYPE=1;WIDTH=5;HEIGHT=5;CAN-MOVE=1;ROTATE=45;", 9, 1, 0, 0, {0, 0, 5, 5}, Qt::NoPen, 0, none, true, false, false, false, false},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.record);
        auto s = build(QString::fromLatin1(c.record));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->id, c.id);
        EXPECT_EQ(s->type, c.type);
        EXPECT_DOUBLE_EQ(s->left, c.left);
        EXPECT_DOUBLE_EQ(s->top, c.top);
        const QRectF b = s->outline.boundingRect();
        EXPECT_NEAR(b.x(), c.bounds.x(), 0.01);
        EXPECT_NEAR(b.y(), c.bounds.y(), 0.01);
        EXPECT_NEAR(b.width(), c.bounds.width(), 0.01);
        EXPECT_NEAR(b.height(), c.bounds.height(), 0.01);
        EXPECT_EQ(s->pen.style(), c.penStyle);
        EXPECT_DOUBLE_EQ(s->pen.widthF(), c.penWidth);
        if (c.penColor.isValid()) EXPECT_EQ(s->pen.color(), c.penColor);
        EXPECT_EQ(s->fill.has_value(), c.fill);
        EXPECT_EQ(s->hoverFill.has_value(), c.fill);
        EXPECT_EQ(s->canMove, c.canMove);
        EXPECT_EQ(s->canMark, c.canMark);
        EXPECT_EQ(s->isContainer, c.isContainer);
        EXPECT_EQ(s->canDeform, c.canDeform);
        EXPECT_TRUE(s->visible);
        EXPECT_EQ(s->state, 1);
    }
    for (const char* none : {"TYPE=0;", "TYPE=10;", "", "TYPE=1"}) EXPECT_EQ(build(QString::fromLatin1(none)), nullptr) << none;
}

TEST(PaintRecord, TextShapes) {
    testApp();
    // width 0 and left alignment: the widest line plus 2, the box 2 wider still
    auto s = build("ID=1;TYPE=7;LEFT=3.7;TOP=4;HEIGHT=20;TEXT=ab|abcdef;FONT=Courier,10,1,0,1;TOOLTIP=um|Dois;");
    ASSERT_NE(s, nullptr);
    const int wide = QFontMetrics(s->font).horizontalAdvance("abcdef") + 2;
    EXPECT_EQ(s->text, "ab\nabcdef");
    EXPECT_EQ(s->toolTip, "um\nDois");
    EXPECT_EQ(s->textRect, QRect(3, 4, wide, 20));
    EXPECT_NEAR(s->outline.boundingRect().width(), wide + 2, 0.01);
    EXPECT_EQ(s->font.family(), "Courier");
    EXPECT_EQ(s->font.pointSize(), 10);
    EXPECT_EQ(s->font.weight(), QFont::Bold);
    EXPECT_FALSE(s->font.italic());
    EXPECT_EQ(s->alignment, Qt::AlignLeft);
    EXPECT_EQ(s->boxPen.color(), QColor(Qt::transparent));
    // a hint: 2 pixels right, black box on white
    s = build("ID=1;TYPE=7;LEFT=3;TOP=4;WIDTH=50;HEIGHT=20;TEXT=x;TEXT-IS-HINT=1;FONT=arial,0,0,1,3;");
    EXPECT_EQ(s->textRect, QRect(5, 4, 50, 20));
    EXPECT_TRUE(s->hint);
    EXPECT_EQ(s->boxPen.color(), QColor(Qt::black));
    EXPECT_EQ(s->font.pointSize(), 8);  // a size that is not positive
    EXPECT_EQ(s->font.weight(), QFont::Light);
    EXPECT_TRUE(s->font.italic());
    EXPECT_EQ(s->alignment, Qt::AlignHCenter);
    // right alignment keeps its width; a short font text or another alignment aligns left
    EXPECT_EQ(build("TYPE=7;WIDTH=0;TEXT=abc;FONT=arial,9,0,0,2;")->textRect.width(), 0);
    EXPECT_EQ(build("TYPE=7;WIDTH=40;TEXT=abc;FONT=arial,9,0,0,7;")->alignment, Qt::AlignLeft);
    EXPECT_EQ(build("TYPE=7;WIDTH=40;TEXT=abc;FONT=arial,9;")->alignment, Qt::AlignLeft);
    EXPECT_EQ(build("TYPE=7;WIDTH=40;TEXT=abc;FONT=arial;")->font.pointSize(), 8);
}

TEST(PaintRecord, GradientColourFontAndCommandTexts) {
    testApp();
    const QGradient linear = paintGradient(u"1,1,2,30,40,0,#FF0000,1,#0000FF,0.5,#00FF00200");
    ASSERT_EQ(linear.type(), QGradient::LinearGradient);
    EXPECT_EQ(static_cast<const QLinearGradient&>(linear).start(), QPointF(1, 2));
    EXPECT_EQ(static_cast<const QLinearGradient&>(linear).finalStop(), QPointF(30, 40));
    const QGradientStops stops = linear.stops();
    ASSERT_EQ(stops.size(), 3);
    EXPECT_EQ(stops[1], QGradientStop(0.5, QColor(0, 255, 0, 200)));
    // radial about (x1, y1) with radius x2; stops not given are not set
    const QGradient radial = paintGradient(u"2,5,6,7,8,0.25,#102030");
    ASSERT_EQ(radial.type(), QGradient::RadialGradient);
    EXPECT_EQ(static_cast<const QRadialGradient&>(radial).center(), QPointF(5, 6));
    EXPECT_EQ(static_cast<const QRadialGradient&>(radial).radius(), 7);
    EXPECT_EQ(radial.stops(), (QGradientStops{{0.25, QColor(0x10, 0x20, 0x30)}}));
    // an empty text still gives a gradient (radial, radius 0, the toolkit's own stops)
    const QGradient empty = paintGradient(u"");
    EXPECT_EQ(empty.type(), QGradient::RadialGradient);
    EXPECT_EQ(static_cast<const QRadialGradient&>(empty).radius(), 0);

    EXPECT_EQ(paintColor(u"#FF0000"), QColor(255, 0, 0));
    EXPECT_EQ(paintColor(u"#FF000080.9"), QColor(255, 0, 0, 80));
    EXPECT_EQ(paintColor(u"#FF0000300").alpha(), 255);
    EXPECT_EQ(paintColor(u"#FF0000-4").alpha(), 0);
    EXPECT_FALSE(paintColor(u"nada").isValid());

    struct {
        const char* text;
        PaintCommand::Kind kind;
        const char* value;
    } commands[] = {{"CROSS_COLOR=#FF0000", PaintCommand::CrossColor, "#FF0000"},
                    {"CROSS_POSITION=1", PaintCommand::CrossPosition, "1"},
                    {"ANTI_ALIAS=0", PaintCommand::AntiAlias, "0"},
                    {"anti_alias=0", PaintCommand::None, "0"},
                    {"ANTI_ALIAS", PaintCommand::AntiAlias, ""}};  // no value: reads as 0
    for (const auto& c : commands) {
        const PaintCommand got = paintCommand(QString::fromLatin1(c.text));
        EXPECT_EQ(got.kind, c.kind) << c.text;
        EXPECT_EQ(got.value, QString::fromLatin1(c.value)) << c.text;
    }
}

// ---- the panel ----

struct Panel {
    std::unique_ptr<TPaintPanel> panel;
    Panel() {
        testApp();
        panel = std::make_unique<TPaintPanel>(nullptr);
        panel->resize(400, 300);
        panel->show();
    }
    TPaintPanel* operator->() { return panel.get(); }
    int positionOf(int id) {
        const auto& shapes = panel->shapes();
        for (size_t i = shapes.size(); i-- > 0;)
            if (shapes[i]->id == id) return int(i);
        return -1;
    }
    void add(int id, QRect r, const QString& extra = {}) {
        panel->addShape(QString("ID=%1;TYPE=1;LEFT=%2;TOP=%3;WIDTH=%4;HEIGHT=%5;%6")
                            .arg(id).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).arg(extra));
    }
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        QMouseEvent e(type, QPointF(at), QPointF(panel->mapToGlobal(at)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
        QCoreApplication::sendEvent(panel.get(), &e);
    }
    void hover(QPoint at) {
        QHoverEvent e(QEvent::HoverMove, QPointF(at), QPointF(panel->mapToGlobal(at)), QPointF(at));
        QCoreApplication::sendEvent(panel.get(), &e);
    }
    // press, one step to `to`, release
    void drag(QPoint from, QPoint to) {
        mouse(QEvent::MouseButtonPress, from);
        mouse(QEvent::MouseMove, (from + to) / 2);
        mouse(QEvent::MouseMove, to);
        mouse(QEvent::MouseButtonRelease, to);
    }
};

TEST(PaintPanel, HitTesting) {
    Panel p;
    p.add(1, QRect(60, 60, 20, 20));
    p.add(2, QRect(0, 0, 200, 200), "IS-CONTAINER=1;");
    p.add(3, QRect(50, 50, 100, 100), "IS-CONTAINER=1;");
    p.add(1, QRect(150, 150, 10, 10));  // a part of shape 1, far from it
    ASSERT_EQ(p->shapes().size(), 3u);
    ASSERT_EQ(p->parts().size(), 1u);
    EXPECT_EQ(p->parts()[0]->left, 150);
    // a shape before the containers drawn above it; the lowest of overlapping containers
    EXPECT_EQ(p->shapeAt({65, 65}), p.positionOf(1));
    EXPECT_EQ(p->shapeAt({55, 55}), p.positionOf(2));
    EXPECT_EQ(p->containerAt({55, 55}), p.positionOf(3));
    EXPECT_EQ(p->shapeAt({10, 10}), p.positionOf(2));
    // a part answers for its owner, even over a container
    EXPECT_EQ(p->shapeAt({155, 155}), p.positionOf(1));
    EXPECT_EQ(p->shapeAt({300, 250}), -1);
    EXPECT_EQ(p->containerAt({300, 250}), -1);
    // invisible shapes are never hit
    p->setShapeVisible(1, false);
    EXPECT_EQ(p->shapeAt({65, 65}), p.positionOf(2));
    p->setShapeVisible(3, false);
    EXPECT_EQ(p->containerAt({55, 55}), p.positionOf(2));
    p->setShapeVisible(99, false);  // no such shape: nothing
}

// Containers 100 and 200 (a far decoration first, so no container is at position 0), pieces 1 and 2.
struct Board : Panel {
    QSignalSpy pressed{panel.get(), &TPaintPanel::wclicked};
    QSignalSpy dropped{panel.get(), &TPaintPanel::lclicked};
    Board() {
        add(50, QRect(380, 280, 5, 5));
        add(100, QRect(0, 0, 100, 100), "IS-CONTAINER=1;");
        add(200, QRect(150, 0, 100, 100), "IS-CONTAINER=1;");
        add(1, QRect(10, 10, 20, 20), "CAN-MOVE=1;");
        add(2, QRect(40, 40, 10, 10), "CAN-MOVE=1;");
        add(1, QRect(10, 35, 5, 5));  // a part of piece 1
    }
    static std::vector<int> args(const QList<QVariant>& l) {
        std::vector<int> out;
        for (const QVariant& v : l) out.push_back(v.toInt());
        return out;
    }
};

TEST(PaintPanel, DragBetweenContainers) {
    Board b;
    // pressing a piece below another brings it on top; the press tells the container's position
    b.mouse(QEvent::MouseButtonPress, {15, 15});
    EXPECT_TRUE(b->isDragging());
    EXPECT_EQ(b.positionOf(1), 4);
    ASSERT_EQ(b.pressed.size(), 1);
    EXPECT_EQ(Board::args(b.pressed[0]), (std::vector<int>{15, 15, 1, 1}));
    b.mouse(QEvent::MouseMove, {100, 20});
    b.mouse(QEvent::MouseMove, {165, 15});
    EXPECT_EQ(b->shapes().back()->left, 160);
    EXPECT_EQ(b->parts()[0]->left, 160);  // the part travels along
    b.mouse(QEvent::MouseButtonRelease, {165, 15});
    EXPECT_FALSE(b->isDragging());
    ASSERT_EQ(b.dropped.size(), 1);
    EXPECT_EQ(Board::args(b.dropped[0]), (std::vector<int>{165, 15, 1, 200}));
    EXPECT_EQ(b->shapeById(1)->left, 160);
    EXPECT_EQ(b->pressPosition(), QPoint(15, 15));
    // back into its own container without can-deform: it returns, nothing reported
    b.drag({165, 15}, {200, 60});
    EXPECT_EQ(b.dropped.size(), 1);
    EXPECT_EQ(b->shapeById(1)->left, 160);
    EXPECT_EQ(b->parts()[0]->left, 160);
    EXPECT_EQ(b->dropContainer(), b.positionOf(200));
    // with can-deform it stays where dropped
    b->shapeById(1)->canDeform = true;
    b.drag({165, 15}, {200, 60});
    EXPECT_EQ(b.dropped.size(), 1);
    EXPECT_EQ(b->shapeById(1)->left, 195);
    EXPECT_EQ(b->shapeById(1)->top, 55);
    // outside every container it returns to the press position
    b.drag({200, 60}, {300, 200});
    EXPECT_EQ(b.dropped.size(), 1);
    EXPECT_EQ(b->shapeById(1)->left, 195);
    EXPECT_EQ(b->dropContainer(), -1);
    // a press on a shape that cannot move: reported, nothing held
    b.mouse(QEvent::MouseButtonPress, {390, 290});
    b.mouse(QEvent::MouseButtonPress, {382, 282});
    EXPECT_FALSE(b->isDragging());
    EXPECT_EQ(Board::args(b.pressed.back()), (std::vector<int>{382, 282, 50, 0}));
    b.mouse(QEvent::MouseButtonRelease, {382, 282});
}

TEST(PaintPanel, ReleaseReportingAndCrosshair) {
    Board b;
    b->setReleaseReporting(true);
    b->applyCommand("CROSS_COLOR=#FF0000");
    b->applyCommand("CROSS_COLOR=#00FF00");  // a colour is taken only once
    EXPECT_EQ(b->crossColor(), QColor(255, 0, 0));
    b->setCrossColor("#0000FF");  // the message replaces it
    EXPECT_EQ(b->crossColor(), QColor(0, 0, 255));
    // outside every container: reported with 0, and it stays there
    b.mouse(QEvent::MouseButtonPress, {42, 42});
    b.mouse(QEvent::MouseMove, {300, 150});
    EXPECT_EQ(b->crossPosition(), QPoint(300, 150));  // mode 0: the pointer
    b->grab();                                          // paints the held shape over the cache
    b.mouse(QEvent::MouseButtonRelease, {300, 150});
    ASSERT_EQ(b.dropped.size(), 1);
    EXPECT_EQ(Board::args(b.dropped[0]), (std::vector<int>{300, 150, 2, 0}));
    EXPECT_EQ(b->shapeById(2)->left, 298);
    // back into its own container: reported too, and it stays
    b->applyCommand("CROSS_POSITION=1");
    b.mouse(QEvent::MouseButtonPress, {15, 15});
    b.mouse(QEvent::MouseMove, {20, 30});
    EXPECT_EQ(b->crossPosition(), QPoint(15, 25));  // mode 1: the shape's origin
    b.mouse(QEvent::MouseButtonRelease, {20, 30});
    EXPECT_EQ(Board::args(b.dropped.back()), (std::vector<int>{20, 30, 1, 100}));
    EXPECT_EQ(b->shapeById(1)->top, 25);
}

TEST(PaintPanel, ScrollAreaDoesNotPanWhileAShapeIsHeld) {
    testApp();
    TScrollArea area;
    area.resize(150, 120);
    auto* panel = new TPaintPanel(nullptr);
    panel->resize(600, 500);
    area.setWidget(panel);
    panel->installEventFilter(&area);
    area.setTracking(true);
    area.show();
    panel->addShape("ID=1;TYPE=1;LEFT=10;TOP=10;WIDTH=30;HEIGHT=30;CAN-MOVE=1;");
    panel->addShape("ID=2;TYPE=1;LEFT=60;TOP=10;WIDTH=30;HEIGHT=30;");
    area.horizontalScrollBar()->setValue(50);
    auto mouse = [&](QEvent::Type type, QPoint at) {
        QMouseEvent e(type, QPointF(at), QPointF(panel->mapToGlobal(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel, &e);
    };
    mouse(QEvent::MouseButtonPress, {20, 20});
    EXPECT_TRUE(area.isDragBlocked());
    mouse(QEvent::MouseMove, {25, 30});
    mouse(QEvent::MouseMove, {5, 40});
    EXPECT_EQ(area.horizontalScrollBar()->value(), 50);
    EXPECT_EQ(panel->shapeById(1)->left, -5);
    mouse(QEvent::MouseButtonRelease, {5, 40});
    EXPECT_FALSE(area.isDragBlocked());
    // a shape that cannot move holds nothing: the area pans
    mouse(QEvent::MouseButtonPress, {70, 20});
    EXPECT_FALSE(area.isDragBlocked());
    mouse(QEvent::MouseMove, {60, 20});
    EXPECT_EQ(area.horizontalScrollBar()->value(), 60);
    mouse(QEvent::MouseButtonRelease, {60, 20});
}

TEST(PaintPanel, DoubleClicksRightPressesAndScale) {
    Board b;
    QSignalSpy right(b.panel.get(), &TPaintPanel::rclicked);
    auto dbl = [&](QPoint at) {
        QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(at), QPointF(b->mapToGlobal(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(b.panel.get(), &e);
    };
    dbl({12, 37});  // on the part: its owner's id
    ASSERT_EQ(b.dropped.size(), 1);
    EXPECT_EQ(Board::args(b.dropped[0]), (std::vector<int>{12, 37, 1, -1}));
    dbl({390, 200});
    EXPECT_EQ(b.dropped.size(), 1);
    b.mouse(QEvent::MouseButtonPress, {45, 45}, Qt::RightButton);
    ASSERT_EQ(right.size(), 1);
    EXPECT_EQ(Board::args(right[0]), (std::vector<int>{45, 45, 2}));
    EXPECT_FALSE(b->isDragging());
    // no right press report while a shape is held
    b.mouse(QEvent::MouseButtonPress, {45, 45});
    b.mouse(QEvent::MouseButtonPress, {45, 45}, Qt::RightButton);
    EXPECT_EQ(right.size(), 1);
    b.mouse(QEvent::MouseButtonRelease, {45, 45});
    // scale 2: a press at (100, 60) is taken at (50, 30); double clicks too
    b->setScale(2);
    b->addShape("ID=7;TYPE=1;LEFT=45;TOP=25;WIDTH=10;HEIGHT=10;TOOLTIP=sete;");
    b.mouse(QEvent::MouseButtonPress, {100, 60});
    EXPECT_EQ(Board::args(b.pressed.back()), (std::vector<int>{50, 30, 7, 1}));
    b.mouse(QEvent::MouseButtonRelease, {100, 60});
    dbl({100, 60});
    EXPECT_EQ(Board::args(b.dropped.back()), (std::vector<int>{50, 30, 7, -1}));
    b->grab();
}

TEST(PaintPanel, HoverMarksAndToolTips) {
    Panel p;
    p.add(1, QRect(0, 0, 200, 200), "IS-CONTAINER=1;");
    p.add(2, QRect(10, 10, 20, 20), "CAN-MARK=1;GRADIENT-HOVER=1,0,0,1,1,0,#FF0000;TOOLTIP=dois|linhas;");
    p.add(3, QRect(50, 10, 20, 20), "CAN-MOVE=1;");
    p.hover({15, 15});
    EXPECT_EQ(p->markedShape(), p->shapeById(2));
    EXPECT_EQ(p->shapeById(2)->state, 2);
    EXPECT_TRUE(p->shapeById(2)->hovered);
    EXPECT_EQ(p->hoverShape(), p->shapeById(2));
    EXPECT_EQ(p->cursor().shape(), Qt::PointingHandCursor);
    p.hover({55, 15});
    EXPECT_EQ(p->shapeById(2)->state, 1);
    EXPECT_FALSE(p->shapeById(2)->hovered);
    EXPECT_EQ(p->markedShape(), p->shapeById(3));
    EXPECT_EQ(p->hoverShape(), p->shapeById(3));
    EXPECT_EQ(p->cursor().shape(), Qt::OpenHandCursor);
    p.hover({150, 150});  // the container
    EXPECT_EQ(p->cursor().shape(), Qt::ArrowCursor);
    p.hover({300, 250});  // nothing
    EXPECT_EQ(p->markedShape(), nullptr);
    QEvent leave(QEvent::HoverLeave);
    QCoreApplication::sendEvent(p.panel.get(), &leave);
    EXPECT_EQ(p->hoverShape(), nullptr);
    EXPECT_FALSE(p->shapeById(3)->hovered);
    // tool tips of the shape under the pointer, hidden over nothing; scaled like presses
    p->setScale(0.5);
    QHelpEvent tip(QEvent::ToolTip, QPoint(7, 7), p->mapToGlobal(QPoint(7, 7)));
    QCoreApplication::sendEvent(p.panel.get(), &tip);
    EXPECT_EQ(QToolTip::text(), "dois\nlinhas");
    QHelpEvent off(QEvent::ToolTip, QPoint(190, 140), p->mapToGlobal(QPoint(190, 140)));
    QCoreApplication::sendEvent(p.panel.get(), &off);
    EXPECT_TRUE(waitFor([] { return !QToolTip::isVisible(); }));
    p.hover({7, 7});
    EXPECT_EQ(p->markedShape(), p->shapeById(2));
}

TEST(PaintPanel, Blinking) {
    Panel p;
    for (int i = 0; i < 3; ++i) p.add(1, QRect(0, 0, 10, 10), "IS-BLINKER=1;");  // sent again: one entry
    p.add(2, QRect(20, 0, 10, 10), "IS-BLINKER=01;");                                  // only "1" counts
    EXPECT_EQ(p->blinkSet(), (std::vector<int32_t>{1}));
    p->insertBlinker(2);
    p->insertBlinker(2);
    EXPECT_EQ(p->blinkSet(), (std::vector<int32_t>{1, 2}));
    p->setBlinking(100);
    EXPECT_TRUE(p->blinkTimer().isActive());
    EXPECT_EQ(p->blinkTimer().interval(), 500);
    p->setBlinking(-3);
    EXPECT_EQ(p->blinkTimer().interval(), 500);
    p->setBlinking(700);
    EXPECT_EQ(p->blinkTimer().interval(), 700);
    p->blinker();
    EXPECT_TRUE(p->shapeById(1)->visible);
    p->blinker();
    EXPECT_FALSE(p->shapeById(1)->visible);
    EXPECT_FALSE(p->shapeById(2)->visible);
    p->deleteBlinker(2);
    EXPECT_TRUE(p->shapeById(2)->visible);
    EXPECT_EQ(p->blinkSet(), (std::vector<int32_t>{1}));
    p->setBlinking(0);
    EXPECT_FALSE(p->blinkTimer().isActive());
    EXPECT_TRUE(p->shapeById(1)->visible);
    p->setBlinking(500);
    p->clearAll();
    EXPECT_FALSE(p->blinkTimer().isActive());
    EXPECT_TRUE(p->blinkSet().empty());
}

TEST(PaintPanel, PositionVisibilityImageSizeRemoval) {
    Panel p;
    p.add(1, QRect(0, 0, 10, 10));
    p->addShape("ID=2;TYPE=7;LEFT=5;TOP=5;WIDTH=30;HEIGHT=10;TEXT=t;TEXT-IS-HINT=1;");
    p->addShape("ID=2;TYPE=7;LEFT=5;TOP=20;WIDTH=30;HEIGHT=10;TEXT=part;");
    p.add(3, QRect(50, 50, 10, 10));
    // a new place brings the shape on top and moves its parts
    p->setShapePosition(2, 100, 80);
    EXPECT_EQ(p.positionOf(2), 2);
    EXPECT_EQ(p->shapeById(2)->textRect.topLeft(), QPoint(102, 80));
    EXPECT_EQ(p->parts()[0]->textRect.topLeft(), QPoint(100, 95));
    p->setShapePosition(99, 1, 1);  // no such shape
    // image size: a new shape on top, its parts gone
    QTemporaryDir dir;
    QImage red(4, 4, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir.filePath("red.png")));
    p->addShape("ID=4;TYPE=8;LEFT=3;TOP=4;WIDTH=4;HEIGHT=4;CAN-MOVE=1;TOOLTIP=img;IMAGE-FILE=" + dir.filePath("red.png") + ";");
    p->addShape("ID=4;TYPE=1;WIDTH=2;HEIGHT=2;");
    p.add(5, QRect(0, 0, 1, 1));
    ASSERT_EQ(p->images().size(), 1u);
    EXPECT_EQ(p->images()[0].size(), QSize(4, 4));
    p->setImageSize(4, 40, 30);
    const TPaintShape* image = p->shapes().back().get();
    EXPECT_EQ(image->id, 4);
    EXPECT_EQ(image->imageWidth, 40);
    EXPECT_TRUE(image->canMove);
    EXPECT_EQ(image->toolTip, "img");
    EXPECT_FALSE(image->fill.has_value());
    EXPECT_EQ(p->shapeAt({40, 30}), p.positionOf(4));
    EXPECT_EQ(p->parts().size(), 1u);  // the text part of 2 stays
    p->setImageSize(1, 5, 5);           // not an image: nothing
    EXPECT_EQ(p->shapeById(1)->imageWidth, 0);
    const QImage shown = p->grab().toImage();
    EXPECT_EQ(shown.pixelColor(20, 20), QColor(Qt::red));  // drawn scaled into 40 x 30
    p->removeShape(2);
    EXPECT_EQ(p->shapeById(2), nullptr);
    EXPECT_TRUE(p->parts().empty());
    p->removeShape(2);
    p->clearAll();
    EXPECT_TRUE(p->shapes().empty());
    EXPECT_TRUE(p->images().empty());
}

// A "ruz:" image comes from the client's temporary folder.
TEST(PaintPanel, RuzImagesFromTheTemporaryFolder) {
    Panel p;
    const QString folder = QString::fromStdString(getTempDir());
    QDir().mkpath(folder);
    const QString file = folder + "lf_paintpanel_blue.png";
    QImage blue(3, 2, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(file));
    EXPECT_EQ(paintImageFile("ruz:lf_paintpanel_blue.png"), file);
    p->addShape("ID=1;TYPE=8;WIDTH=3;HEIGHT=2;IMAGE-FILE=ruz:lf_paintpanel_blue.png;");
    p->addShape("ID=2;TYPE=8;WIDTH=3;HEIGHT=2;IMAGE-FILE=ruz:nao_existe.png;");  // an empty image
    ASSERT_EQ(p->images().size(), 2u);
    EXPECT_EQ(p->images()[0].pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_TRUE(p->images()[1].isNull());
    EXPECT_EQ(p->shapeAt({2, 1}), 1);  // hit through its rectangle
    QFile::remove(file);
}

// Removing shapes while one is held or hovered leaves no reference to freed shapes.
TEST(PaintPanel, RemovalWhileHeldOrHovered) {
    struct Step {
        const char* name;
        const char* held;  // the held shape: an image has no hover fill
        void (*act)(TPaintPanel&);
    } steps[] = {
        {"clear all", "TYPE=1", [](TPaintPanel& p) { p.clearAll(); }},
        {"delete item", "TYPE=1", [](TPaintPanel& p) { p.removeShape(1); }},
        {"image size", "TYPE=8", [](TPaintPanel& p) { p.setImageSize(1, 9, 9); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        Panel p;
        p->addShape(QString("ID=1;%1;WIDTH=20;HEIGHT=20;CAN-MOVE=1;").arg(step.held));
        p->addShape("ID=1;TYPE=1;LEFT=5;WIDTH=5;HEIGHT=5;");
        p.add(2, QRect(100, 100, 50, 50), "IS-CONTAINER=1;");
        p.hover({5, 5});
        p.mouse(QEvent::MouseButtonPress, {5, 5});
        ASSERT_TRUE(p->isDragging());
        ASSERT_NE(p->markedShape(), nullptr);
        EXPECT_EQ(p->hoverShape() != nullptr, step.held[5] == '1');
        step.act(*p.panel);
        EXPECT_FALSE(p->isDragging());
        EXPECT_EQ(p->hoverShape(), nullptr);
        EXPECT_EQ(p->markedShape(), nullptr);
        p.mouse(QEvent::MouseMove, {120, 120});
        p.hover({6, 6});
        p.mouse(QEvent::MouseButtonRelease, {120, 120});
        QEvent leave(QEvent::HoverLeave);
        QCoreApplication::sendEvent(p.panel.get(), &leave);
        p->grab();
    }
}

// The identify answer for one pixel of a PNG ("srgba(...)" or a colour name).
QString pixel(const QString& file, QPoint at) {
    QProcess identify;
    identify.start("identify", {"-format", QString("%w %h %[pixel:p{%1,%2}]").arg(at.x()).arg(at.y()), file});
    if (!identify.waitForFinished(20000)) return "identify did not finish";
    return QString::fromUtf8(identify.readAllStandardOutput() + identify.readAllStandardError()).trimmed();
}

TEST(PaintPanel, SaveToPng) {
    Panel p;
    p.add(1, QRect(10, 10, 100, 50), "GRADIENT=1,0,0,1,0,0,#FF0000,1,#FF0000;");
    p->setScale(3);  // the export is unscaled
    QTemporaryDir dir;
    const QString plain = dir.filePath("plain.png"), masked = dir.filePath("masked.png");
    ASSERT_TRUE(p->saveToPng(20, 20, 30, 20, plain));
    EXPECT_EQ(pixel(plain, {5, 5}), "30 20 srgb(255,0,0)");
    ASSERT_TRUE(p->saveToPng(0, 0, 30, 20, dir.filePath("corner.png")));
    EXPECT_EQ(pixel(dir.filePath("corner.png"), {2, 2}), "30 20 srgba(0,0,0,0)");  // nothing drawn there
    // transparent export masks the corner's colour: all red here
    p->setTransparentExport(true);
    ASSERT_TRUE(p->saveToPng(20, 20, 30, 20, masked));
    EXPECT_EQ(pixel(masked, {5, 5}), "30 20 srgba(0,0,0,0)");
    // a file that cannot be written: false, logged, nothing else
    EXPECT_FALSE(p->saveToPng(0, 0, 10, 10, dir.filePath("nao/existe/x.png")));
}

}  // namespace
