// The scroll box and the scroll area as widgets on the offscreen platform: the canvas that grows
// and never shrinks, the bars it lets appear, the stretching by alignment code, the box's hook
// placing and watching its children, the area's width fitting, its panning and its grid
// compensation.
#include "windowstest.h"

#include "remote/controls/scrollbox.h"
#include "remote/entry/tgrid.h"
#include "remote/hooks/ensurevisible.h"
#include "remote/windows/buttonhook.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A box of 200 x 200 on the screen.
std::unique_ptr<TScrollBox> shownBox() {
    testApp();
    auto box = std::make_unique<TScrollBox>();
    box->resize(200, 200);
    box->show();
    return box;
}

QWidget* childAt(TScrollBox& box, QRect r) {
    auto* w = new QWidget(box.container());
    w->setGeometry(r);
    return w;
}

TEST(ScrollBox, CanvasCoversControlsNeverShrinksAndBarsFollowIt) {
    auto box = shownBox();
    QWidget* c = childAt(*box, QRect(300, 400, 100, 20));
    box->fitControl(c);
    EXPECT_GE(box->container()->width(), 400);
    EXPECT_GE(box->container()->height(), 420);
    EXPECT_EQ(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    const QSize grown = box->container()->size();
    c->resize(10, 10);
    box->fitControl(c);
    EXPECT_EQ(box->container()->size(), grown);
    // a bar the style switched off stays off however large the canvas grows
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->fitControl(childAt(*box, QRect(0, 900, 10, 10)));
    EXPECT_EQ(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST(ScrollBox, SmallCanvasLeavesTheBarsAsNeeded) {
    auto box = shownBox();
    box->fitControl(childAt(*box, QRect(10, 10, 50, 20)));
    EXPECT_EQ(box->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(box->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_FALSE(box->verticalScrollBar()->isVisible());
}

TEST(ScrollBox, AddControlTakesTheControlAtItsPlaceAndSize) {
    auto box = shownBox();
    QWidget outside;
    auto* c = new QPushButton(&outside);
    c->setGeometry(30, 250, 60, 25);
    c->show();
    box->addControl(c);
    EXPECT_EQ(c->parentWidget(), box->container());
    EXPECT_EQ(c->geometry(), QRect(30, 250, 60, 25));
    EXPECT_FALSE(c->isHidden());
    EXPECT_GE(box->container()->height(), 275);
}

// Stretching by alignment code: the canvas (50 x 50) against the box less its frame.
TEST(ScrollBox, StretchByAlignCode) {
    struct Case {
        int code;
        bool wide, high;
    } cases[] = {{1, false, true}, {2, true, true}, {32, true, false}, {64, true, true}, {132, true, true}, {0, false, false}};
    for (const Case& k : cases) {
        auto box = shownBox();
        box->container()->resize(50, 50);
        const QMargins m = box->contentsMargins();
        box->container()->setAlign(k.code);  // as the align layout calls it
        EXPECT_EQ(box->alignCode(), k.code);
        EXPECT_EQ(box->container()->width(), k.wide ? 200 - m.left() - m.right() : 50) << k.code;
        EXPECT_EQ(box->container()->height(), k.high ? 200 - m.top() - m.bottom() : 50) << k.code;
    }
}

TEST(ScrollBox, StretchLeavesOutTheVisibleBar) {
    auto box = shownBox();
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->container()->resize(50, 50);
    QCoreApplication::processEvents();
    ASSERT_TRUE(box->verticalScrollBar()->isVisible());
    box->stretchContainer(132);
    const QMargins m = box->contentsMargins();
    EXPECT_EQ(box->container()->width(), 200 - m.left() - m.right() - box->verticalScrollBar()->width());
}

TEST(ScrollBox, EnsureControlVisibleKeepsMarginsAsLargeAsTheControl) {
    auto box = shownBox();
    QWidget* c = childAt(*box, QRect(10, 600, 60, 30));
    box->fitControl(childAt(*box, QRect(0, 1200, 10, 10)));
    QCoreApplication::processEvents();
    box->ensureControlVisible(c);
    EXPECT_EQ(c->mapTo(box->viewport(), QPoint(0, c->height())).y() + c->height(), box->viewport()->height());
    box->ensureControlVisible(nullptr);  // nothing to show
}

TEST(ScrollBox, ReleasesAndWindowActivation) {
    auto box = shownBox();
    std::vector<QPoint> right;
    QObject::connect(box.get(), &TScrollBox::rclicked, [&](zrint x, zrint y) { right.emplace_back(x, y); });
    QTest::mouseRelease(box->container(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(box->container(), Qt::RightButton, {}, QPoint(7, 9));
    ASSERT_EQ(right.size(), 1u);
    EXPECT_EQ(right[0], box->mapFromGlobal(box->container()->mapToGlobal(QPoint(7, 9))));
    QEvent activate(QEvent::WindowActivate), deactivate(QEvent::WindowDeactivate);
    EXPECT_TRUE(QCoreApplication::sendEvent(box.get(), &activate));
    EXPECT_TRUE(QCoreApplication::sendEvent(box.get(), &deactivate));
}

// ---- the box's hook, without a session ----

struct HookedBox {
    std::unique_ptr<TScrollBoxHook> hook;
    TScrollBox* box = nullptr;
    HookedBox() {
        testApp();
        hook = std::make_unique<TScrollBoxHook>(5, nullptr, nullptr);
        hook->setParentWindow(0);
        box = hook->box();
        box->resize(200, 200);
        box->show();
    }
    // A push button made through its hook inside the box, at the given bounds.
    TButtonHook* button(uint16_t id, QRect r) {
        auto* b = new TButtonHook(id, hook.get(), nullptr);
        b->setParentWindow(5);
        b->setBounds(r.x(), r.y(), r.width(), r.height(), false);
        return b;
    }
};

TEST(ScrollBoxHook, ChildrenArePlacedWatchedAndWidenTheCanvas) {
    HookedBox h;
    EXPECT_EQ(h.hook->object(), h.box->container());
    TButtonHook* b = h.button(6, QRect(20, 500, 80, 24));
    ASSERT_NE(b->widget(), nullptr);
    EXPECT_EQ(b->widget()->parentWidget(), h.box->container());
    EXPECT_GE(h.box->container()->height(), 524);
    b->widget()->resize(80, 300);  // a watched child's resize fits the canvas again
    EXPECT_GE(h.box->container()->height(), 800);
    // the box stays white whatever colour the server asks for
    h.hook->setBackgroundColor(Qt::red);
    EXPECT_EQ(h.box->viewport()->palette().color(h.box->viewport()->backgroundRole()), QColor(Qt::white));
    QPalette tinted = h.box->viewport()->palette();
    tinted.setColor(h.box->viewport()->backgroundRole(), Qt::blue);
    h.box->viewport()->setPalette(tinted);
    QEvent any(QEvent::StyleChange);
    QCoreApplication::sendEvent(h.box, &any);
    EXPECT_EQ(h.box->viewport()->palette().color(QPalette::Inactive, h.box->viewport()->backgroundRole()),
              QColor(Qt::white));
}

TEST(ScrollBoxHook, ChildDestroyedFirstIsNeverTouched) {
    HookedBox h;
    TButtonHook* b = h.button(6, QRect(0, 0, 50, 20));
    delete b->widget();
    delete b;
    QCoreApplication::processEvents();
    h.hook.reset();  // removes its filter from the children still alive only
}

TEST(ScrollBoxHook, StretchesOnceMoreWhenTheVerticalBarFirstShows) {
    HookedBox h;
    h.box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    h.box->container()->setAlign(132);
    const QMargins m = h.box->contentsMargins();
    const int full = 200 - m.left() - m.right();
    EXPECT_EQ(h.box->container()->width(), full);
    h.button(6, QRect(0, 600, 20, 20));  // taller than the box: the vertical bar comes
    QCoreApplication::processEvents();
    ASSERT_TRUE(h.box->verticalScrollBar()->isVisible());
    // the next event the hook sees stretches once more, now less the bar
    QEvent poke(QEvent::StatusTip);
    QCoreApplication::sendEvent(h.box, &poke);
    EXPECT_EQ(h.box->container()->width(), full - h.box->verticalScrollBar()->width());
    EXPECT_FALSE(h.box->stretchPending());
    h.box->container()->resize(40, h.box->container()->height());
    QCoreApplication::sendEvent(h.box, &poke);
    EXPECT_EQ(h.box->container()->width(), 40);  // once in the box's life
}

TEST(ScrollBoxHook, EnsureVisibleEventActsOnlyInAccessibilityMode) {
    HookedBox h;
    TButtonHook* b = h.button(6, QRect(20, 900, 80, 24));
    h.button(7, QRect(20, 1400, 80, 24));
    QWidget* w = b->widget();
    QCoreApplication::processEvents();
    for (bool mode : {false, true}) {
        testApp().setAutoSipEnabled(mode);
        h.box->verticalScrollBar()->setValue(0);
        TScrollBoxEnsureVisibleEvent e(w);
        QCoreApplication::sendEvent(w, &e);
        if (!mode) {
            EXPECT_EQ(h.box->verticalScrollBar()->value(), 0);
            continue;
        }
        // in view with margins as large as the control
        const QPoint top = w->mapTo(h.box->viewport(), QPoint(0, 0));
        EXPECT_EQ(top.y() + w->height() + w->height(), h.box->viewport()->height());
    }
    testApp().setAutoSipEnabled(false);
}

// ---- the scroll area ----

struct Area {
    bool app = (testApp(), true);  // before the first widget
    std::unique_ptr<TScrollArea> area = std::make_unique<TScrollArea>();
    QWidget* content = new QWidget;
    explicit Area(QSize contentSize) {
        area->resize(300, 200);
        content->resize(contentSize);
        area->setWidget(content);
        content->installEventFilter(area.get());
        area->show();
        QCoreApplication::processEvents();
    }
    void mouse(QEvent::Type type, QPointF global, Qt::MouseButton button = Qt::LeftButton) {
        QMouseEvent e(type, QPointF(1, 1), global, button, type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(content, &e);
    }
};

TEST(ScrollArea, ContentAtLeastAsWideAsTheArea) {
    Area low(QSize(100, 100));
    EXPECT_EQ(low.content->width(), 300);
    Area tall(QSize(100, 1000));
    tall.area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QCoreApplication::processEvents();
    tall.area->fitWidth();
    ASSERT_TRUE(tall.area->verticalScrollBar()->isVisible());
    EXPECT_EQ(tall.content->width(), 300 - tall.area->verticalScrollBar()->width() - 1);
    // a content wider than the area keeps its width however often it is fitted
    Area wide(QSize(600, 1000));
    wide.area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QCoreApplication::processEvents();
    for (int i = 0; i < 3; ++i) wide.area->fitWidth();
    EXPECT_EQ(wide.content->width(), 600);
}

TEST(ScrollArea, PanningFollowsThePointer) {
    Area a(QSize(2000, 2000));
    QScrollBar* h = a.area->horizontalScrollBar();
    QScrollBar* v = a.area->verticalScrollBar();
    auto reset = [&] {
        h->setValue(100);
        v->setValue(100);
    };
    struct Step {
        const char* what;
        bool tracking, blocked;
        int dh, dv;
    } steps[] = {{"tracking", true, false, -20, 10}, {"off", false, false, 0, 0}, {"blocked", true, true, 0, 0}};
    for (const Step& s : steps) {
        reset();
        a.area->setTracking(s.tracking);
        a.area->setDragBlocked(s.blocked);
        a.mouse(QEvent::MouseButtonPress, QPointF(500, 300));
        EXPECT_EQ(a.area->isPanning(), s.tracking && !s.blocked) << s.what;
        a.mouse(QEvent::MouseMove, QPointF(520, 290));
        EXPECT_EQ(h->value(), 100 + s.dh) << s.what;
        EXPECT_EQ(v->value(), 100 + s.dv) << s.what;
        a.mouse(QEvent::MouseButtonRelease, QPointF(520, 290));
        EXPECT_FALSE(a.area->isPanning()) << s.what;
        a.area->setDragBlocked(false);
    }
    // a move without a press pans nothing; blocking or switching off ends a pan
    reset();
    a.area->setTracking(true);
    a.mouse(QEvent::MouseMove, QPointF(0, 0));
    EXPECT_EQ(h->value(), 100);
    a.mouse(QEvent::MouseButtonPress, QPointF(10, 10));
    a.area->setDragBlocked(true);
    EXPECT_FALSE(a.area->isPanning());
    a.area->setDragBlocked(false);
    a.mouse(QEvent::MouseButtonPress, QPointF(10, 10));
    a.area->setTracking(false);
    EXPECT_FALSE(a.area->isPanning());
}

TEST(ScrollArea, GridKeyNavigationDoesNotScrollTheArea) {
    Area a(QSize(2000, 2000));
    auto* grid = new TGrid(a.content);
    grid->setFocusPolicy(Qt::StrongFocus);
    auto navigating = [grid] { return grid->isKeyNavigating(); };
    grid->setGeometry(0, 0, 100, 100);
    grid->show();
    a.area->activateWindow();
    grid->setFocus();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == grid; }));
    QScrollBar* v = a.area->verticalScrollBar();
    QScrollBar* h = a.area->horizontalScrollBar();
    grid->setKeyNavigating(true);  // as the grid's arrow and page keys mark it
    v->setValue(40);  // the scroll the grid's move causes
    EXPECT_EQ(v->value(), 0);
    EXPECT_FALSE(navigating());
    v->setValue(40);  // the next ordinary scroll
    EXPECT_EQ(v->value(), 40);
    grid->setKeyNavigating(true);
    h->setValue(30);
    EXPECT_EQ(h->value(), 0);
    EXPECT_EQ(v->value(), 40);
}

}  // namespace

