// The scheduling grid on a form made through a real session against the test server: made by its
// create code through the component factory; the server's intervals, settings and questions
// carried out and answered on the wire (rows and columns from 1), the user's clicks, right presses
// and focus changes sent, all decoded by the server's own codec. Also the demonstration's grid.
#include "demosession.h"
#include "formsession.h"

#include "remote/controls/calendgrid.h"
#include "remote/windows/dialoghook.h"
#include "remote/windows/folder.h"
#include "remote/windows/tdialog.h"
#include "tests/support/wirecodes.h"

#include <QScrollBar>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace controls_calendgrid_session_test {

namespace {

using namespace formsession;
namespace f = ts::f;

constexpr uint16_t kGrid = 310, kOther = 311;

double serial(const QDate& d, int language) { return double(QDate(1899, 12, language == 2 ? 31 : 30).daysTo(d)); }

// One message of the server's set-up and, for a question, the answer's kind and expected field.
struct Step {
    ts::Message message;
    const char* kind = nullptr;
    ts::Field answer{};
};

ts::Message array(const char* title, int row, int start, int end, uint32_t colour, const char* hint) {
    return {kGrid,
            wire::ZR_CALENDSETARRAY,
            {f::String(title), f::Int(row), f::Int(start), f::Int(end), f::Color(colour), f::String(hint)}};
}
Step ask(uint16_t code, std::vector<ts::Field> fields, bool answer) { return {{kGrid, code, std::move(fields)}, "Boolean", f::Boolean(answer)}; }
Step askText(uint16_t code, std::vector<ts::Field> fields, const char* text) { return {{kGrid, code, std::move(fields)}, "String", f::String(text)}; }
Step askInt(uint16_t code, int value) { return {{kGrid, code, {}}, "Int", f::Int(value)}; }

// 2 March 2026, resolution 4 (15 minutes a column); then day mode (6 hours a column).
std::vector<Step> gridSetup(int language) {
    return {
        {{kGrid, wire::ZR_SETCALENDDATEINI, {f::Datetime(serial({2026, 3, 2}, language))}}},
        {{kGrid, wire::ZR_SETCALENDRESOL, {f::Int(4)}}},
        {array("Sala 1", 1, 1, 5, 0x0000FF, "Revis\xE3o")}, // columns 0 to 3 of row 0
        {array("Sala 1", 1, 3, 3, 0x0000FF, "vazio")},      // start = end: nothing
        {array("zero", 0, 1, 5, 0x0000FF, "")},             // row 0 and column 0 name nothing
        {array("zero", 1, 0, 5, 0x0000FF, "")},
        {array("Sala 2 com um t\xEDtulo bem mais comprido que a coluna", 3, 10, 14, 0x00FF00, "Aula")},
        {array("", 3, 20, 22, 0x00FF00, "Prova")},
        askText(wire::ZR_CALENDGETTIME, {f::Int(1), f::Int(1)},
                "02/03/26 00:00 - 02/03/26 01:00 - Revis\xE3o"),
        askText(wire::ZR_CALENDGETTIME, {f::Int(1), f::Int(2)}, ""),
        askText(wire::ZR_CALENDGETTIME, {f::Int(0), f::Int(1)}, ""),
        ask(wire::ZR_CALENDCHGCOLOR, {f::Int(1), f::Int(1), f::Color(0xFF0000)}, true),
        ask(wire::ZR_CALENDCHGCOLOR, {f::Int(2), f::Int(1), f::Color(0xFF0000)}, false),
        ask(wire::ZR_CALENDCHGCOLOR, {f::Int(0), f::Int(1), f::Color(0xFF0000)}, false),
        // row, start column, new start, new end
        ask(wire::ZR_CALENDCHGPOS, {f::Int(1), f::Int(1), f::Int(2), f::Int(6)}, true),
        ask(wire::ZR_CALENDCHGPOS, {f::Int(1), f::Int(2), f::Int(6), f::Int(6)}, false),
        ask(wire::ZR_CALENDCHGPOS, {f::Int(1), f::Int(2), f::Int(0), f::Int(3)}, false),
        askText(wire::ZR_CALENDGETTIME, {f::Int(1), f::Int(2)},
                "02/03/26 00:15 - 02/03/26 01:15 - Revis\xE3o"),
        askText(wire::ZR_CALENDGETESC, {}, "1 Intervalo = 3 Pixels"),
        askInt(wire::ZR_CALENDGETLINE, 1),
        askInt(wire::ZR_CALENDGETINIT, 0), // the cursor at column 1: no interval
        askInt(wire::ZR_CALENDGETFIM, 0),
        {{kGrid, wire::ZR_CALENDGONEXT, {}}},
        askInt(wire::ZR_CALENDGETINIT, 2),
        askInt(wire::ZR_CALENDGETFIM, 6),
        {{kGrid, wire::ZR_CALENDGOPREV, {}}}, // none before it
        askInt(wire::ZR_CALENDGETINIT, 2),
        // accepted and ignored; zoom levels outside 1 to 8 change nothing
        {{kGrid, wire::ZR_CALENDGOTOINTER, {f::Int(3), f::Int(4)}}},
        {{kGrid, wire::ZR_CALENDFILLALL, {f::Boolean(true)}}},
        askInt(wire::ZR_CALENDGETLINE, 1), // the cursor stayed
        askInt(wire::ZR_CALENDGETINIT, 2),
        askText(wire::ZR_CALENDGETTIME, {f::Int(1), f::Int(2)},
                "02/03/26 00:15 - 02/03/26 01:15 - Revis\xE3o"),
        {{kGrid, wire::ZR_CALENDCHZOOM, {f::Int(0)}}},
        {{kGrid, wire::ZR_CALENDCHZOOM, {f::Int(9)}}},
        {{kGrid, wire::ZR_CALENDCHZOOM, {f::Int(4)}}},
        {{kGrid, wire::ZR_CALENDSETTIMEUNIT, {f::Int(1)}}},
        askText(wire::ZR_CALENDGETTIME, {f::Int(1), f::Int(2)},
                "02/03/26 06:00 - 03/03/26 06:00 - Revis\xE3o"),
        {{kGrid, wire::ZR_CALENDSETTIMEUNIT, {f::Int(0)}}},
        {{kGrid, wire::ZR_SETCALENDDEFCOLOR, {f::Color(0x00FFFF)}}},
        {{kGrid, wire::ZR_CALENDCHTOPMSG, {f::String("Salas")}}},
        ask(wire::ZR_CALENDDELETE, {f::Int(3), f::Int(20)}, true),
        ask(wire::ZR_CALENDDELETE, {f::Int(3), f::Int(20)}, false),
        ask(wire::ZR_CALENDDELETE, {f::Int(0), f::Int(10)}, false),
        {{kGrid, wire::ZR_CALENDRESET, {}}},
        askText(wire::ZR_CALENDGETTIME, {f::Int(1), f::Int(2)}, ""),
        ask(wire::ZR_CALENDCHGCOLOR, {f::Int(1), f::Int(2), f::Color(0)}, false),
        // the grid the clicks work on: rows 1 to 3
        {array("Ana", 1, 1, 9, 0x0000FF, "")},
        {array("Bia", 2, 5, 9, 0x00FF00, "")},
        {array("Caio", 3, 2, 4, 0xFF0000, "")},
        {{kGrid, wire::ZR_HASSRVCLICK, {f::Boolean(true)}}},
        {{kGrid, wire::ZR_HASSRVMOUSEDOWN, {f::Boolean(true)}}},
        askInt(wire::ZR_CALENDGETLINE, 1),
    };
}

struct GridSession : ::testing::TestWithParam<int> {
    Responder responder;
    std::unique_ptr<ts::Server> server;
    std::unique_ptr<SessionClient> client;
    TWindowHook* hook = nullptr;
    ZrCalendGrid* grid = nullptr;
    std::vector<Step> steps;
    // The set-up goes inside the exchange of the form's first state report, in packs that each end
    // with one question; the next pack goes when the question is answered.
    size_t next = 0;  // server thread only
    bool started = false;
    std::atomic<bool> setupDone{false};
    std::atomic<bool> readRowAfterClick{true};

