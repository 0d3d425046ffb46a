// The work-time control on the offscreen platform: resolution, masks, counts and slot texts; the
// strips' layout; marking by dragging and by keys; tool tips and the focus outline.
#include "remote/controls/worktime.h"
#include "windowstest.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

struct WorkTime : ::testing::Test {
    std::unique_ptr<QWidget> window;
    ZrWorkTime* w = nullptr;
    void SetUp() override {
        testApp();
        window = std::make_unique<QWidget>();
        window->resize(460, 200);
        w = new ZrWorkTime(window.get());
        w->setGeometry(0, 0, 440, 180);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // The centre of a slot in its strip.
    QPoint centre(int i) const { return w->slot(i).rect.center(); }
    TWorktimeFrame* stripOf(int i) const { return w->strip(i / w->slotsPerStrip()); }
    bool focus() {
        window->activateWindow();
        w->setFocus(Qt::TabFocusReason);
        return waitFor([&] { return w->hasFocus(); });
    }
};

TEST_F(WorkTime, ResolutionMaskCountsAndSlotTexts) {
    EXPECT_EQ(w->resolution(), 4);
    EXPECT_EQ(w->slotCount(), 96);
    const struct {
        int resolution;
        int expected;
    } resolutions[] = {{7, 4}, {0, 4}, {-3, 4}, {61, 4}, {120, 4}, {60, 60}, {1, 1}, {12, 12}, {4, 4}};
    for (const auto& r : resolutions) {
        w->setResolution(r.resolution);
        EXPECT_EQ(w->resolution(), r.expected) << r.resolution;
        EXPECT_EQ(w->slotCount(), 24 * r.expected) << r.resolution;
        EXPECT_EQ(w->minutesPerSlot(), 60 / r.expected);
    }
    // a valid resolution equal to the current one keeps the marks; another one drops them
    w->setMask("XX");
    w->setResolution(4);
    EXPECT_EQ(w->markedCount(), 2);
    w->setResolution(2);
    w->setResolution(4);
    EXPECT_EQ(w->markedCount(), 0);

    const struct {
        QByteArray mask;
        int blocks, marked;
        QByteArray head;  // the first characters of the mask read back
    } masks[] = {
        {"XX  X", 2, 3, "XX  X "},
        {"", 2, 3, "XX  X "},          // nothing: every slot keeps its flag
        {"  ", 1, 1, "    X "},        // shorter than the slots: the rest keep theirs
        {"a-.*", 1, 5, "a-.*X "},      // any character but a blank marks (read back as X)
        {QByteArray(100, 'X'), 1, 96, "XXXXXX"},  // longer than the slots: the rest ignored
        {QByteArray(96, ' '), 0, 0, "      "},
        {"X X X X", 4, 4, "X X X "},
    };
    for (const auto& m : masks) {
        w->setMask(m.mask);
        EXPECT_EQ(w->blockCount(), m.blocks) << m.mask.constData();
        EXPECT_EQ(w->markedCount(), m.marked) << m.mask.constData();
        const QByteArray back = w->mask();
        EXPECT_EQ(back.size(), 96);
        EXPECT_EQ(back.left(6), QByteArray(m.head).replace("a-.*", "XXXX")) << m.mask.constData();
    }
    // marked slots at both ends are two blocks
    w->setMask(QByteArray("X") + QByteArray(94, ' ') + "X");
    EXPECT_EQ(w->blockCount(), 2);

    const struct {
        int resolution, index;
        const char* text;
    } texts[] = {{4, 0, "00:00 - 00:15"}, {4, 95, "23:45 - 24:00"}, {4, 96, ""},       {4, -1, ""},
                 {4, 37, "09:15 - 09:30"}, {60, 1439, "23:59 - 24:00"}, {60, 1440, ""}, {1, 13, "13:00 - 14:00"},
                 {12, 1, "00:05 - 00:10"}};
    for (const auto& t : texts) {
        w->setResolution(t.resolution);
        EXPECT_EQ(w->slotText(t.index), QString::fromLatin1(t.text)) << t.resolution << " " << t.index;
    }
}

TEST_F(WorkTime, StripsLayTheirSlotsOutAndANarrowOneShowsWhy) {
    for (int k = 0; k < 4; ++k) {
        TWorktimeFrame* s = w->strip(k);
        const QRect c = s->contentsRect();
        const int room = c.width() - 20;
        EXPECT_EQ(s->band().width(), room - room % 24) << k;
        EXPECT_EQ(s->slotWidth(), s->band().width() / 24);
        EXPECT_EQ(s->band().height(), 15);
        EXPECT_EQ(s->band().top(), c.top() + c.height() - 16);
        EXPECT_LE(std::abs((s->band().left() - c.left()) - (c.right() - s->band().right())), 1);  // centred
        const int first = 24 * k;
        EXPECT_EQ(w->slot(first).rect, QRect(s->band().left(), s->band().top() + 1, s->slotWidth(), 14));
        EXPECT_EQ(w->slot(first + 23).rect.right(), s->band().right());
        if (k > 0) EXPECT_GT(s->y(), w->strip(k - 1)->y());  // stacked top to bottom
    }
    // a resolution change on the shown control lays the new slots out at once
    w->setResolution(12);
    EXPECT_EQ(w->strip(0)->slotWidth(), w->strip(0)->band().width() / 72);
    EXPECT_FALSE(w->slot(287).rect.isEmpty());

    // too narrow: no band, the text instead, marking by keys and masks still works
    w->setResolution(60);
    w->resize(200, 180);
    QApplication::processEvents();
    EXPECT_EQ(w->strip(0)->slotWidth(), 0);
    EXPECT_TRUE(w->slot(0).rect.isEmpty());
    const QImage narrow = w->strip(0)->grab().toImage();
    int dark = 0;
    for (int y = 0; y < narrow.height(); ++y)
        for (int x = 0; x < narrow.width(); ++x) dark += narrow.pixelColor(x, y).lightness() < 128;
    EXPECT_GT(dark, 50);  // the text is written
    ASSERT_TRUE(focus());
    QSignalSpy clicks(w, &TCustomWorktime::clicked);
    QTest::keyClick(w, Qt::Key_X);
    EXPECT_TRUE(w->isMarked(0));
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toUInt(), 1u);
    w->setMask(" XX");
    EXPECT_EQ(w->markedCount(), 2);
}

