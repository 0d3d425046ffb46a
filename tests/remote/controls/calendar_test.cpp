// The month calendar on the offscreen platform: the header's look and navigation, picking days
// alone and several at a time, and the day colours as painted.
#include "calendarview.h"
#include "windowstest.h"

#include <QSignalSpy>
#include <QTranslator>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct Calendar : ::testing::Test {
    std::unique_ptr<QWidget> window;
    ZrCalendEx* cal = nullptr;
    void SetUp() override {
        testApp();
        window = std::make_unique<QWidget>();
        window->resize(320, 240);
        cal = new ZrCalendEx(window.get());
        cal->setGeometry(0, 0, 300, 220);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        cal->setDate(QDate(2026, 3, 10));
    }
    // Clicks a day of the shown month in the table.
    void click(int day) {
        QAbstractItemView* view = dayTable(cal);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, dayCell(cal, day).center());
    }
    QImage grabTable() { return dayTable(cal)->viewport()->grab().toImage(); }
};

// How many pixels of a rectangle of the image match.
template <class F>
int count(const QImage& image, const QRect& rect, F match) {
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) n += match(image.pixelColor(x, y));
    return n;
}
int pixels(const QImage& image, const QRect& rect, const QColor& colour) {
    return count(image, rect, [&](const QColor& c) { return c == colour; });
}
// Text is smoothed: its colour shows as tints of it.
bool greenish(const QColor& c) { return c.green() > c.red() + 60 && c.green() > c.blue() + 60; }
bool reddish(const QColor& c) { return c.red() > c.green() + 60 && c.red() > c.blue() + 60; }
bool dark(const QColor& c) { return c.lightness() < 0xA0; }

