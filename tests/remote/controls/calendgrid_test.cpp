// The scheduling grid on the offscreen platform: its start state, the resolution and zoom
// arithmetic, the headings, intervals, the cell cursor by keys and mouse, focus reports, painting
// (checked on grabs), tool tips and the scroll bars.
#include "remote/controls/calendgrid.h"
#include "windowstest.h"

#include <QHelpEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct CalendGrid : ::testing::Test {
    std::unique_ptr<QWidget> window;
    ZrCalendGrid* g = nullptr;
    TZRCalendGridRightFrame* rf = nullptr;
    void SetUp() override {
        testApp();
        window = std::make_unique<QWidget>();
        window->resize(640, 320);
        g = new ZrCalendGrid(window.get());
        g->setGeometry(0, 0, 620, 300);
        rf = g->rightFrame();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    bool focus() {
        window->activateWindow();
        g->setFocus(Qt::TabFocusReason);
        return waitFor([&] { return rf->hasFocus(); });
    }
    QImage grabRight() { return rf->grab().toImage(); }
    // Rows 0 to rows-1, each with one interval [row, row + length).
    void fill(uint32_t rows, uint32_t length) {
        for (uint32_t r = 0; r < rows; ++r) g->addInterval({}, r, r, r + length, Qt::blue, {});
    }
};

TEST_F(CalendGrid, StartState) {
    EXPECT_EQ(g->leftFrame()->heading(), QStringLiteral("Intervalo de 15 minutos"));
    EXPECT_EQ(rf->resolution(), 4);
    EXPECT_EQ(rf->zoom(), 3);
    EXPECT_EQ(rf->baseWidth(), 12);
    EXPECT_EQ(rf->unitWidth(), 12);
    EXPECT_EQ(rf->columnWidth(), 3);
    EXPECT_EQ(rf->timeUnit(), 0);
    EXPECT_EQ(rf->startDate(), QDate::currentDate());
    EXPECT_EQ(rf->emptyColour(), QColor(Qt::white));
    EXPECT_FALSE(g->verticalBar()->isVisible());
    EXPECT_EQ(g->scaleText(), QStringLiteral("1 Intervalo = 3 Pixels"));
    EXPECT_EQ(g->intervals().rowCount, 0u);
    EXPECT_EQ(rf->cursor().row, 0u);
    EXPECT_EQ(rf->cursor().col, 0u);
    EXPECT_EQ(g->focusProxy(), rf);
    EXPECT_EQ(g->frameStyle(), QFrame::WinPanel | QFrame::Sunken);
    EXPECT_EQ(g->splitter()->handleWidth(), 2);
}

