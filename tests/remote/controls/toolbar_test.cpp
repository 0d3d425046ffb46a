// The timer and the tool bar on hooks in hand: the timer's interval floor and restarts, its reports
// only while the server asks for them and only live outside the current window, the timer gone with
// its hook; the bar's image cut and kept, its size rules, the dialog's top band, the black-brush
// repaint, right presses, and the placing of the controls made in it.
#include "statustest.h"

#include "remote/controls/toolbar.h"
#include "remote/messages/all_messages.h"
#include "remote/windows/buttonhook.h"
#include "remote/windows/tcheckbox.h"
#include "remote/windows/tbtnbmp.h"
#include "remote/windows/tdialog.h"
#include "remote/windows/workspace.h"

#include <QChildEvent>
#include <QLayout>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace controls_toolbar_test {

namespace {

// Each message executed on the hook (the hook's own id).
void interval(TObjectHook* h, int ms) {
    MESSAGE_ZR_SETINTERVAL m(h->objectId());
    m.interval = ms;
    h->ExecMessage(&m);
}
void enabled(TObjectHook* h, bool on) {
    MESSAGE_ZR_SETENABLED m(h->objectId());
    m.enabled = on;
    h->ExecMessage(&m);
}
void hasAction(TObjectHook* h, bool on) {
    MESSAGE_ZR_HASSRVACTION m(h->objectId());
    m.wantsAction = on;
    h->ExecMessage(&m);
}
void live(TObjectHook* h, bool on) {
    MESSAGE_ZR_TM_SETLIVE m(h->objectId());
    m.live = on;
    h->ExecMessage(&m);
}
void buttonSize(TObjectHook* h, int height, int width) {
    MESSAGE_ZR_SETTOOLBARBUTTONSIZE m(h->objectId());
    m.buttonWidth = height;  // the first field on the wire is the height
    m.buttonHeight = width;
    h->ExecMessage(&m);
}

struct TimerHost : HookHost {
    TToolbarHook* bar = make<TToolbarHook>(2);
    TTimerHook* hook = new TTimerHook(3, bar, session.get());
};

TEST(TimerHook, IntervalFloorAndRestartRules) {
    TimerHost h;
    TTimer* t = h.hook->timer();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->parent(), h.bar->bar());
    EXPECT_FALSE(t->isActive());
    EXPECT_EQ(t->storedInterval(), 1000);
    struct Step {
        const char* what;
        std::function<void()> send;
        bool active;
        int stored;
        int running;  // the running timer's interval (-1: not checked)
    } steps[] = {
        {"200 on a stopped timer: raised, stored only", [&] { interval(h.hook, 200); }, false, 1000, -1},
        {"enabled: started with the stored value", [&] { enabled(h.hook, true); }, true, 1000, 1000},
        {"5000 on a running timer: restarted with it", [&] { interval(h.hook, 5000); }, true, 5000, 5000},
        {"999 raised to the floor", [&] { interval(h.hook, 999); }, true, 1000, 1000},
        {"disabled: stopped", [&] { enabled(h.hook, false); }, false, 1000, -1},
        {"3000 while stopped: stored only", [&] { interval(h.hook, 3000); }, false, 3000, -1},
        {"enabled again", [&] { enabled(h.hook, true); }, true, 3000, 3000},
    };
    for (const Step& s : steps) {
        s.send();
        EXPECT_EQ(t->isActive(), s.active) << s.what;
        EXPECT_EQ(t->storedInterval(), s.stored) << s.what;
        if (s.running >= 0) EXPECT_EQ(t->interval(), s.running) << s.what;
    }
}

TEST(TimerHook, WithoutParentWidgetNoTimerButLiveIsKept) {
    HookHost h;
    auto* hook = new TTimerHook(4, nullptr, h.session.get());
    EXPECT_EQ(hook->timer(), nullptr);
    enabled(hook, true);
    interval(hook, 5000);
    hasAction(hook, true);
    live(hook, true);
    EXPECT_TRUE(hook->isLive());
    hook->onTimeOut();  // a live timer without widget still reaches nobody here: no crash
}

TEST(TimerHook, TicksReportOnlyWhileAskedAndOutsideTheCurrentWindowOnlyLive) {
    TimerHost h;
    TTimer* t = h.hook->timer();
    t->setStoredInterval(5);
    enabled(h.hook, true);
    // no ZR_HASSRVACTION yet: running, not connected
    t->start(5);
    live(h.hook, true);
    waitFor([] { return false; }, 40);
    EXPECT_FALSE(h.hook->isPending());
    // asked for, but not live and no current window: dropped
    live(h.hook, false);
    hasAction(h.hook, true);
    hasAction(h.hook, true);  // twice: still one connection
    waitFor([] { return false; }, 40);
    EXPECT_FALSE(h.hook->isPending());
    // live: reported (the message has no connection to go out on; the mark is set)
    live(h.hook, true);
    EXPECT_TRUE(waitFor([&] { return h.hook->isPending(); }, 1000));
}