TEST_F(WorkTime, DraggingTogglesTheSlotsBetweenPressAndRelease) {
    QSignalSpy clicks(w, &TCustomWorktime::clicked);
    w->setMask(QByteArray(7, ' ') + "X");  // slot 7 marked: a drag over it unmarks it
    const struct {
        int from, to;
        int marked;
    } drags[] = {{10, 5, 5}, {5, 10, 1}, {3, 3, 2}, {20, 30, 13}};
    for (const auto& d : drags) {
        QTest::mousePress(stripOf(d.from), Qt::LeftButton, {}, centre(d.from));
        const QPoint release = stripOf(d.from)->mapFromGlobal(stripOf(d.to)->mapToGlobal(centre(d.to)));
        QTest::mouseRelease(stripOf(d.from), Qt::LeftButton, {}, release);
        EXPECT_EQ(w->markedCount(), d.marked) << d.from << "-" << d.to;
        EXPECT_EQ(w->cursorSlot(), d.to);
        EXPECT_EQ(clicks.last().at(0).toUInt(), uint(d.marked));
    }
    EXPECT_EQ(clicks.count(), 4);
    EXPECT_EQ(w->mask().left(8), QByteArray("   X   X"));  // after 10-5, 5-10 and 3-3
    // a press outside the slots starts nothing: its release toggles nothing
    QTest::mousePress(w->strip(0), Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseRelease(w->strip(0), Qt::LeftButton, {}, centre(2));
    EXPECT_EQ(clicks.count(), 4);
    // other buttons report a right click with the screen position
    QSignalSpy right(w, &TCustomWorktime::rclicked);
    QTest::mousePress(w->strip(1), Qt::RightButton, {}, centre(30));
    ASSERT_EQ(right.count(), 1);
    EXPECT_EQ(QPoint(right.at(0).at(0).toInt(), right.at(0).at(1).toInt()), w->strip(1)->mapToGlobal(centre(30)));
    // disabled: a drag toggles nothing
    w->setEnabled(false);
    const int before = w->markedCount();
    QMouseEvent press(QEvent::MouseButtonPress, centre(40), w->strip(1)->mapToGlobal(centre(40)), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, centre(41), w->strip(1)->mapToGlobal(centre(41)), Qt::LeftButton, {}, {});
    QCoreApplication::sendEvent(w->strip(1), &press);
    QCoreApplication::sendEvent(w->strip(1), &release);
    EXPECT_EQ(w->markedCount(), before);
    EXPECT_EQ(clicks.count(), 4);
}

TEST_F(WorkTime, KeysMoveAndMark) {
    ASSERT_TRUE(focus());
    QSignalSpy clicks(w, &TCustomWorktime::clicked);
    const struct {
        int start;
        Qt::Key key;
        int cursor;
        int marked;  // -1: the key marks nothing and reports nothing
    } keys[] = {
        {0, Qt::Key_Right, 1, -1},   {95, Qt::Key_Right, 0, -1}, {0, Qt::Key_Left, 95, -1},   {5, Qt::Key_Left, 4, -1},
        {30, Qt::Key_Up, 6, -1},     {20, Qt::Key_Up, 20, -1},   {30, Qt::Key_Down, 54, -1},  {80, Qt::Key_Down, 80, -1},
        {40, Qt::Key_Home, 0, -1},   {40, Qt::Key_End, 95, -1},  {95, Qt::Key_A, 0, 1},       {10, Qt::Key_5, 11, 1},
        {11, Qt::Key_Shift, 11, -1}, {11, Qt::Key_Control, 11, -1}, {11, Qt::Key_Alt, 11, -1}, {11, Qt::Key_Escape, 11, -1},
        {11, Qt::Key_F5, 11, -1},    {95, Qt::Key_Return, 0, 0}, {10, Qt::Key_Enter, 11, 0},  {10, Qt::Key_Space, 11, 0},
    };
    for (const auto& k : keys) {
        w->setMask(QByteArray(96, ' ') .replace(10, 1, "X").replace(95, 1, "X"));
        w->setCursorSlot(k.start);
        const int before = clicks.count();
        const int slot = k.start;
        const bool wasMarked = w->isMarked(slot);
        QTest::keyClick(w, k.key);
        EXPECT_EQ(w->cursorSlot(), k.cursor) << k.key;
        if (k.marked < 0) {
            EXPECT_EQ(clicks.count(), before) << k.key;
            EXPECT_EQ(w->isMarked(slot), wasMarked) << k.key;
        } else {
            ASSERT_EQ(clicks.count(), before + 1) << k.key;
            EXPECT_EQ(w->isMarked(slot), k.marked == 1) << k.key;
            EXPECT_EQ(clicks.last().at(0).toUInt(), uint(w->markedCount()));
        }
    }
}

TEST_F(WorkTime, ToolTipsAndTheFocusOutline) {
    auto tip = [&](int strip, const QPoint& pos) {
        QHelpEvent e(QEvent::ToolTip, pos, w->strip(strip)->mapToGlobal(pos));
        QCoreApplication::sendEvent(w->strip(strip), &e);
        if (!waitFor([] { return QToolTip::isVisible() && !QToolTip::text().isEmpty(); }, 300)) return QString();
        return QToolTip::text();
    };
    EXPECT_EQ(tip(1, centre(30)), QStringLiteral("07:30 - 07:45"));
    EXPECT_EQ(tip(3, centre(95)), QStringLiteral("23:45 - 24:00"));
    {
        QHelpEvent e(QEvent::ToolTip, QPoint(1, 1), w->strip(0)->mapToGlobal(QPoint(1, 1)));
        QCoreApplication::sendEvent(w->strip(0), &e);
        EXPECT_TRUE(waitFor([] { return !QToolTip::isVisible(); }));  // off the slots: the tip goes
    }

    auto reds = [&] {
        const QImage img = w->strip(0)->grab().toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y) == QColor(Qt::red);
        return n;
    };
    w->setMask("X");
    w->clearFocus();  // the only control of the window got the focus when it was shown
    ASSERT_TRUE(waitFor([&] { return !w->hasFocus(); }));
    EXPECT_EQ(reds(), 0);
    QSignalSpy focusReports(w, &ZrWorkTime::onFocusChanged);
    ASSERT_TRUE(focus());
    EXPECT_GT(reds(), 4);
    ASSERT_GE(focusReports.count(), 1);
    EXPECT_TRUE(focusReports.last().at(0).toBool());
    w->clearFocus();
    EXPECT_TRUE(waitFor([&] { return !w->hasFocus(); }));
    EXPECT_EQ(reds(), 0);
    EXPECT_FALSE(focusReports.last().at(0).toBool());
    // the strips pass the focus to the control
    EXPECT_EQ(w->strip(2)->focusProxy(), w);
    EXPECT_EQ(w->focusPolicy(), Qt::StrongFocus);
}

}  // namespace