TEST_F(CalendGrid, ResolutionAndZoomTable) {
    const struct {
        int resolution, accepted, k, d, base, zoom, unit, step, column;
        const char* scale;
    } cases[] = {
        {4, 4, 3, 1, 12, 3, 12, 2, 3, "1 Intervalo = 3 Pixels"},
        {4, 4, 3, 1, 12, 1, 4, 4, 1, "1 Intervalo = 3 Pixels"},
        {4, 4, 3, 1, 12, 8, 32, 1, 8, "1 Intervalo = 3 Pixels"},
        {7, 4, 3, 1, 12, 3, 12, 2, 3, "1 Intervalo = 3 Pixels"},  // not allowed: 4
        {0, 4, 3, 1, 12, 3, 12, 2, 3, "1 Intervalo = 3 Pixels"},
        {1, 1, 6, 1, 6, 1, 2, 8, 2, "1 Intervalo = 6 Pixels"},    // -2 becomes 2
        {1, 1, 6, 1, 6, 3, 6, 4, 6, "1 Intervalo = 6 Pixels"},
        {2, 2, 6, 1, 12, 5, 20, 1, 10, "1 Intervalo = 6 Pixels"},
        {3, 3, 4, 1, 12, 4, 16, 2, 5, "1 Intervalo = 4 Pixels"},
        {5, 5, 2, 1, 10, 1, 2, 8, 1, "1 Intervalo = 2 Pixels"},    // width 0: 1 pixel
        {6, 6, 2, 1, 12, 2, 8, 2, 1, "1 Intervalo = 2 Pixels"},
        {10, 10, 2, 1, 20, 3, 20, 1, 2, "1 Intervalo = 2 Pixels"},
        {12, 12, 1, 1, 12, 1, 4, 4, 1, "1 Pixel = 1 Intervalo"},
        {15, 15, 1, 1, 15, 3, 14, 2, 1, "1 Pixel = 1 Intervalo"},  // odd below level 5: down
        {15, 15, 1, 1, 15, 4, 18, 1, 1, "1 Pixel = 1 Intervalo"},
        {15, 15, 1, 1, 15, 5, 24, 1, 1, "1 Pixel = 1 Intervalo"},  // odd from level 5: up
        {20, 20, 1, 1, 20, 2, 16, 2, 1, "1 Pixel = 1 Intervalo"},
        {30, 30, 1, 2, 15, 1, 6, 4, 1, "1 Pixel = 2 Intervalos"},
        {30, 30, 1, 2, 15, 7, 32, 1, 1, "1 Pixel = 2 Intervalos"},
        {60, 60, 1, 1, 60, 8, 80, 1, 1, "1 Pixel = 1 Intervalo"},
    };
    for (const auto& c : cases) {
        g->setResolution(c.resolution);
        g->setZoom(c.zoom);
        EXPECT_EQ(rf->resolution(), c.accepted) << c.resolution;
        EXPECT_EQ(rf->scale().k, c.k) << c.resolution;
        EXPECT_EQ(rf->scale().d, c.d) << c.resolution;
        EXPECT_EQ(rf->baseWidth(), c.base) << c.resolution;
        EXPECT_EQ(rf->zoom(), c.zoom);
        EXPECT_EQ(rf->unitWidth(), c.unit) << c.resolution << " at " << c.zoom;
        EXPECT_EQ(rf->labelStep(), c.step) << c.resolution << " at " << c.zoom;
        EXPECT_EQ(rf->columnWidth(), c.column) << c.resolution << " at " << c.zoom;
        EXPECT_EQ(g->scaleText(), QString::fromUtf8(c.scale)) << c.resolution;
    }
    // levels outside 1 to 8 change nothing
    g->setZoom(5);
    for (int bad : {0, 9, -1, 100}) {
        g->setZoom(bad);
        EXPECT_EQ(rf->zoom(), 5) << bad;
    }
}

TEST_F(CalendGrid, LeftHeadingByUnitAndResolution) {
    const struct {
        int unit, resolution;
        const char* text;
    } cases[] = {
        {0, 4, "Intervalo de 15 minutos"}, {0, 60, "Intervalo de 1 minuto"},  {0, 1, "Intervalo de 60 minutos"},
        {1, 4, "Intervalo de 6 horas"},    {1, 1, "Intervalo de 24 horas"},   {1, 12, "Intervalo de 2 horas"},
        // a resolution that does not divide the day: minutes
        {1, 5, "Intervalo de 288 minutos"}, {1, 60, "Intervalo de 24 minutos"}, {1, 30, "Intervalo de 48 minutos"},
    };
    for (const auto& c : cases) {
        g->setTimeUnit(c.unit);
        g->setResolution(c.resolution);
        EXPECT_EQ(g->leftFrame()->heading(), QString::fromUtf8(c.text)) << c.unit << " " << c.resolution;
    }
    g->setTopMessage(QStringLiteral("Salas"));
    g->setResolution(4);
    g->setTimeUnit(0);
    EXPECT_EQ(g->leftFrame()->heading(), QStringLiteral("Salas"));
}