TEST(TimerHook, OffStopsReportsWhileTheTimerRuns) {
    TimerHost h;
    TTimer* t = h.hook->timer();
    live(h.hook, true);
    hasAction(h.hook, true);
    hasAction(h.hook, false);
    t->setStoredInterval(5);
    enabled(h.hook, true);
    t->start(5);
    waitFor([] { return false; }, 40);
    EXPECT_TRUE(t->isActive());
    EXPECT_FALSE(h.hook->isPending());
}

TEST(TimerHook, FreedHookTakesItsTimerAlong) {
    TimerHost h;
    QPointer<TTimer> t = h.hook->timer();
    enabled(h.hook, true);
    delete h.hook;
    EXPECT_TRUE(t.isNull());
    EXPECT_TRUE(h.bar->bar()->findChildren<QTimer*>().isEmpty());
}

// ---- bar ----

struct BarHost : HookHost {
    BarHost() {
        storeImage(QStringLiteral("barra30"), 300, 30, Qt::darkCyan);
        storeImage(QStringLiteral("barra24"), 280, 24, Qt::darkBlue);
        storeImage(QStringLiteral("outra"), 100, 50, Qt::red);
    }
};

TEST(ToolBar, ImageSizesTheBarAndIsKeptOnceSet) {
    BarHost h;
    TBar bar(&h.window);
    bar.setBackgroundImage(QStringLiteral("nenhuma"));  // unknown: nothing
    EXPECT_TRUE(bar.backgroundImage().isNull());
    bar.setBackgroundImage(QStringLiteral("barra30"));
    EXPECT_EQ(bar.size(), QSize(300, 30));
    EXPECT_TRUE(bar.autoFillBackground());
    EXPECT_EQ(bar.palette().brush(QPalette::Inactive, bar.backgroundRole()).texture().cacheKey(),
              bar.backgroundImage().cacheKey());
    const qint64 key = bar.backgroundImage().cacheKey();
    bar.setBackgroundImage(QStringLiteral("outra"));
    EXPECT_EQ(bar.backgroundImage().cacheKey(), key);
    EXPECT_EQ(bar.size(), QSize(300, 30));
}

TEST(ToolBar, NoAutoAdjustCutsTheImageToTheButtonHeight) {
    BarHost h;
    struct Case {
        const char* what;
        bool noAutoAdjust;
        int buttonHeight, buttonWidth;
        QSize bar, image, child;
    } cases[] = {
        {"auto adjust: whole image, square children", false, 22, 30, {300, 30}, {300, 30}, {30, 30}},
        {"no auto adjust: cut to the button height", true, 22, 30, {300, 22}, {300, 22}, {30, 22}},
        {"button height above the image: whole image", true, 40, 30, {300, 40}, {300, 30}, {30, 40}},
        {"no button size yet: the image's height, square children", true, -1, -1, {300, 30}, {300, 30}, {30, 30}},
        {"zero size counts as unset", true, 0, 0, {300, 30}, {300, 30}, {30, 30}},
    };
    for (const Case& c : cases) {
        TBar bar(&h.window);
        if (c.noAutoAdjust) bar.setNoAutoAdjust();
        bar.setButtonSize(c.buttonWidth, c.buttonHeight);
        bar.setBackgroundImage(QStringLiteral("barra30"));
        EXPECT_EQ(bar.size(), c.bar) << c.what;
        EXPECT_EQ(bar.backgroundImage().size(), c.image) << c.what;
        EXPECT_EQ(bar.childSize(), c.child) << c.what;
    }
}

TEST(ToolBar, FlatThemeOutsideADialogMeansNoAutoAdjust) {
    BarHost h;
    setApplicationTheme(QStringLiteral("FLAT"));
    TBar outside(&h.window);
    outside.setButtonSize(26, 20);
    outside.setBackgroundImage(QStringLiteral("barra30"));
    TDialog dialog(&h.window, Qt::Dialog);
    TBar inside(&dialog);
    inside.setBackgroundImage(QStringLiteral("barra30"));
    setApplicationTheme(QStringLiteral("WINDOWS"));
    EXPECT_TRUE(outside.noAutoAdjust());
    EXPECT_EQ(outside.size(), QSize(300, 20));
    EXPECT_EQ(outside.childSize(), QSize(26, 20));
    EXPECT_FALSE(inside.noAutoAdjust());
}

