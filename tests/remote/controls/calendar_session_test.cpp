// The month calendar and the work-time control on a form made through a real session against the
// test server: both made by their create codes through the component factory; the server's
// settings and questions answered on the wire, the user's picks, month changes, double clicks and
// marks sent with their wait, and read back by the server, all decoded by the server's own codec.
#include "calendarview.h"
#include "demosession.h"
#include "formsession.h"

#include "remote/controls/registration.h"
#include "remote/controls/worktime.h"
#include "remote/entry/registration.h"
#include "remote/windows/dialoghook.h"
#include "remote/windows/folder.h"
#include "remote/windows/tdialog.h"
#include "tests/server/demo.h"
#include "tests/support/wirecodes.h"

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include <unistd.h>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace controls_calendar_session_test {

namespace {

using namespace formsession;
namespace f = ts::f;

constexpr uint16_t kCal = 301, kWork = 302;

// The serial of a date as the server counts it: days from 30 December 1899, or from 31 December
// 1899 while the program language is 2.
double serial(const QDate& d, int language) { return double(QDate(1899, 12, language == 2 ? 31 : 30).daysTo(d)); }

std::vector<ts::Message> calendarSetup(int language) {
    const auto date = [language](int y, int m, int d) { return f::Datetime(serial(QDate(y, m, d), language)); };
    return {
        {kCal, wire::ZR_GETDATAINI, {}},  // not set yet: 0
        {kCal, wire::ZR_GETDATAFIM, {}},
        {kCal, wire::ZR_SETDATACALENDINI, {date(2026, 1, 1)}},
        {kCal, wire::ZR_SETDATACALENDFIM, {date(2026, 12, 31)}},
        {kCal, wire::ZR_GETDATAINI, {}},
        {kCal, wire::ZR_GETDATAFIM, {}},
        // asked for both reports first: setting the date sends neither
        {kCal, wire::ZR_HASSRVCHANGE, {f::Boolean(true)}},
        {kCal, wire::ZR_HASCHANGEMES, {f::Boolean(true)}},
        {kCal, wire::ZR_SETDATACALEND, {date(2026, 3, 10)}},
        {kCal, wire::ZR_GETDATAATU, {}},
        // day 11 red on blue, day 12 coloured and removed again, Sundays green
        {kCal, wire::ZR_ADDRESTRI, {f::Int(11), f::Color(0x0000FF), f::Color(0xFF0000)}},
        {kCal, wire::ZR_ADDRESTRI, {f::Int(12), f::Color(0x0000FF), f::Color(0xFF0000)}},
        {kCal, wire::ZR_DELRESTRI, {f::Int(12)}},
        {kCal, wire::ZR_DELRESTRI, {f::Int(13)}},
        {kCal, wire::ZR_COLORDAY, {f::Int(1), f::Color(0x00A000)}},
        {kCal, wire::ZR_COLORDAY, {f::Int(0), f::Color(0x0000FF)}},
        {kCal, wire::ZR_COLORDAY, {f::Int(8), f::Color(0x0000FF)}},
        // accepted and ignored
        {kCal, wire::ZR_ADDR_NEXT, {f::Int(14), f::Color(0x0000FF), f::Color(0xFF0000)}},
        {kCal, wire::ZR_ADDR_PREV, {f::Int(15), f::Color(0x0000FF), f::Color(0xFF0000)}},
        {kCal, wire::ZR_DELR_NEXT, {f::Int(11)}},
        {kCal, wire::ZR_DELR_PREV, {f::Int(11)}},
    };
}

std::vector<ts::Message> workTimeSetup() {
    return {
        {kWork, wire::ZR_SETWORKTRESOL, {f::Int(7)}},  // not a divisor of 60: 4
        {kWork, wire::ZR_GETWORKTINTERTIME, {f::Int(0)}},
        {kWork, wire::ZR_GETWORKTINTERTIME, {f::Int(95)}},
        {kWork, wire::ZR_GETWORKTINTERTIME, {f::Int(96)}},
        {kWork, wire::ZR_SETWORKTRESOL, {f::Int(60)}},
        {kWork, wire::ZR_GETWORKTINTERTIME, {f::Int(1439)}},
        {kWork, wire::ZR_SETWORKTRESOL, {f::Int(4)}},
        {kWork, wire::ZR_SETWORKTVALUE, {f::String(std::string(100, 'X'))}},  // longer than the slots
        {kWork, wire::ZR_GETWORKTBLOCKS, {}},
        {kWork, wire::ZR_SETWORKTVALUE, {f::String("XX  X")}},  // shorter: the rest keep their marks
        {kWork, wire::ZR_GETWORKTBLOCKS, {}},
        {kWork, wire::ZR_SETWORKTRESOL, {f::Int(2)}},  // a new resolution drops the marks
        {kWork, wire::ZR_SETWORKTRESOL, {f::Int(4)}},
        {kWork, wire::ZR_SETWORKTVALUE, {f::String("XX  X")}},
        {kWork, wire::ZR_GETWORKTBLOCKS, {}},
        {kWork, wire::ZR_GETWORKTVALUE, {}},
    };
}

struct CalendarControls : ::testing::Test {
    Responder responder;
    std::unique_ptr<ts::Server> server;
    std::unique_ptr<SessionClient> client;
    TWindowHook* hook = nullptr;
    ZrCalendEx* cal = nullptr;
    ZrWorkTime* work = nullptr;
    std::atomic<uint16_t> pending{0};
    // The controls' set-up, inside the exchange of the form's first state report.
    SetupPacks setup;
    // Run by the server thread before its standard answer; may send a pack of its own.
    std::function<void(ts::Session&, const ts::Message&)> extra;

    void start(int language) {
        std::vector<ts::Message> messages{{1, wire::ZR_PROGLANGUAGE, {f::Int(language)}}};
        const auto made = form(
            {control(wire::ZR_CREATECALEND, kCal, 0,
                     {{kCal,
                       wire::ZR_SETBOUNDS,
                       {f::Boolean(false), f::Coords(10), f::Coords(10), f::Coords(300), f::Coords(220)}}}),
             control(
                 wire::ZR_CREATEWORKTIME, kWork, 0,
                 {{kWork,
                   wire::ZR_SETBOUNDS,
                   {f::Boolean(false), f::Coords(320), f::Coords(10), f::Coords(440), f::Coords(180)}}})});
        messages.insert(messages.end(), made.begin(), made.end());
        std::vector<ts::Message> all = calendarSetup(language);
        for (const ts::Message& m : workTimeSetup()) all.push_back(m);
        setup.split(all);

        server = std::make_unique<ts::Server>(responder.script(messages, [this](ts::Session& s, const ts::Message& m, bool& done) {
            // A pick and a change of the marks: the server reads the new date or mask back, then answers.
            const struct {
                uint16_t trigger, id, question;
            } reads[] = {{wire::ZR_CHANGE, kCal, wire::ZR_GETDATAATU},
                         {wire::ZR_CLICKWORKTIME, kWork, wire::ZR_GETWORKTVALUE}};
            for (const auto& r : reads)
                if (m.code == r.trigger && m.objectId == r.id) {
                    pending = r.id;
                    s.sendPack({{r.id, r.question, {}}});
                    return true;
                }
            if (setup.react(s, m)) return true;
            if (m.code == wire::ZR_RETURN && pending != 0 && m.objectId == pending) {
                pending = 0;
                s.sendPack({{m.objectId, wire::ZR_RETURN, {}}});
                return true;
            }
            if (extra) extra(s, m);
            return endFormOnClose(s, m, done, kForm);
        }));
        server->start();
        client = std::make_unique<SessionClient>(server->port());
        registerControlHooks();
        if (!pumpUntil([&] { return client->ended() || (formHook(*client) && hookOf<TWorktimeHook>(*client, kWork)); }) || client->ended()) {
            FAIL() << "no form: " << server->wait(1s).text();
        }
        hook = activeForm(*client, [&] { return hookOf<TWorktimeHook>(*client, kWork) && hookOf<TWorktimeHook>(*client, kWork)->workTime(); });
        ASSERT_NE(hook, nullptr) << server->wait(1s).text();
        auto* calHook = hookOf<TZRCalendarHook>(*client, kCal);
        auto* workHook = hookOf<TWorktimeHook>(*client, kWork);
        ASSERT_TRUE(calHook && workHook);
        EXPECT_EQ(calHook->createCode(), wire::ZR_CREATECALEND);
        EXPECT_EQ(workHook->createCode(), wire::ZR_CREATEWORKTIME);
        EXPECT_FALSE(calHook->takesFocus());
        EXPECT_TRUE(workHook->takesFocus());
        cal = calHook->calendar();
        work = workHook->workTime();
        ASSERT_TRUE(cal && work);
        EXPECT_EQ(cal->parentWidget(), hook->widget());
        // every question of the form answered
        ASSERT_TRUE(pumpUntil([&] { return answers(kCal).size() == 5 && answers(kWork).size() == 11 && hook->blockCount() == 0; }));
    }
    void TearDown() override {
        if (hook && client && !client->ended()) closeForm(hook, *client, *server);
        client.reset();
    }
    const Transcript& t() const { return responder.transcript; }
    // The indices of the client's answers to that object, in order, from `from` on.
    std::vector<int> answers(uint16_t id, int from = 0) const {
        std::vector<int> out;
        for (int i = t().find(wire::ZR_RETURN, id, from); i >= 0; i = t().find(wire::ZR_RETURN, id, i + 1))
            out.push_back(i);
        return out;
    }
    double dateAnswer(int index) const { return t().fields(index, "Datetime").at(0).real; }
    template <class F>
    bool waits(F action) {
        action();
        const bool blocked = hook->blockCount() > 0;
        return settled(hook) && blocked;
    }
    // The answer the client gave to the question the server asked after message `code`.
    int answerAfter(uint16_t code, uint16_t id, int nth = 0) {
        int at = -1;
        for (int k = 0; k <= nth; ++k) at = t().find(code, id, at + 1);
        if (at < 0) return -1;
        const auto after = answers(id, at);
        return after.empty() ? -1 : after.front();
    }
    void clickDay(int day) {
        QTest::mouseClick(dayTable(cal)->viewport(), Qt::LeftButton, {}, dayCell(cal, day).center());
    }
};

struct CalendarSession : CalendarControls, ::testing::WithParamInterface<int> {};

TEST_P(CalendarSession, ServerSettingsPicksAndMonthChanges) {
    const int language = GetParam();
    start(language);
    if (HasFailure()) return;
    // the stored start and end dates: 0 until set, then as the server sent them; the date set
    // round trips through this language's day zero
    const auto a = answers(kCal);
    const double expected[] = {0, 0, serial({2026, 1, 1}, language), serial({2026, 12, 31}, language), serial({2026, 3, 10}, language)};
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(dateAnswer(a[i]), expected[i]) << i;
    EXPECT_EQ(cal->currentDate(), QDate(2026, 3, 10));
    EXPECT_EQ(cal->selectedDate(), QDate(2026, 3, 10));
    EXPECT_EQ(cal->minimumDate(), QDate(2026, 3, 1));
    EXPECT_EQ(cal->maximumDate(), QDate(2026, 3, 31));
    EXPECT_EQ(cal->header()->labelText(), QStringLiteral("Março / 2026"));
    EXPECT_EQ(t().count(wire::ZR_CHANGE, kCal) + t().count(wire::ZR_CHANGEMES, kCal),
              0); // setting the date sent nothing
    // colours: day 11 red on blue; 12 removed; Sundays (server weekday 1) green; weekdays 0 and 8 nothing
    EXPECT_TRUE(cal->hasDayColors(11));
    EXPECT_FALSE(cal->hasDayColors(12) || cal->hasDayColors(14) || cal->hasDayColors(15));
    for (int d = 1; d <= 7; ++d) EXPECT_EQ(cal->weekdayColor(d), d == 7 ? QColor(0, 0xA0, 0) : QColor(Qt::black)) << d;

    // a click on day 20: ZR_CHANGE with its wait; the server's read of the date answers day 20
    EXPECT_TRUE(waits([&] { clickDay(20); }));
    ASSERT_EQ(t().count(wire::ZR_CHANGE, kCal), 1);
    const int read = answerAfter(wire::ZR_CHANGE, kCal);
    ASSERT_GE(read, 0);
    EXPECT_EQ(t().messages().at(size_t(read - 1)).code, wire::ZR_CHANGE); // the read came inside the exchange
    EXPECT_EQ(dateAnswer(read), serial({2026, 3, 20}, language));

    // the month moved with the header: ZR_CHANGEMES, the day colours gone; the server then turns
    // the pick reports off, multi-selection and double clicks on
    extra = [](ts::Session& s, const ts::Message& m) {
        if (m.code == wire::ZR_CHANGEMES && m.objectId == kCal)
            s.sendPack({{kCal, wire::ZR_HASSRVCHANGE, {f::Boolean(false)}},
                        {kCal, wire::ZR_HASCHANGEMES, {f::Boolean(false)}},
                        {kCal, wire::ZR_SETCALMULTSEL, {f::Boolean(true)}},
                        {kCal, wire::ZR_HASSRVDBLCLICK, {f::Boolean(true)}}});
        if (m.code == wire::ZR_DBLCLICK && m.objectId == kCal)
            s.sendPack({{kCal, wire::ZR_SETCALMULTSEL, {f::Boolean(false)}}});
    };
    EXPECT_TRUE(waits([&] { QTest::mouseClick(cal->header()->button(2), Qt::LeftButton); }));
    EXPECT_EQ(t().count(wire::ZR_CHANGEMES, kCal), 1);
    EXPECT_EQ(cal->header()->labelText(), QStringLiteral("Abril / 2026"));
    EXPECT_FALSE(cal->hasDayColors(11));
    ASSERT_TRUE(pumpUntil([&] { return cal->multiSelection(); }));

    // several days: added and removed without a message
    clickDay(5);
    clickDay(8);
    clickDay(5);
    pumpFor(100ms);
    EXPECT_EQ(t().count(wire::ZR_CHANGE, kCal), 1);
    EXPECT_TRUE(cal->selection().contains(QDate(2026, 4, 8)));
    EXPECT_FALSE(cal->selection().contains(QDate(2026, 4, 5)));
    EXPECT_EQ(cal->currentDate(), QDate(2026, 4, 8));
    // a double click reaches the server; its answer switches multi-selection off: nothing picked
    clickDay(8);
    EXPECT_TRUE(waits([&] { QTest::mouseDClick(dayTable(cal)->viewport(), Qt::LeftButton, {}, dayCell(cal, 8).center()); }));
    EXPECT_EQ(t().count(wire::ZR_DBLCLICK, kCal), 1);
    ASSERT_TRUE(pumpUntil([&] { return !cal->multiSelection(); }));
    EXPECT_TRUE(cal->selection().isEmpty());
    EXPECT_EQ(t().count(wire::ZR_CHANGE, kCal), 1);
    // month changes no longer asked for: the header moves and tells nothing
    QTest::mouseClick(cal->header()->button(3), Qt::LeftButton);
    pumpFor(100ms);
    EXPECT_EQ(cal->header()->labelText(), QStringLiteral("Abril / 2027"));
    EXPECT_EQ(t().count(wire::ZR_CHANGEMES, kCal), 1);
}

INSTANTIATE_TEST_SUITE_P(DayZero, CalendarSession, ::testing::Values(0, 2));

using WorkTimeSession = CalendarControls;

TEST_F(WorkTimeSession, SettingsQuestionsAndMarks) {
    start(0);
    if (HasFailure()) return;
    const auto a = answers(kWork);
    ASSERT_EQ(a.size(), 11u);
    const auto text = [&](size_t i) { return t().fields(a.at(i), "String").at(0).bytes; };
    const auto number = [&](size_t i) { return t().fields(a.at(i), "Int").at(0).integer; };
    EXPECT_EQ(text(0), "00:00 - 00:15");
    EXPECT_EQ(text(1), "23:45 - 24:00");
    EXPECT_EQ(text(2), "");  // past the last slot
    EXPECT_EQ(text(3), "23:59 - 24:00");
    EXPECT_EQ(number(4), 1);   // ZR_SETWORKTVALUE answers the blocks: all 96 slots in one
    EXPECT_EQ(number(5), 96);  // ZR_GETWORKTBLOCKS the marked slots
    EXPECT_EQ(number(6), 2);   // "XX  X" over all marked: 0-1 and 4-95
    EXPECT_EQ(number(7), 94);
    EXPECT_EQ(number(8), 2);  // after a new resolution "XX  X" alone
    EXPECT_EQ(number(9), 3);
    EXPECT_EQ(text(10), "XX  X" + std::string(91, ' '));
    EXPECT_EQ(work->resolution(), 4);
    EXPECT_EQ(work->slotCount(), 96);
    EXPECT_EQ(t().count(wire::ZR_CLICKWORKTIME, kWork), 0);

    // a drag from slot 10 back to slot 5 marks 5 to 10: ZR_CLICKWORKTIME with 9 marked, waiting;
    // the server reads the mask back
    TWorktimeFrame* strip = work->strip(0);
    EXPECT_TRUE(waits([&] {
        QTest::mousePress(strip, Qt::LeftButton, {}, work->slot(10).rect.center());
        QTest::mouseRelease(strip, Qt::LeftButton, {}, work->slot(5).rect.center());
    }));
    EXPECT_EQ(sentInts(t(), wire::ZR_CLICKWORKTIME, kWork), std::vector<int64_t>{9});
    int read = answerAfter(wire::ZR_CLICKWORKTIME, kWork);
    ASSERT_GE(read, 0);
    EXPECT_EQ(t().messages().at(size_t(read - 1)).code, wire::ZR_CLICKWORKTIME);
    EXPECT_EQ(t().fields(read, "String").at(0).bytes, "XX  XXXXXXX" + std::string(85, ' '));

    // keys: End, a letter marks the last slot and wraps to slot 0; Return unmarks slot 0; Shift nothing
    ASSERT_TRUE(focusOn(work, hook));
    QTest::keyClick(work, Qt::Key_End);
    EXPECT_TRUE(waits([&] { QTest::keyClick(work, Qt::Key_A); }));
    EXPECT_EQ(work->cursorSlot(), 0);
    EXPECT_TRUE(waits([&] { QTest::keyClick(work, Qt::Key_Return); }));
    QTest::keyClick(work, Qt::Key_Shift);
    pumpFor(100ms);
    EXPECT_EQ(sentInts(t(), wire::ZR_CLICKWORKTIME, kWork), (std::vector<int64_t>{9, 10, 9}));
    read = answerAfter(wire::ZR_CLICKWORKTIME, kWork, 2);
    ASSERT_GE(read, 0);
    EXPECT_EQ(t().fields(read, "String").at(0).bytes, " X  XXXXXXX" + std::string(84, ' ') + "X");
}

// The demonstration: the demo server reads the picked day and the marks back and shows them in the
// window's title.
TEST(ControlsDemo, TheServerReadsThePickedDayAndTheMarksBack) {
    DemoSession demo(true);
    const ts::demo::Options& options = demo.options;
    ts::Server& server = *demo.server;
    SessionClient& client = *demo.client;
    ASSERT_TRUE(demo.formShown([&] { return hookOf<TWorktimeHook>(client, ts::demo::kWorkTime) != nullptr; })) << server.wait(1s).text();
    TWindowHook* hook = demo.hook;
    TModalDialog* window = demo.window;
    ZrCalendEx* cal = hookOf<TZRCalendarHook>(client, ts::demo::kCalendar)->calendar();
    ZrWorkTime* work = hookOf<TWorktimeHook>(client, ts::demo::kWorkTime)->workTime();
    ASSERT_TRUE(cal && work);
    // both on the folder's second page
    auto* folder = window->findChild<TFolder*>();
    ASSERT_NE(folder, nullptr);
    ASSERT_TRUE(folder->isAncestorOf(cal) && folder->isAncestorOf(work));
    QTest::mouseClick(folder->tabBar(), Qt::LeftButton, {}, folder->tabBar()->tabRect(1).center());
    ASSERT_TRUE(pumpUntil([&] {
        return folder->currentTab() == 1 && hook->blockCount() == 0 && cal->isVisible() && dayTable(cal)->viewport()->height() > 100 &&
               work->strip(1)->slotWidth() > 0;
    }));

    const QDate today = QDate::currentDate();
    const int day = today.day() == 20 ? 21 : 20;
    QTest::mouseClick(dayTable(cal)->viewport(), Qt::LeftButton, {}, dayCell(cal, day).center());
    const double picked = double(QDate(1899, 12, 30).daysTo(QDate(today.year(), today.month(), day)));
    const QString dateTitle = QString::fromLatin1(ts::demo::titleAfterDate(options, picked).c_str());
    EXPECT_TRUE(pumpUntil([&] { return window->windowTitle() == dateTitle; })) << window->windowTitle().toStdString();
    EXPECT_TRUE(dateTitle.endsWith(today.toString(QStringLiteral("/MM/yyyy"))));

    // 08:00 to 10:00 in half-hour slots: slots 16 to 19 of the second strip
    TWorktimeFrame* strip = work->strip(1);
    QTest::mousePress(strip, Qt::LeftButton, {}, work->slot(16).rect.center());
    QTest::mouseRelease(strip, Qt::LeftButton, {}, work->slot(19).rect.center());
    const QString maskTitle = QString::fromLatin1(ts::demo::titleAfterMask(options, std::string(work->mask().constData())).c_str());
    EXPECT_TRUE(maskTitle.endsWith(QStringLiteral("Expediente: 4 de 48 faixas")));
    EXPECT_TRUE(pumpUntil([&] { return window->windowTitle() == maskTitle; })) << window->windowTitle().toStdString();

    ASSERT_TRUE(pumpUntil([&] { return hook->blockCount() == 0; }));
    window->close();
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    const ts::Result r = server.wait(10s);
    EXPECT_TRUE(r.ok) << r.text();
}

}  // namespace

}  // namespace controls_calendar_session_test