    void sendSetup(ts::Session& s) {
        std::vector<ts::Message> pack;
        while (next < steps.size()) {
            const Step& step = steps[next++];
            pack.push_back(step.message);
            if (step.kind) {
                s.sendPack(pack);
                return;
            }
        }
        pack.push_back({kForm, wire::ZR_RETURN, {}});
        s.sendPack(pack);
        setupDone = true;
    }

    void start(int language) {
        steps = gridSetup(language);
        std::vector<ts::Message> messages{{1, wire::ZR_PROGLANGUAGE, {f::Int(language)}}};
        const auto bounds = [](uint16_t id, int x) {
            return ts::Message{
                id,
                wire::ZR_SETBOUNDS,
                {f::Boolean(false), f::Coords(x), f::Coords(10), f::Coords(560), f::Coords(260)}};
        };
        const auto made = form({control(wire::ZR_CREATECALENDGRID, kGrid, 0, {bounds(kGrid, 10)}),
                                control(wire::ZR_CREATECALENDGRID, kOther, 0, {bounds(kOther, 600)})});
        messages.insert(messages.end(), made.begin(), made.end());
        server = std::make_unique<ts::Server>(responder.script(messages, [this](ts::Session& s, const ts::Message& m, bool& done) {
            if (m.code == wire::ZR_TWINSTATE && m.objectId == kForm && !started) {
                started = true;
                sendSetup(s);
                return true;
            }
            if (m.code == wire::ZR_RETURN && m.objectId == kGrid && !setupDone) {
                sendSetup(s);
                return true;
            }
            // a click: the server asks for the cursor's row before it answers
            if (m.code == wire::ZR_CLICK_2 && m.objectId == kGrid && readRowAfterClick) {
                s.sendPack({{kGrid, wire::ZR_CALENDGETLINE, {}}});
                return true;
            }
            if (m.code == wire::ZR_MOUSEDOWN && m.objectId == kGrid) {
                s.sendPack({{kGrid, wire::ZR_RETURN, {}}});
                return true;
            }
            if (m.code == wire::ZR_RETURN && m.objectId == kGrid && setupDone) {
                s.sendPack({{kGrid, wire::ZR_RETURN, {}}});
                return true;
            }
            return endFormOnClose(s, m, done, kForm);
        }));
        server->start();
        client = std::make_unique<SessionClient>(server->port());
        registerControlHooks();
        hook = activeForm(*client, [&] {
            auto* h = hookOf<TZRCalendGridHook>(*client, kOther);
            return h && h->grid();
        });
        ASSERT_NE(hook, nullptr) << server->wait(1s).text();
        auto* gridHook = hookOf<TZRCalendGridHook>(*client, kGrid);
        ASSERT_NE(gridHook, nullptr);
        EXPECT_EQ(gridHook->createCode(), wire::ZR_CREATECALENDGRID);
        grid = gridHook->grid();
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->parentWidget(), hook->widget());
        ASSERT_TRUE(pumpUntil([&] { return setupDone && hook->blockCount() == 0; })) << server->wait(1s).text();
    }
    void TearDown() override {
        if (hook && client && !client->ended()) closeForm(hook, *client, *server);
        client.reset();
    }
    const Transcript& t() const { return responder.transcript; }
};