TEST(ToolBar, DialogTopBandFollowsTheBarHeight) {
    BarHost h;
    struct Case {
        const char* image;
        bool noAutoAdjust;
        int topOffset;
    } cases[] = {{"barra30", false, 6}, {"barra24", false, 0}, {"barra30", true, 0}, {"nenhuma", false, 0}};
    for (const Case& c : cases) {
        TDialog dialog(&h.window, Qt::Dialog);
        TBar bar(&dialog);
        bar.resize(200, 24);
        if (c.noAutoAdjust) bar.setNoAutoAdjust();
        bar.setBackgroundImage(QString::fromLatin1(c.image));
        EXPECT_EQ(dialog.topOffset(), c.topOffset) << c.image << " " << c.noAutoAdjust;
    }
}

TEST(ToolBar, MaximizedDialogsWorkspaceTakesTheBarUntilItGoes) {
    BarHost h;
    auto* workspace = new TWorkspace(&h.window);
    workspace->resize(400, 300);
    h.window.show();
    auto* dialog = new TDialog(workspace, Qt::Dialog);
    ASSERT_EQ(dialog->workspace(), workspace);
    dialog->setDialogMaximized(true);
    auto* bar = new TBar(dialog);
    bar->setBackgroundImage(QStringLiteral("barra30"));
    EXPECT_EQ(workspace->toolbar(), bar);
    EXPECT_EQ(bar->workspace(), workspace);
    // a second bar finds the place taken
    auto* second = new TBar(dialog);
    second->setBackgroundImage(QStringLiteral("barra30"));
    EXPECT_EQ(workspace->toolbar(), bar);
    delete bar;
    EXPECT_EQ(workspace->toolbar(), nullptr);
    delete second;  // it never held the place: nothing to give back
    EXPECT_EQ(workspace->toolbar(), nullptr);
    // a dialog not to be shown maximized keeps its bar to itself
    auto* plain = new TDialog(workspace, Qt::Dialog);
    plain->setDialogMaximized(false);
    TBar own(plain);
    own.setBackgroundImage(QStringLiteral("barra30"));
    EXPECT_EQ(workspace->toolbar(), nullptr);
    EXPECT_EQ(own.workspace(), nullptr);
}

TEST(ToolBar, BlackWindowBrushGetsTheImageBackOnPaint) {
    BarHost h;
    TBar bar(&h.window);
    bar.setBackgroundImage(QStringLiteral("barra30"));
    QPalette p = bar.palette();
    p.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::black));
    bar.setPalette(p);
    (void)bar.grab();
    EXPECT_EQ(bar.palette().brush(QPalette::Window).texture().cacheKey(), bar.backgroundImage().cacheKey());
    // another colour is left alone
    p.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::yellow));
    bar.setPalette(p);
    (void)bar.grab();
    EXPECT_EQ(bar.palette().brush(QPalette::Window).color(), QColor(Qt::yellow));
    EXPECT_TRUE(bar.palette().brush(QPalette::Window).texture().isNull());
}

TEST(ToolBar, RightPressesAreReportedWithTheirPosition) {
    BarHost h;
    TBar bar(&h.window);
    bar.resize(100, 30);
    QSignalSpy spy(&bar, &TBar::rclicked);
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(5, 6));
    QTest::mousePress(&bar, Qt::RightButton, {}, QPoint(12, 7));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 12);
    EXPECT_EQ(spy.at(0).at(1).toInt(), 7);
}

TEST(ToolBarHook, ChildrenArePlacedAlignedAndMarked) {
    BarHost h;
    auto* toolbar = h.make<TToolbarHook>(2);
    EXPECT_FALSE(toolbar->takesFocus());
    toolbar->setBitmap(QStringLiteral("barra30"));
    ASSERT_EQ(toolbar->bar()->height(), 30);
    // a check box (no TButton): a square as high as the bar, docked by the button alignment (the
    // dock then fits its height to the bar's layout)
    auto* picture = new TCheckBoxHook(10, nullptr, h.session.get());
    picture->setParentWindow(2);
    EXPECT_EQ(picture->widget()->width(), 30);
    EXPECT_EQ(picture->alignMode(), 3);
    EXPECT_TRUE(picture->isToolbarItem());
    EXPECT_GE(toolbar->alignLayout()->indexOf(picture->widget()), 0);
    // a button in the corner: its own size, docked
    auto* corner = new TButtonHook(11, nullptr, h.session.get());
    corner->setParentWindow(2);
    EXPECT_EQ(corner->alignMode(), 3);
    EXPECT_TRUE(corner->isToolbarItem());
    // a button away from the corner keeps its place and gets no alignment
    MESSAGE_ZR_TBARSETBUTTONALIGN align(2);
    align.align = 4;
    toolbar->ExecMessage(&align);
    auto* away = new TButtonHook(12, nullptr, h.session.get());
    away->setParentWindow(2);
    ASSERT_NE(away->widget(), nullptr);
    away->setAlign(0);
    away->widget()->setGeometry(10, 2, 40, 20);
    QChildEvent again(QEvent::ChildAdded, away);
    QCoreApplication::sendEvent(toolbar, &again);
    EXPECT_EQ(away->widget()->geometry(), QRect(10, 2, 40, 20));
    EXPECT_EQ(away->alignMode(), 0);
    EXPECT_TRUE(away->isToolbarItem());
    // the alignment set by the server reaches the children added afterwards
    auto* later = new TCheckBoxHook(13, nullptr, h.session.get());
    later->setParentWindow(2);
    EXPECT_EQ(later->alignMode(), 4);
}

