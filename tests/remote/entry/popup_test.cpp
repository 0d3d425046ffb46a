// The calculator and calendar pop-ups on the offscreen platform: the button and key sequences,
// accepting and cancelling, today for an empty date, "Hoje", Escape keeping the value, and the
// field opening them from F3 (or the side button) when it has no lookup. The placement near the
// screen's edges is checked here on the computed positions and under Xvfb on a small screen.
#include "fieldtest.h"

#include "remote/entry/popups.h"
#include "remote/app/uilocale.h"

#include <QCalendarWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <variant>

namespace {

// A step of a calculator sequence: a button id, or a key.
struct Press {
    int button = 0;
    Qt::Key key = Qt::Key_unknown;
    const char* text = "";
};
Press btn(int id) { return {id}; }
Press key(Qt::Key k, const char* text = "") { return {0, k, text}; }

struct CalcCase {
    const char* name;
    double start;
    std::vector<Press> presses;
    double shown;  // the field's value afterwards
    int result;    // -1 while still open
};

using C = TCustomCalc;
const CalcCase kCalcCases[] = {
    {"AddThenEquals", 0, {btn(12), btn(C::Plus), btn(10), btn(C::Equals)}, 8, -1},
    {"OkDoesNotApply", 0, {btn(12), btn(C::Plus), btn(10), btn(C::Ok)}, 3, 1},
    {"ReturnApplies", 0, {btn(12), btn(C::Plus), btn(10), key(Qt::Key_Return)}, 8, 1},
    {"LeftToRight", 0, {btn(9), btn(C::Plus), btn(10), btn(C::Times), btn(11), btn(C::Equals)}, 20, -1},
    {"DigitAfterOperatorStartsANewNumber", 0, {btn(9), btn(9), btn(C::Minus), btn(12), btn(C::Equals)}, 17, -1},
    {"KeysLikeButtons", 0,
     {key(Qt::Key_7, "7"), key(Qt::Key_Asterisk, "*"), key(Qt::Key_6, "6"), key(Qt::Key_Equal, "=")}, 42, -1},
    {"DivisionSignKey", 0, {key(Qt::Key_9, "9"), key(Qt::Key_division, "\xF7"), key(Qt::Key_2, "2"), key(Qt::Key_Equal, "=")},
     4.5, -1},
    {"DecimalPoint", 0, {btn(8), btn(C::Point), btn(12), btn(C::Plus), btn(8), btn(C::Equals)}, 2.5, -1},
    {"ClearButton", 0, {btn(12), btn(C::Plus), btn(10), btn(C::Clear), btn(9), btn(C::Equals)}, 2, -1},
    {"DeleteKeyClears", 0, {btn(12), key(Qt::Key_Delete), btn(9), btn(C::Equals)}, 2, -1},
    {"SignDoesNothing", 0, {btn(12), btn(C::Sign), btn(C::Equals)}, 5, -1},
    {"DivisionByZeroRefused", 0, {btn(13), btn(C::Divide), btn(C::Digit0), btn(C::Equals)}, 6, -1},
    {"EscapeRestores", 7.5, {btn(12), btn(C::Plus), btn(10), key(Qt::Key_Escape)}, 7.5, 0},
    {"EscButtonRestores", 7.5, {btn(12), btn(C::Esc)}, 7.5, 0},
};

class Calculator : public ::testing::TestWithParam<CalcCase> {};

TEST_P(Calculator, Sequence) {
    const CalcCase& c = GetParam();
    FieldForm form;
    TGet* f = form.number("9999.99", c.start);
    ASSERT_TRUE(form.show());
    ASSERT_TRUE(form.focus(f));
    TCustomCalc calc(f, f->value());
    EXPECT_EQ(calc.objectName(), QStringLiteral("VAQ_CALC"));
    EXPECT_EQ(int(calc.windowFlags() & Qt::Popup), int(Qt::Popup));
    calc.setResult(-1);
    for (const Press& p : c.presses) {
        if (p.button) calc.doBtnClick(p.button);
        else if (*p.text) QTest::keyClick(&calc, p.text[0]);  // the calculator reads the key's text
        else QTest::keyClick(&calc, p.key);
    }
    EXPECT_DOUBLE_EQ(f->value()->asNumeric(), c.shown);
    EXPECT_EQ(calc.result(), c.result);
    if (c.result == 0) EXPECT_TRUE(f->isModified());  // a cancel still marks the field
}

INSTANTIATE_TEST_SUITE_P(Popups, Calculator, ::testing::ValuesIn(kCalcCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Popups, CalculatorKeypadLayout) {
    FieldForm form;
    TGet* f = form.number("999.99", 0);
    TCustomCalc calc(f, f->value());
    const std::pair<int, const char*> keys[] = {{C::Clear, "C"}, {14, "7"},        {16, "9"},       {C::Divide, "/"},
                                                {C::Times, "*"}, {C::Minus, "-"},  {7, "0"},        {C::Sign, "+/-"},
                                                {C::Point, "."}, {C::Plus, "+"},   {C::Ok, "Ok"},   {C::Esc, "Esc"},
                                                {C::Equals, "="}};
    for (const auto& [id, text] : keys) {
        ASSERT_NE(calc.button(id), nullptr) << id;
        EXPECT_EQ(calc.button(id)->text(), QString::fromLatin1(text));
        EXPECT_EQ(calc.button(id)->size(), QSize(24, 24));
    }
}

TEST(Popups, CalculatorPlacementKeepsToTheDesktop) {
    const QRect desktop(0, 0, 320, 240);
    const QSize field(80, 20), dialog(100, 100);
    // room below and to the right: under the field's bottom-left corner
    EXPECT_EQ(TCustomCalc::placement({10, 30}, field, dialog, desktop, 0), QPoint(10, 30));
    // near the right edge: moved left by its width
    EXPECT_EQ(TCustomCalc::placement({260, 30}, field, dialog, desktop, 0), QPoint(160, 30));
    // near the bottom: above the field, the taskbar counted
    EXPECT_EQ(TCustomCalc::placement({10, 200}, field, dialog, desktop, 20), QPoint(10, 200 - 100 - 20 - 20));
    // a field off the left or top edge: moved in by the field's size
    EXPECT_EQ(TCustomCalc::placement({-30, -10}, field, dialog, desktop, 0), QPoint(50, 10));
}

TEST(Popups, CalendarPlacementKeepsToTheScreen) {
    const QRect screen(0, 0, 320, 240);
    const QSize dialog(200, 150);
    EXPECT_EQ(TCustomCalend::placement({10, 30}, dialog, screen, 10), QPoint(10, 30));
    EXPECT_EQ(TCustomCalend::placement({250, 30}, dialog, screen, 10), QPoint(120, 30));
    EXPECT_EQ(TCustomCalend::placement({10, 200}, dialog, screen, 180), QPoint(10, 30));
    EXPECT_EQ(TCustomCalend::placement({-5, -5}, dialog, screen, 0), QPoint(0, 0));
    // never above the screen's top
    EXPECT_EQ(TCustomCalend::placement({10, 120}, dialog, screen, 100), QPoint(10, 0));
}

TEST(Popups, CalendarOpensOnTheDateOrToday) {
    FieldForm form;
    TGet* set = form.date(encodeDate(2024, 2, 29));
    TGet* empty = form.date(0);
    TCustomCalend a(set, set->value(), Qt::Popup);
    EXPECT_EQ(a.objectName(), QStringLiteral("VAQ_CALEND"));
    EXPECT_EQ(a.initialDate(), QDate(2024, 2, 29));
    EXPECT_EQ(a.calendar()->selectedDate(), QDate(2024, 2, 29));
    EXPECT_EQ(a.todayButton()->text(), QStringLiteral("Hoje"));
    EXPECT_TRUE(a.calendar()->isGridVisible());
    TCustomCalend b(empty, empty->value(), Qt::Popup);
    EXPECT_EQ(b.initialDate(), QDate::currentDate());
}

TEST(Popups, CalendarTakesADayTodayOrNothing) {
    FieldForm form;
    TGet* f = form.date(0);
    {
        TCustomCalend c(f, f->value(), Qt::Popup);
        c.todayButton()->click();
        EXPECT_EQ(c.result(), 1);
        const QDate t = QDate::currentDate();
        EXPECT_EQ(f->value()->asDate(), encodeDate(t.year(), t.month(), t.day()));
    }
    {
        TCustomCalend c(f, f->value(), Qt::Popup);
        c.onClicked(QDate(2023, 7, 14));
        EXPECT_EQ(c.result(), 1);
        EXPECT_EQ(f->value()->asDate(), encodeDate(2023, 7, 14));
        EXPECT_EQ(f->text(), QStringLiteral("07/14/23"));
    }
    {
        // Enter in the calendar's view takes its selected date
        TCustomCalend c(f, f->value(), Qt::Popup);
        c.show();
        c.calendar()->setSelectedDate(QDate(2022, 1, 5));
        QWidget* view = c.calendar()->findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview"));
        ASSERT_NE(view, nullptr);
        QTest::keyClick(view, Qt::Key_Return);
        EXPECT_EQ(c.result(), 1);
        EXPECT_EQ(f->value()->asDate(), encodeDate(2022, 1, 5));
    }
    {
        TCustomCalend c(f, f->value(), Qt::Popup);
        c.show();
        QTest::keyClick(&c, Qt::Key_Escape);
        EXPECT_EQ(c.result(), 0);
        EXPECT_EQ(f->value()->asDate(), encodeDate(2022, 1, 5));
    }
}

// The day names follow the program's one language rule, as the month names do (the default is
// Portuguese whatever the locale of the process).
TEST(Popups, CalendarLocaleByInterfaceLanguage) {
    FieldForm form;
    const struct {
        platform::UiLanguage language;
        QLocale::Language locale;
        Qt::DayOfWeek first;
        const char* sunday;
    } cases[] = {{platform::UiLanguage::Portuguese, QLocale::Portuguese, Qt::Sunday, "dom"},
                 {platform::UiLanguage::Spanish, QLocale::Spanish, Qt::Sunday, "dom"},
                 {platform::UiLanguage::English, QLocale::English, Qt::Sunday, "Sun"},
                 {platform::UiLanguage::Cyrillic, QLocale::Russian, Qt::Monday, nullptr}};
    for (const auto& c : cases) {
        QCalendarWidget calendar;
        applyInterfaceLanguage(&calendar, c.language);
        EXPECT_EQ(calendar.locale().language(), c.locale) << int(c.language);
        EXPECT_EQ(calendar.firstDayOfWeek(), c.first) << int(c.language);
        if (c.sunday)
            EXPECT_TRUE(calendar.locale().dayName(Qt::Sunday, QLocale::ShortFormat).startsWith(QLatin1String(c.sunday), Qt::CaseInsensitive))
                << int(c.language);
    }
    // the pop-up takes the program's language
    TGet* f = form.date(encodeDate(2024, 5, 1));
    platform::setUiLanguage(platform::UiLanguage::Portuguese);
    TCustomCalend c(f, f->value(), Qt::FramelessWindowHint);
    EXPECT_EQ(c.calendar()->locale().language(), QLocale::Portuguese);
    platform::clearUiLanguage();
}

TEST(Popups, CalendarUnderTheZud12ProgramIsThemed) {
    FieldForm form;
    TGet* f = form.date(encodeDate(2024, 5, 1));
    testApp().setCurrentProgram(QStringLiteral("ZUD_12"));
    TCustomCalend c(f, f->value(), Qt::FramelessWindowHint);
    testApp().setCurrentProgram(QString());
    EXPECT_NE(c.findChild<QFrame*>(QStringLiteral("TCustomCalendPanelTop")), nullptr);
    EXPECT_FALSE(c.calendar()->isGridVisible());
    EXPECT_EQ(c.calendar()->size(), QSize(241, 181));
    EXPECT_EQ(c.calendar()->horizontalHeaderFormat(), QCalendarWidget::SingleLetterDayNames);
    EXPECT_EQ(c.calendar()->weekdayTextFormat(Qt::Sunday).background().color(), QColor(0xbd, 0xbd, 0xbd));
}

// F3 (and the side button) open the pop-up of the value's type; an accepted pop-up marks the
// field modified, a cancelled calendar does not.
TEST(Popups, F3OpensThePopupOfTheType) {
    FieldForm form;
    TGet* n = form.number("999.99", 2);
    TGet* d = form.date(0);
    TGet* c = form.text("XXXX", "ab");
    ASSERT_TRUE(form.show());
    int f3 = 0;
    QObject::connect(c, &TCustomGet::onF3pressed, [&] { ++f3; });

    ASSERT_TRUE(form.focus(n));
    QTimer::singleShot(0, [&] {
        ASSERT_NE(n->calculator(), nullptr);
        n->calculator()->doBtnClick(9);
        n->calculator()->doBtnClick(TCustomCalc::Ok);
    });
    QTest::keyClick(n, Qt::Key_F3);
    EXPECT_EQ(n->calculator(), nullptr);
    EXPECT_DOUBLE_EQ(n->value()->asNumeric(), 2);
    EXPECT_TRUE(n->isModified());

    ASSERT_TRUE(form.focus(d));
    QTimer::singleShot(0, [&] {
        ASSERT_NE(d->calendar(), nullptr);
        EXPECT_EQ(int(d->calendar()->windowFlags() & Qt::Popup), int(Qt::Popup));
        d->calendar()->reject();
    });
    QTest::keyClick(d, Qt::Key_F3);
    EXPECT_EQ(d->value()->asDate(), 0);

    // a character field without lookup does nothing; with one it asks the hook
    ASSERT_TRUE(form.focus(c));
    QTest::keyClick(c, Qt::Key_F3);
    EXPECT_EQ(f3, 0);
    c->setStateBit(TCustomGet::HasF3, true);
    QTest::keyClick(c, Qt::Key_F3);
    EXPECT_EQ(f3, 1);
    // a field without the focus does not react
    ASSERT_TRUE(form.focus(n));
    c->F3pressed();
    EXPECT_EQ(f3, 1);
}

}  // namespace