TEST_F(CalendGrid, IntervalsRowsTitlesAndTimes) {
    g->setStartDate(QDate(2026, 3, 2));
    g->addInterval(QStringLiteral("A"), 0, 4, 4, Qt::red, {});  // start = end: nothing
    g->addInterval(QStringLiteral("A"), 0, 5, 4, Qt::red, {});
    EXPECT_TRUE(g->intervals().items.empty());
    EXPECT_EQ(g->intervals().rowCount, 0u);
    g->addInterval(QStringLiteral("A"), 0, 0, 4, Qt::red, QStringLiteral("um"));
    g->addInterval(QStringLiteral("B"), 0, 8, 12, Qt::red, QStringLiteral("dois"));
    g->addInterval(QStringLiteral("C"), 3, 8, 12, Qt::red, QStringLiteral("três"));
    EXPECT_EQ(g->intervals().rowCount, 2u);
    EXPECT_TRUE(g->removeInterval(0, 8));
    EXPECT_EQ(g->intervals().rowCount, 2u);
    EXPECT_FALSE(g->removeInterval(0, 8));
    EXPECT_TRUE(g->removeInterval(3, 8));
    EXPECT_EQ(g->intervals().rowCount, 1u);

    // a long title widens the title column; the axis keeps its right edge
    const int before = g->leftFrame()->width();
    const int right = rf->geometry().right();
    const QString title(80, QLatin1Char('W'));
    g->addInterval(title, 1, 0, 2, Qt::red, {});
    EXPECT_GT(g->leftFrame()->width(), before);
    EXPECT_GE(g->leftFrame()->width(), QFontMetrics(g->font()).horizontalAdvance(title));
    EXPECT_EQ(rf->geometry().right(), right);

    // moves: a new start at or after the new end is refused
    EXPECT_FALSE(g->moveInterval(0, 0, 6, 6));
    EXPECT_FALSE(g->moveInterval(0, 0, 7, 2));
    EXPECT_FALSE(g->moveInterval(5, 0, 1, 2));
    EXPECT_TRUE(g->moveInterval(0, 0, 2, 6));
    EXPECT_EQ(g->intervals().items.front()->start, 2u);
    EXPECT_EQ(g->intervals().items.front()->end, 6u);
    EXPECT_EQ(g->intervals().items.front()->row, 0u);
    EXPECT_FALSE(g->setIntervalColor(0, 0, Qt::green));
    EXPECT_TRUE(g->setIntervalColor(0, 2, Qt::green));
    EXPECT_EQ(g->intervals().items.front()->colour, QColor(Qt::green));

    // times: a column is 15 minutes in hours, 6 hours in days
    EXPECT_EQ(g->intervalText(0, 2), QStringLiteral("02/03/26 00:30 - 02/03/26 01:30 - um"));
    g->setTimeUnit(1);
    EXPECT_EQ(g->intervalText(0, 2), QStringLiteral("02/03/26 12:00 - 03/03/26 12:00 - um"));
    g->setResolution(5);  // 288 minutes a column
    EXPECT_EQ(g->intervalText(0, 2), QStringLiteral("02/03/26 09:36 - 03/03/26 04:48 - um"));
    EXPECT_EQ(g->intervalText(0, 3), QString());

    g->clearIntervals();
    EXPECT_TRUE(g->intervals().items.empty());
    EXPECT_EQ(g->intervals().rowCount, 0u);
}