// Buttons placed in a shown bar are laid out once the server pauses placing them (or before the
// next message to the bar), not at each one: then they stand docked side by side.
TEST(ToolBarHook, ButtonsPlacedInAShownBarAreLaidOutOnceThePlacingPauses) {
    BarHost h;
    auto* toolbar = h.make<TToolbarHook>(2);
    toolbar->setBitmap(QStringLiteral("barra30"));
    h.window.show();
    ASSERT_TRUE(waitFor([&] { return toolbar->bar()->isVisible(); }, 5000));
    std::vector<TCheckBoxHook*> boxes;
    for (uint16_t id = 20; id < 23; ++id) {
        boxes.push_back(new TCheckBoxHook(id, nullptr, h.session.get()));
        boxes.back()->setParentWindow(2);
        boxes.back()->show();
    }
    EXPECT_TRUE(toolbar->bar()->holdingLayout());
    EXPECT_FALSE(toolbar->alignLayout()->isEnabled());
    EXPECT_FALSE(toolbar->bar()->updatesEnabled());
    ASSERT_TRUE(waitFor([&] { return !toolbar->bar()->holdingLayout(); }, 5000));
    EXPECT_TRUE(toolbar->alignLayout()->isEnabled());
    EXPECT_TRUE(toolbar->bar()->updatesEnabled());
    for (size_t i = 1; i < boxes.size(); ++i)
        EXPECT_EQ(boxes[i]->widget()->x(), boxes[i - 1]->widget()->geometry().right() + 1) << "docked side by side";
    // another message to the bar first lays out what was placed before it
    auto* last = new TCheckBoxHook(23, nullptr, h.session.get());
    last->setParentWindow(2);
    last->show();
    EXPECT_TRUE(toolbar->bar()->holdingLayout());
    MESSAGE_ZR_TBARSETBUTTONALIGN align(2);
    align.align = 3;
    toolbar->ExecMessage(&align);
    EXPECT_FALSE(toolbar->bar()->holdingLayout());
    EXPECT_EQ(last->widget()->x(), boxes.back()->widget()->geometry().right() + 1);
}

TEST(ToolBar, ImageButtonsOnTheRealBarTakeTheToolbarLook) {
    BarHost h;
    setApplicationTheme(QStringLiteral("FLAT"));
    TBar bar(&h.window);
    TBtnBmp onBar(&bar);
    TBtnBmp elsewhere(&h.window);
    EXPECT_TRUE(onBar.paintsToolbarLook());
    EXPECT_FALSE(elsewhere.paintsToolbarLook());
    setApplicationTheme(QStringLiteral("WINDOWS"));
}

TEST(ToolBarHook, ButtonSizeFieldsAreHeightThenWidth) {
    BarHost h;
    auto* toolbar = h.make<TToolbarHook>(2);
    buttonSize(toolbar, 22, 33);
    MESSAGE_ZR_SETTOOLBARNOAUTOAJUST noAdjust(2);
    toolbar->ExecMessage(&noAdjust);
    EXPECT_EQ(toolbar->bar()->buttonHeight(), 22);
    EXPECT_EQ(toolbar->bar()->buttonWidth(), 33);
    EXPECT_TRUE(toolbar->bar()->noAutoAdjust());
    // nothing changes on screen until the image or a child comes
    EXPECT_TRUE(toolbar->bar()->backgroundImage().isNull());
    auto* picture = new TCheckBoxHook(10, nullptr, h.session.get());
    picture->setParentWindow(2);
    EXPECT_EQ(picture->widget()->size(), QSize(33, 22));
}

}  // namespace

}  // namespace controls_toolbar_test
