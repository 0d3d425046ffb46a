// The track menu as a widget: clicks re-posted by the kinetic scrolling, drags beyond the
// threshold, coasting that slows tick by tick (on a clock the test moves), wheel and keys, and the
// entry operations of the server's messages.
#include "windowstest.h"

#include "remote/windows/trackmenu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

QStringList entry(const QString& id, const QString& left = QString(), const QString& right = QString()) {
    return {id, QStringLiteral("Opção ") + id, left, right};
}

struct TrackMenu : ::testing::Test {
    TApplication& app = testApp();
    TTrackMenu menu{nullptr};
    QSignalSpy sent{&menu, &TTrackMenu::sendId2Hook};
    qint64 clock = 1000;

    void SetUp() override {
        menu.resize(200, 200);  // five rows of 40
        for (int i = 0; i < 20; ++i) menu.addEntry(entry(QString::number(i)));
        menu.now = [this] { return clock; };
    }
    std::vector<QString> ids() const {
        std::vector<QString> out;
        for (const auto& args : sent) out.push_back(args.at(0).toString());
        return out;
    }
    void press(QPoint p) { mouse(&menu, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton); }
    void move(QPoint p) { mouse(&menu, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
    void release(QPoint p) { mouse(&menu, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }
    void key(int k) { QTest::keyClick(&menu, Qt::Key(k)); }
};

TEST_F(TrackMenu, AClickSendsOnceAfterTheReleaseForTheRowUnderThePress) {
    press({50, 90});  // row 2
    EXPECT_TRUE(sent.isEmpty());
    release({50, 130});
    EXPECT_TRUE(sent.isEmpty());  // the click is re-posted
    QApplication::processEvents();
    EXPECT_EQ(ids(), std::vector<QString>{"2"});
    EXPECT_EQ(menu.selectedRow(), 2);
    QApplication::processEvents();
    EXPECT_EQ(sent.size(), 1);
}

TEST_F(TrackMenu, MovesUpToTheThresholdAreAClickBeyondItADrag) {
    struct Case {
        QPoint to;
        bool click;
    };
    for (const Case& c : std::vector<Case>{{{60, 110}, true}, {{40, 90}, true}, {{50, 111}, false}, {{61, 100}, false}}) {
        sent.clear();
        menu.setScrollOffset({0, 0});
        menu.setOffset({0, 0});
        press({50, 100});
        move(c.to);
        release(c.to);
        QApplication::processEvents();
        EXPECT_EQ(sent.size(), c.click ? 1 : 0) << c.to.x() << "," << c.to.y();
        EXPECT_EQ(menu.state(), Flickable::Idle);
    }
}

TEST_F(TrackMenu, AReleasedDragCoastsAndSlowsTickByTick) {
    press({50, 150});
    move({50, 130});  // beyond the threshold: dragging from here
    EXPECT_EQ(menu.state(), Flickable::Dragging);
    clock += 150;
    move({50, 90});  // 40 up over more than 100 ms: the speed
    EXPECT_EQ(menu.offset(), 40);
    clock += 10;
    release({50, 90});
    EXPECT_EQ(menu.state(), Flickable::Coasting);
    EXPECT_EQ(menu.speed(), QPoint(0, -10));  // a quarter of the speed
    EXPECT_TRUE(menu.tickerActive());
    std::vector<int> offsets;
    while (menu.state() == Flickable::Coasting && offsets.size() < 20) {
        menu.tick();
        offsets.push_back(menu.offset());
    }
    EXPECT_EQ(offsets, (std::vector<int>{49, 57, 64, 70, 75, 79, 82, 84, 85, 85}));
    EXPECT_EQ(menu.state(), Flickable::Idle);
    EXPECT_FALSE(menu.tickerActive());
    QApplication::processEvents();
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(TrackMenu, APressWhileCoastingStopsIt) {
    press({50, 150});
    move({50, 130});
    clock += 150;
    move({50, 90});
    release({50, 90});
    ASSERT_EQ(menu.state(), Flickable::Coasting);
    press({50, 50});
    EXPECT_EQ(menu.state(), Flickable::Stopping);
    EXPECT_FALSE(menu.tickerActive());
    release({50, 50});
    QApplication::processEvents();
    EXPECT_EQ(menu.state(), Flickable::Idle);
    EXPECT_TRUE(sent.isEmpty());
}

TEST(Flickable, DecelerationIsOneStepWithinTheLimit) {
    const std::vector<std::pair<QPoint, QPoint>> cases = {
        {{0, 0}, {0, 0}}, {{1, -1}, {0, 0}}, {{5, -5}, {4, -4}}, {{300, -300}, {63, -63}}, {{64, 0}, {63, 0}}};
    for (const auto& [in, out] : cases) EXPECT_EQ(Flickable::decelerate(in), out) << in.x() << "," << in.y();
}

TEST_F(TrackMenu, AClickBelowTheLastRowSelectsItAndSendsNothing) {
    TTrackMenu small(nullptr);
    QSignalSpy smallSent(&small, &TTrackMenu::sendId2Hook);
    small.resize(200, 200);
    small.addEntry(entry("a"));
    small.addEntry(entry("b"));
    mouse(&small, QEvent::MouseButtonPress, {20, 150}, Qt::LeftButton, Qt::LeftButton);
    mouse(&small, QEvent::MouseButtonRelease, {20, 150}, Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();
    EXPECT_EQ(small.selectedRow(), 1);
    EXPECT_TRUE(smallSent.isEmpty());
}

TEST_F(TrackMenu, WheelAndKeysMoveSelectionAndOffset) {
    QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(&menu, &down);
    EXPECT_EQ(menu.offset(), 40);
    QWheelEvent up(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(&menu, &up);
    QApplication::sendEvent(&menu, &up);  // not above the first row
    EXPECT_EQ(menu.offset(), 0);

    key(Qt::Key_Down);
    EXPECT_EQ(menu.selectedRow(), 1);
    EXPECT_EQ(menu.offset(), 40);
    key(Qt::Key_Up);
    EXPECT_EQ(menu.selectedRow(), 0);
    EXPECT_EQ(menu.offset(), 0);
    key(Qt::Key_End);
    EXPECT_EQ(menu.selectedRow(), 19);
    EXPECT_EQ(menu.offset(), 20 * 40 - 200);
    key(Qt::Key_Return);
    EXPECT_EQ(ids(), std::vector<QString>{"19"});
    key(Qt::Key_Home);
    EXPECT_EQ(menu.selectedRow(), 0);
    EXPECT_EQ(menu.offset(), 0);
}

TEST_F(TrackMenu, EnterWithoutASelectedEntrySendsNothing) {
    // a press on another row leaves no selection until its release
    press({10, 50});
    release({10, 50});
    QApplication::sendPostedEvents(&menu, QEvent::MouseButtonPress);  // only the re-posted press
    EXPECT_EQ(menu.selectedRow(), -1);
    key(Qt::Key_Return);
    EXPECT_TRUE(sent.isEmpty());
    QApplication::processEvents();  // the release chooses the row
    EXPECT_EQ(ids(), std::vector<QString>{"1"});
    menu.reset();
    key(Qt::Key_Return);  // no entries
    EXPECT_EQ(sent.size(), 1);
}

TEST_F(TrackMenu, EntriesAddedInsertedMovedRemovedAndSelected) {
    menu.reset();
    EXPECT_EQ(menu.count(), 0);
    menu.addEntry(entry("a"));
    menu.addEntry(entry("b", "(null)"));
    EXPECT_EQ(menu.textLeft(), 5);  // "(null)" is no picture
    menu.addEntry(entry("c", "nao_ha.png"));
    EXPECT_EQ(menu.textLeft(), 45);  // the first left picture moves the captions by one row
    menu.addEntry(entry("d", "outra.png"));
    EXPECT_EQ(menu.textLeft(), 45);
    menu.addEntry(entry("x") << "1", 1);
    menu.addEntry(entry("y") << "99", 99);
    menu.addEntry(entry("z") << "-3", std::max(1, -3));
    auto order = [&] {
        QStringList out;
        for (int i = 0; i < menu.count(); ++i) out << menu.entry(i).id;
        return out.join(',');
    };
    EXPECT_EQ(order(), "z,x,a,b,c,d,y");
    menu.moveEntry("y", 1);
    menu.moveEntry("a", 8);  // outside: ignored
    menu.moveEntry("?", 1);
    EXPECT_EQ(order(), "y,z,x,a,b,c,d");
    menu.removeEntry("x");
    menu.removeEntry("?");
    EXPECT_EQ(order(), "y,z,a,b,c,d");
    menu.selectEntry("c");
    EXPECT_EQ(menu.selectedRow(), 4);
    EXPECT_EQ(menu.pressedRow(), 4);
    EXPECT_EQ(menu.offset(), 160);
    menu.reset();
    EXPECT_EQ(menu.textLeft(), 5);
    EXPECT_EQ(menu.offset(), 0);
    EXPECT_EQ(menu.selectedRow(), 0);
}

TEST_F(TrackMenu, ColoursFontAndRowHeightDrawTheRows) {
    menu.setColors({"#000080", "#ff0000", "#ff0000", "#00ff00", "white"});
    EXPECT_EQ(menu.color(0), QColor(0, 0, 128));
    EXPECT_EQ(menu.color(4), QColor(255, 255, 255));
    menu.setMenuFont({"DejaVu Sans", "14", "1", "0", "1"});
    EXPECT_EQ(menu.font().pointSize(), 14);
    EXPECT_TRUE(menu.font().bold());
    EXPECT_FALSE(menu.font().italic());
    EXPECT_TRUE(menu.font().underline());
    menu.setRowHeight(50);
    menu.selectEntry("1");  // row 1 at the top
    const QImage shot = menu.grab().toImage();
    EXPECT_EQ(shot.pixelColor(150, 25), QColor(255, 0, 0));   // the selected row's gradient
    EXPECT_EQ(shot.pixelColor(150, 75), QColor(0, 0, 128));   // the background
    EXPECT_EQ(shot.pixelColor(150, 50), QColor(0, 255, 0));   // the separator above the next row
}

}  // namespace