TEST_F(CalendGrid, CursorKeysZoomAndFollowingView) {
    fill(30, 400);  // 30 rows, the last interval ending at column 429
    ASSERT_TRUE(focus());
    EXPECT_EQ(rf->columnCount(), 429u);
    EXPECT_EQ(rf->rowCount(), 30u);
    QTest::keyClick(rf, Qt::Key_Left);
    QTest::keyClick(rf, Qt::Key_Up);
    EXPECT_EQ(rf->cursor().row, 0u);
    EXPECT_EQ(rf->cursor().col, 0u);
    QTest::keyClick(rf, Qt::Key_Right);
    QTest::keyClick(rf, Qt::Key_Down);
    EXPECT_EQ(rf->cursor().row, 1u);
    EXPECT_EQ(rf->cursor().col, 1u);
    EXPECT_EQ(rf->firstColumn(), 0u);
    // End: the last column; the view moves by as much as the cursor
    QTest::keyClick(rf, Qt::Key_End);
    EXPECT_EQ(rf->cursor().col, 428u);
    EXPECT_EQ(rf->firstColumn(), 427u);
    EXPECT_TRUE(rf->cellVisible(rf->cursor().row, rf->cursor().col));
    EXPECT_EQ(g->horizontalBar()->value(), 427);
    QTest::keyClick(rf, Qt::Key_Home);
    EXPECT_EQ(rf->cursor().col, 0u);
    EXPECT_EQ(rf->firstColumn(), 0u);
    EXPECT_EQ(g->horizontalBar()->value(), 0);
    // down past the last visible row: the first visible row follows, in both frames and the bar
    const uint32_t visibleRows = uint32_t((rf->height() - 65) / 17);
    for (uint32_t i = 0; i < visibleRows + 2; ++i) QTest::keyClick(rf, Qt::Key_Down);
    EXPECT_EQ(rf->cursor().row, visibleRows + 3);
    EXPECT_GT(rf->firstRow(), 0u);
    EXPECT_TRUE(rf->cellVisible(rf->cursor().row, rf->cursor().col));
    EXPECT_EQ(g->leftFrame()->firstRow(), rf->firstRow());
    EXPECT_EQ(uint32_t(g->verticalBar()->value()), rf->firstRow());
    // rows stop at the row count
    for (int i = 0; i < 40; ++i) QTest::keyClick(rf, Qt::Key_Down);
    EXPECT_EQ(rf->cursor().row, 30u);
    // Ctrl with plus and minus stay within 1 to 8; other keys change nothing
    for (int i = 0; i < 7; ++i) QTest::keyClick(rf, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(rf->zoom(), 8);
    for (int i = 0; i < 9; ++i) QTest::keyClick(rf, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(rf->zoom(), 1);
    QTest::keyClick(rf, Qt::Key_Plus);
    QTest::keyClick(rf, Qt::Key_A);
    EXPECT_EQ(rf->zoom(), 1);
}

TEST_F(CalendGrid, NextAndPreviousInterval) {
    g->addInterval({}, 0, 10, 12, Qt::red, {});
    g->addInterval({}, 0, 3, 5, Qt::red, {});
    g->addInterval({}, 0, 20, 25, Qt::red, {});
    g->addInterval({}, 1, 6, 8, Qt::red, {});
    window->activateWindow();
    g->goNextInterval();  // takes the focus
    EXPECT_TRUE(waitFor([&] { return rf->hasFocus(); }));
    EXPECT_EQ(rf->cursor().col, 3u);
    EXPECT_EQ(g->cursorIntervalStart(), 3);
    EXPECT_EQ(g->cursorIntervalEnd(), 5);
    g->goNextInterval();
    EXPECT_EQ(rf->cursor().col, 10u);
    g->goNextInterval();
    g->goNextInterval();  // none after 20
    EXPECT_EQ(rf->cursor().col, 20u);
    g->goPrevInterval();
    EXPECT_EQ(rf->cursor().col, 10u);
    QTest::keyClick(rf, Qt::Key_Right);
    QTest::keyClick(rf, Qt::Key_Right);  // column 12: past the interval's end
    EXPECT_EQ(g->cursorIntervalStart(), -1);
    EXPECT_EQ(g->cursorIntervalEnd(), -1);
    g->setEnabled(false);
    g->goPrevInterval();
    EXPECT_EQ(rf->cursor().col, 12u);
}

TEST_F(CalendGrid, MousePressesSetTheCursorAndReportSplitterPoints) {
    fill(10, 100);
    QSignalSpy left(g, &ZrCalendGrid::lclicked), right(g, &ZrCalendGrid::rclicked);
    const QPoint at(10 * 3 + 1, 66 + 17 * 2 + 5);  // column band 10, row band 2
    QTest::mousePress(rf, Qt::LeftButton, {}, at);
    EXPECT_EQ(rf->cursor().row, 2u);
    EXPECT_EQ(rf->cursor().col, 10u);
    ASSERT_EQ(left.count(), 1);
    const QPoint mapped = rf->mapTo(g->splitter(), at);
    EXPECT_EQ(left.at(0).at(0).toInt(), mapped.x());
    EXPECT_EQ(left.at(0).at(1).toInt(), mapped.y());
    QTest::mousePress(rf, Qt::RightButton, {}, QPoint(4, 66 + 17 * 5 + 1));
    EXPECT_EQ(rf->cursor().row, 5u);
    EXPECT_EQ(rf->cursor().col, 1u);
    EXPECT_EQ(right.count(), 1);
    // the heading band moves no row; the title frame only reports
    QTest::mousePress(rf, Qt::LeftButton, {}, QPoint(7, 20));
    EXPECT_EQ(rf->cursor().row, 5u);
    EXPECT_EQ(rf->cursor().col, 2u);
    QTest::mousePress(g->leftFrame(), Qt::LeftButton, {}, QPoint(5, 100));
    EXPECT_EQ(rf->cursor().row, 5u);
    ASSERT_EQ(left.count(), 3);
    EXPECT_EQ(left.at(2).at(0).toInt(), g->leftFrame()->mapTo(g->splitter(), QPoint(5, 100)).x());
}

TEST_F(CalendGrid, FocusChangesAreReported) {
    rf->clearFocus();  // the only control of the window got the focus when it was shown
    ASSERT_TRUE(waitFor([&] { return !rf->hasFocus(); }));
    QSignalSpy spy(g, &ZrCalendGrid::onFocusChanged);
    ASSERT_TRUE(focus());
    ASSERT_GE(spy.count(), 1);
    EXPECT_TRUE(spy.last().at(0).toBool());
    EXPECT_EQ(spy.last().at(1).value<TFocusEventReason>(), FocusTab);
    auto* other = new QWidget(window.get());
    other->setFocusPolicy(Qt::StrongFocus);
    other->show();
    other->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitFor([&] { return other->hasFocus(); }));
    EXPECT_FALSE(spy.last().at(0).toBool());
    EXPECT_EQ(spy.last().at(1).value<TFocusEventReason>(), FocusOther);
}

TEST_F(CalendGrid, PaintsHourHeadingBarsAndCursor) {
    g->setStartDate(QDate(2026, 3, 7));  // a Saturday
    g->addInterval({}, 1, 4, 8, QColor(0, 0, 255), QStringLiteral("manutenção"));
    ASSERT_TRUE(focus());
    const QImage img = grabRight();
    const QColor dark = rf->palette().dark().color(), button = rf->palette().button().color();
    // unit 12 px, column 3 px: day boundary at x 0 from the top, hour 1 at x 12 from y 50,
    // a quarter at x 3 from y 55
    EXPECT_EQ(img.pixel(0, 5), dark.rgb());
    EXPECT_EQ(img.pixel(12, 52), dark.rgb());
    EXPECT_NE(img.pixel(12, 48), dark.rgb());
    EXPECT_EQ(img.pixel(3, 56), dark.rgb());
    EXPECT_EQ(img.pixel(3, 52), button.rgb());
    EXPECT_EQ(img.pixel(288, 5), dark.rgb());  // the next day
    // Saturday and Sunday red, Monday not
    const auto hasRed = [&](int from, int to) {
        for (int x = from; x < std::min(to, img.width()); ++x)
            for (int y = 0; y < 45; ++y) {
                const QColor c = img.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 80 && c.blue() < 80) return true;
            }
        return false;
    };
    EXPECT_TRUE(hasRed(1, 287));
    if (img.width() > 300) EXPECT_TRUE(hasRed(289, 575));
    g->setStartDate(QDate(2026, 3, 9));
    const QImage monday = grabRight();
    bool red = false;
    for (int x = 1; x < std::min(287, monday.width()) && !red; ++x)
        for (int y = 0; y < 45; ++y) red |= monday.pixelColor(x, y).red() > 200 && monday.pixelColor(x, y).green() < 80;
    EXPECT_FALSE(red);
    // the bar: row 1 from y 68 + 17, columns 4 to 8 (x 12 to 23), blue inside, outlined
    EXPECT_EQ(img.pixel(16, 90), qRgb(0, 0, 255));
    EXPECT_EQ(img.pixel(12, 90), rf->palette().text().color().rgb());
    EXPECT_EQ(img.pixel(16, 80), qRgb(255, 255, 255));  // the empty colour
    ASSERT_EQ(g->intervals().items.front()->painted, QRect(QPoint(12, 85), QPoint(23, 95)));
    // the cursor's cell (0, 0) outlined while focused
    EXPECT_EQ(img.pixel(0, 70), rf->palette().text().color().rgb());
    EXPECT_EQ(img.pixel(1, 81), rf->palette().text().color().rgb());
    // the empty colour follows the server's
    g->setDefaultColor(QColor(255, 255, 0));
    EXPECT_EQ(grabRight().pixel(100, 200), qRgb(255, 255, 0));
}