TEST_P(GridSession, IntervalsSettingsAndQuestionsOnTheWire) {
    const int language = GetParam();
    start(language);
    if (HasFailure()) return;
    // every question answered, in order, field for field through the server's codec
    int at = 0;
    int answered = 0;
    for (const Step& step : steps) {
        if (!step.kind) continue;
        at = t().find(wire::ZR_RETURN, kGrid, at);
        ASSERT_GE(at, 0) << "no answer to 0x" << std::hex << step.message.code;
        EXPECT_EQ(t().fields(at, step.kind), std::vector<ts::Field>{step.answer}) << "answer " << answered << " to 0x" << std::hex << step.message.code;
        ++at;
        ++answered;
    }
    // the settings as the grid holds them; the date through this language's day zero
    TZRCalendGridRightFrame* rf = grid->rightFrame();
    EXPECT_EQ(rf->startDate(), QDate(2026, 3, 2));
    EXPECT_EQ(rf->zoom(), 4);
    EXPECT_EQ(rf->resolution(), 4);
    EXPECT_EQ(rf->timeUnit(), 0);
    EXPECT_EQ(rf->emptyColour(), QColor(255, 255, 0));
    EXPECT_EQ(grid->leftFrame()->heading(), QStringLiteral("Salas"));
    ASSERT_EQ(grid->intervals().items.size(), 3u);
    EXPECT_EQ(grid->intervals().rowCount, 3u);
    const TCalendGridInterval& first = *grid->intervals().items.front();
    EXPECT_EQ(first.title, QStringLiteral("Ana"));
    EXPECT_EQ(first.row, 0u);
    EXPECT_EQ(first.start, 0u);
    EXPECT_EQ(first.end, 8u);
    EXPECT_EQ(first.colour, QColor(255, 0, 0));
    // the long title widened the title column before the reset
    EXPECT_GT(grid->leftFrame()->width(), 150);
}