TEST_F(Calendar, HeaderLookAndNavigationByMonthAndYear) {
    TCalendarHeader* h = cal->header();
    EXPECT_EQ(h->size(), QSize(278, 22));
    EXPECT_EQ(h->frameShape(), QFrame::Box);
    EXPECT_EQ(h->labelText(), QStringLiteral("Março / 2026"));
    const struct {
        const char* text;
        const char* tip;
    } buttons[] = {{"<<", "voltar ano"}, {"< ", "voltar mês"}, {" >", "avança mês"}, {">>", "avança ano"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(h->button(i)->text(), QString::fromUtf8(buttons[i].text));
        EXPECT_EQ(h->button(i)->toolTip(), QString::fromUtf8(buttons[i].tip));
        EXPECT_EQ(h->button(i)->size(), QSize(20, 20));
        EXPECT_EQ(h->button(i)->cursor().shape(), Qt::PointingHandCursor);
    }
    // left to right: the two back buttons, the label, the two forward buttons; the header covers
    // the toolkit's navigation bar
    QLabel* label = nullptr;
    for (QLabel* l : h->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (!qobject_cast<TCalendarButton*>(l)) label = l;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), h->labelText());
    EXPECT_EQ(label->alignment(), Qt::AlignCenter);
    EXPECT_LT(h->button(1)->x(), label->x());
    EXPECT_LT(label->x(), h->button(2)->x());
    EXPECT_TRUE(cal->headerPanel() && cal->headerPanel()->isVisible());
    EXPECT_EQ(cal->headerPanel()->width(), 278);
    EXPECT_EQ(cal->headerPanel()->parentWidget()->objectName(), QStringLiteral("qt_calendar_navigationbar"));

    QSignalSpy months(cal, &ZrCalendEx::changeMonth);
    QSignalSpy dates(cal, &ZrCalendEx::changeDate);
    cal->setDayColors(10, Qt::red, Qt::blue);
    const struct {
        int button;
        QDate date;
        const char* label;
    } steps[] = {{2, {2026, 4, 10}, "Abril / 2026"},
                 {3, {2027, 4, 10}, "Abril / 2027"},
                 {1, {2027, 3, 10}, "Março / 2027"},
                 {0, {2026, 3, 10}, "Março / 2026"}};
    for (const auto& s : steps) {
        QTest::mouseClick(h->button(s.button), Qt::LeftButton);
        EXPECT_EQ(h->labelText(), QString::fromUtf8(s.label));
        EXPECT_EQ(cal->currentDate(), s.date);
        EXPECT_EQ(cal->selectedDate(), s.date);
        EXPECT_EQ(cal->minimumDate(), QDate(s.date.year(), s.date.month(), 1));
        EXPECT_EQ(cal->maximumDate(), QDate(s.date.year(), s.date.month(), s.date.daysInMonth()));
        EXPECT_FALSE(cal->hasDayColors(10));  // the new month has none of the old month's colours
    }
    EXPECT_EQ(months.count(), 4);
    EXPECT_EQ(dates.count(), 0);
    // ">>" on 31 January: January of the next year
    cal->setDate(QDate(2025, 1, 31));
    QTest::mouseClick(h->button(3), Qt::LeftButton);
    EXPECT_EQ(h->labelText(), QStringLiteral("Janeiro / 2026"));
    // "< " on 31 March: the last day of February
    cal->setDate(QDate(2024, 3, 31));
    QTest::mouseClick(h->button(1), Qt::LeftButton);
    EXPECT_EQ(cal->currentDate(), QDate(2024, 2, 29));
    // a right click moves nothing; a blank button is not clickable
    QTest::mouseClick(h->button(3), Qt::RightButton);
    EXPECT_EQ(cal->currentDate(), QDate(2024, 2, 29));
    TCalendarButton blank(QStringLiteral("  "));
    QSignalSpy clicks(&blank, &TCalendarButton::clicked);
    QTest::mouseClick(&blank, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(blank.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(Calendar, MonthNamesAndToolTipsGoThroughTheTranslator) {
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/remote/images/remote_eng.qm")));
    QCoreApplication::installTranslator(&english);
    TCalendarHeader header(QDate(2026, 1, 31));
    QCoreApplication::removeTranslator(&english);
    EXPECT_EQ(header.labelText(), QStringLiteral("January / 2026"));
    EXPECT_EQ(header.button(0)->toolTip(), QStringLiteral("previous year"));
    EXPECT_EQ(header.button(2)->toolTip(), QStringLiteral("next month"));
}

TEST_F(Calendar, SettingTheDateEmitsNothingAndKeepsTheMonth) {
    QSignalSpy months(cal, &ZrCalendEx::changeMonth);
    QSignalSpy dates(cal, &ZrCalendEx::changeDate);
    cal->setDate(QDate(2026, 7, 4));
    EXPECT_EQ(months.count() + dates.count(), 0);
    EXPECT_EQ(cal->currentDate(), QDate(2026, 7, 4));
    EXPECT_EQ(cal->initialDate(), QDate(2026, 7, 4));
    EXPECT_EQ(cal->selectedDate(), QDate(2026, 7, 4));
    EXPECT_EQ(cal->header()->labelText(), QStringLiteral("Julho / 2026"));
    EXPECT_EQ(cal->minimumDate(), QDate(2026, 7, 1));
    EXPECT_EQ(cal->maximumDate(), QDate(2026, 7, 31));
    // today (set at creation), then the two dates set
    EXPECT_EQ(cal->selection(), (QList<QDate>{QDate::currentDate(), {2026, 3, 10}, {2026, 7, 4}}));
    cal->setDate(QDate(2026, 7, 4));  // already picked: not twice
    EXPECT_EQ(cal->selection().size(), 3);
    EXPECT_FALSE(cal->isDateEditEnabled());
    EXPECT_EQ(cal->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(cal->verticalHeaderFormat(), QCalendarWidget::NoVerticalHeader);
}

TEST_F(Calendar, PickingOneOrSeveralDays) {
    QSignalSpy dates(cal, &ZrCalendEx::changeDate);
    click(20);
    ASSERT_EQ(dates.count(), 1);
    EXPECT_EQ(dates.at(0).at(0).toDate(), QDate(2026, 3, 10));
    EXPECT_EQ(dates.at(0).at(1).toDate(), QDate(2026, 3, 20));
    EXPECT_EQ(cal->currentDate(), QDate(2026, 3, 20));
    EXPECT_EQ(cal->selection(), QList<QDate>{QDate(2026, 3, 20)});

    cal->setMultiSelection(true);
    EXPECT_EQ(cal->selection(), QList<QDate>{QDate(2026, 3, 20)});  // switching it on keeps the day
    click(5);
    click(25);
    EXPECT_EQ(cal->selection(), (QList<QDate>{{2026, 3, 20}, {2026, 3, 5}, {2026, 3, 25}}));
    EXPECT_EQ(dates.count(), 3);
    click(5);  // picked already: removed, nothing reported
    EXPECT_EQ(cal->selection(), (QList<QDate>{{2026, 3, 20}, {2026, 3, 25}}));
    EXPECT_EQ(dates.count(), 3);
    EXPECT_EQ(cal->currentDate(), QDate(2026, 3, 25));
    cal->setMultiSelection(false);
    EXPECT_TRUE(cal->selection().isEmpty());

    // a double click picks the day and asks for the server's double click
    QSignalSpy doubles(cal, &ZrCalendEx::dlbclicked);
    QAbstractItemView* view = dayTable(cal);
    click(12);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, dayCell(cal, 12).center());
    EXPECT_GE(doubles.count(), 1);
    EXPECT_EQ(cal->currentDate(), QDate(2026, 3, 12));
    EXPECT_EQ(cal->selection(), QList<QDate>{QDate(2026, 3, 12)});
}

TEST_F(Calendar, DayColoursOnAGrab) {
    // 2026-03-10 is picked (a Tuesday); day 11 restricted; Sundays green; day 12 picked too
    cal->setDayColors(11, QColor(255, 0, 0), QColor(0, 0, 255));
    cal->setWeekdayColor(7, QColor(0, 160, 0));
    cal->setWeekdayColor(0, QColor(1, 2, 3));  // outside 1 to 7: nothing
    cal->setWeekdayColor(8, QColor(1, 2, 3));
    for (int d = 1; d <= 7; ++d) EXPECT_EQ(cal->weekdayColor(d), d == 7 ? QColor(0, 160, 0) : QColor(Qt::black));
    cal->setMultiSelection(true);
    click(12);
    QApplication::processEvents();
    const QImage img = grabTable();
    const QRect picked = dayCell(cal, 10), restricted = dayCell(cal, 11), second = dayCell(cal, 12), sunday = dayCell(cal, 15);
    const QRect plain = dayCell(cal, 17);
    // picked: yellow fill with a black frame
    EXPECT_GT(pixels(img, picked, Qt::yellow), 20);
    EXPECT_GT(pixels(img, picked, Qt::black), 4);
    EXPECT_GT(pixels(img, second, Qt::yellow), 20);
    // restricted: red text, blue frame, no yellow
    EXPECT_GT(pixels(img, restricted, QColor(0, 0, 255)), 10);
    EXPECT_GT(count(img, restricted, reddish), 0);
    EXPECT_EQ(pixels(img, restricted, Qt::yellow), 0);
    // a Sunday: green digits; another day: black digits on white, no frame colour
    EXPECT_GT(count(img, sunday, greenish), 0);
    EXPECT_EQ(count(img, plain, greenish), 0);
    EXPECT_GT(count(img, plain, dark), 0);
    EXPECT_EQ(pixels(img, plain, Qt::yellow), 0);
    // 1 April, beside 31 March: grey text, never the weekday colour
    const QRect april = dayCell(cal, 31).translated(dayCell(cal, 31).width(), 0);
    EXPECT_GT(count(img, april, [](const QColor& c) { return c.lightness() < 0xF0; }), 0);
    EXPECT_EQ(count(img, april, dark), 0);
    EXPECT_EQ(count(img, april, greenish), 0);

    cal->removeDayColors(11);
    cal->removeDayColors(20);  // none: nothing changes
    EXPECT_FALSE(cal->hasDayColors(11));
    cal->setDayColors(3, Qt::red, Qt::blue);
    cal->setDayColors(4, Qt::red, Qt::blue);
    cal->clearDayColors();
    EXPECT_FALSE(cal->hasDayColors(3) || cal->hasDayColors(4));
}

}  // namespace