TEST_F(CalendGrid, PaintsDayHeadingByMonths) {
    g->setStartDate(QDate(2026, 2, 1));
    g->setTimeUnit(1);
    g->setResolution(1);
    g->setZoom(1);  // unit 2 px, column 2 px: February is 56 px, March starts at x 56
    const QImage img = grabRight();
    const QColor dark = rf->palette().dark().color();
    EXPECT_EQ(img.pixel(0, 5), dark.rgb());
    EXPECT_EQ(img.pixel(56, 5), dark.rgb());
    EXPECT_EQ(img.pixel(2, 52), dark.rgb());  // day 2 of February
    EXPECT_NE(img.pixel(2, 30), dark.rgb());
    EXPECT_NE(img.pixel(58, 30), dark.rgb());
}

TEST_F(CalendGrid, HeadingImageReusedWhileItsInputsStay) {
    g->addInterval({}, 0, 1, 3, Qt::red, {});
    grabRight();
    const int draws = rf->headingDraws();
    grabRight();
    g->setIntervalColor(0, 1, Qt::green);
    grabRight();
    EXPECT_EQ(rf->headingDraws(), draws);
    g->setZoom(4);
    grabRight();
    EXPECT_EQ(rf->headingDraws(), draws + 1);
    g->setStartDate(QDate(2020, 1, 1));
    grabRight();
    EXPECT_EQ(rf->headingDraws(), draws + 2);
}