TEST_P(GridSession, ClicksRightPressesAndFocusReachTheServer) {
    start(GetParam());
    if (HasFailure()) return;
    TZRCalendGridRightFrame* rf = grid->rightFrame();
    EXPECT_EQ(grid->cursor().shape(), Qt::PointingHandCursor);
    // a left press on row band 1, column band 6: the cursor moves, ZR_CLICK_2 carries the point in
    // the splitter and waits; the server's read of the row answers 2
    const QPoint at(6 * rf->columnWidth() + 1, 66 + 17 + 4);
    const int before = t().count(wire::ZR_RETURN, kGrid);
    EXPECT_TRUE(waits(hook, [&] { QTest::mousePress(rf, Qt::LeftButton, {}, at); }));
    QTest::mouseRelease(rf, Qt::LeftButton, {}, at);
    EXPECT_EQ(rf->cursor().row, 1u);
    EXPECT_EQ(rf->cursor().col, 6u);
    const int click = t().find(wire::ZR_CLICK_2, kGrid);
    ASSERT_GE(click, 0);
    const QPoint mapped = rf->mapTo(grid->splitter(), at);
    EXPECT_EQ(t().fields(click, "Int Int"), (std::vector<ts::Field>{f::Int(mapped.x()), f::Int(mapped.y())}));
    ASSERT_TRUE(pumpUntil([&] { return t().count(wire::ZR_RETURN, kGrid) == before + 1; }));
    const int read = t().find(wire::ZR_RETURN, kGrid, click);
    EXPECT_EQ(t().fields(read, "Int"), std::vector<ts::Field>{f::Int(2)});
    // a press on the title frame is a click too
    EXPECT_TRUE(waits(hook, [&] { QTest::mousePress(grid->leftFrame(), Qt::LeftButton, {}, QPoint(5, 120)); }));
    QTest::mouseRelease(grid->leftFrame(), Qt::LeftButton, {}, QPoint(5, 120));
    EXPECT_EQ(t().count(wire::ZR_CLICK_2, kGrid), 2);
    // a right press: ZR_MOUSEDOWN with the point
    readRowAfterClick = false;
    const QPoint right(2 * rf->columnWidth() + 1, 66 + 2 * 17 + 4);
    QTest::mousePress(rf, Qt::RightButton, {}, right);
    QTest::mouseRelease(rf, Qt::RightButton, {}, right);
    ASSERT_TRUE(
        pumpUntil([&] { return t().count(wire::ZR_MOUSEDOWN, kGrid) == 1 && hook->blockCount() == 0; }));
    const QPoint rightMapped = rf->mapTo(grid->splitter(), right);
    EXPECT_EQ(t().fields(t().find(wire::ZR_MOUSEDOWN, kGrid), "Int Int"),
              (std::vector<ts::Field>{f::Int(rightMapped.x()), f::Int(rightMapped.y())}));
    EXPECT_EQ(rf->cursor().row, 2u);
    // the focus moves from one grid to the other: the window reports the change
    ASSERT_TRUE(focusOn(grid, hook));
    const int focusBefore = t().count(wire::ZR_FOCUSCHANGED, kForm);
    ZrCalendGrid* other = hookOf<TZRCalendGridHook>(*client, kOther)->grid();
    ASSERT_TRUE(focusOn(other, hook));
    ASSERT_TRUE(pumpUntil([&] { return t().count(wire::ZR_FOCUSCHANGED, kForm) > focusBefore; }));
    int last = -1;
    for (int i = t().find(wire::ZR_FOCUSCHANGED, kForm); i >= 0;
         i = t().find(wire::ZR_FOCUSCHANGED, kForm, i + 1))
        last = i;
    const auto fields = t().fields(last, "HandleC HandleC Char");
    EXPECT_EQ(fields.at(0), f::HandleC(kGrid));
    EXPECT_EQ(fields.at(1), f::HandleC(kOther));
}

INSTANTIATE_TEST_SUITE_P(DayZero, GridSession, ::testing::Values(0, 2));

// The demonstration: the grid filled with a week of intervals; a click comes back in the title
// with the row the server read.
TEST(SchedulingGridDemo, AWeekOfIntervalsAndAClickTheServerReadsBack) {
    DemoSession demo(true);
    const ts::demo::Options& options = demo.options;
    ts::Server& server = *demo.server;
    SessionClient& client = *demo.client;
    ASSERT_TRUE(demo.formShown([&] { return hookOf<TZRCalendGridHook>(client, ts::demo::kSchedGrid) != nullptr; })) << server.wait(1s).text();
    TWindowHook* hook = demo.hook;
    TModalDialog* window = demo.window;
    ZrCalendGrid* grid = hookOf<TZRCalendGridHook>(client, ts::demo::kSchedGrid)->grid();
    ASSERT_NE(grid, nullptr);
    const auto expected = ts::demo::schedIntervals();
    ASSERT_EQ(grid->intervals().items.size(), expected.size());
    EXPECT_EQ(expected.size(), size_t(ts::demo::kSchedRooms * ts::demo::kSchedDays));
    EXPECT_EQ(grid->intervals().rowCount, uint32_t(ts::demo::kSchedRooms));
    for (size_t i = 0; i < expected.size(); ++i) {
        const TCalendGridInterval& got = *grid->intervals().items[i];
        EXPECT_EQ(got.row + 1, uint32_t(expected[i].row)) << i;
        EXPECT_EQ(got.start + 1, uint32_t(expected[i].start)) << i;
        EXPECT_EQ(got.end + 1, uint32_t(expected[i].end)) << i;
    }
    auto* folder = window->findChild<TFolder*>();
    ASSERT_NE(folder, nullptr);
    ASSERT_TRUE(folder->isAncestorOf(grid));
    QTest::mouseClick(folder->tabBar(), Qt::LeftButton, {}, folder->tabBar()->tabRect(2).center());
    ASSERT_TRUE(pumpUntil([&] { return folder->currentTab() == 2 && hook->blockCount() == 0 && grid->isVisible() && grid->rightFrame()->height() > 65 + 3 * 17; }));
    // a click on the third row's band
    TZRCalendGridRightFrame* rf = grid->rightFrame();
    QTest::mouseClick(rf, Qt::LeftButton, {}, QPoint(5, 66 + 2 * 17 + 4));
    const QString title = QString::fromLatin1(ts::demo::titleAfterGridRow(options, 3).c_str());
    EXPECT_TRUE(pumpUntil([&] { return window->windowTitle() == title; })) << window->windowTitle().toStdString();

    ASSERT_TRUE(pumpUntil([&] { return hook->blockCount() == 0; }));
    window->close();
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    const ts::Result r = server.wait(10s);
    EXPECT_TRUE(r.ok) << r.text();
}

}  // namespace

}  // namespace controls_calendgrid_session_test