TEST_F(CalendGrid, ToolTipShowsTheIntervalsHint) {
    g->addInterval({}, 0, 2, 10, Qt::red, QStringLiteral("Sala 3"));
    grabRight();
    const QRect bar = g->intervals().items.front()->painted;
    ASSERT_TRUE(bar.isValid());
    QHelpEvent on(QEvent::ToolTip, bar.center(), rf->mapToGlobal(bar.center()));
    QCoreApplication::sendEvent(rf, &on);
    EXPECT_EQ(rf->toolTip(), QStringLiteral("Sala 3"));
    QHelpEvent off(QEvent::ToolTip, QPoint(bar.right() + 40, 200), rf->mapToGlobal(QPoint(bar.right() + 40, 200)));
    QCoreApplication::sendEvent(rf, &off);
    EXPECT_EQ(rf->toolTip(), QString());
}

TEST_F(CalendGrid, ScrollBarsFollowIntervalsAndSize) {
    EXPECT_FALSE(g->verticalBar()->isVisible());
    g->addInterval({}, 0, 0, 1000, Qt::red, {});
    EXPECT_TRUE(g->horizontalBar()->isVisible());
    EXPECT_EQ(g->horizontalBar()->maximum(), 999);
    fill(20, 2);
    EXPECT_TRUE(g->verticalBar()->isVisible());
    EXPECT_EQ(g->verticalBar()->maximum(), 19);
    // a grid tall enough for every row needs no vertical bar
    window->resize(640, 520);
    g->resize(620, 17 * 20 + 82 + 10);
    EXPECT_FALSE(g->verticalBar()->isVisible());
    g->resize(620, 300);
    EXPECT_TRUE(g->verticalBar()->isVisible());
    g->clearIntervals();
    EXPECT_FALSE(g->verticalBar()->isVisible());
    // the bar's value moves the first column
    g->addInterval({}, 0, 0, 1000, Qt::red, {});
    rf->setCursorColumn(30);
    g->horizontalBar()->setValue(5);
    EXPECT_EQ(rf->firstColumn(), 5u);
}

}  // namespace
