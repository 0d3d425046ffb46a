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
constexpr uint16_t kWinState = 0x84C6;  // ZR_TWINSTATE
constexpr uint16_t kCreateCalendGrid = 0x0188, kProgLanguage = 0x0461;
constexpr uint16_t kSetDateIni = 0x018A, kSetArray = 0x018B, kGotoInter = 0x018C, kDefColor = 0x0191, kSetResol = 0x0192;
constexpr uint16_t kFillAll = 0x0196, kChZoom = 0x01A4, kGoNext = 0x01A9, kGoPrev = 0x01AA, kTopMsg = 0x01AB, kReset = 0x01DB;
constexpr uint16_t kTimeUnit = 0x048E, kChgColor = 0x818D, kChgPos = 0x818E, kDelete = 0x818F, kGetTime = 0x8190;
constexpr uint16_t kGetEsc = 0x81A5, kGetFim = 0x81A6, kGetInit = 0x81A7, kGetLine = 0x81A8;
constexpr uint16_t kHasSrvClick = 0x0085, kHasSrvMouseDown = 0x0088, kClick2 = 0x8232, kMouseDown = 0x00A6;

double serial(const QDate& d, int language) { return double(QDate(1899, 12, language == 2 ? 31 : 30).daysTo(d)); }

// One message of the server's set-up and, for a question, the answer's kind and expected field.
struct Step {
    ts::Message message;
    const char* kind = nullptr;
    ts::Field answer{};
};

ts::Message array(const char* title, int row, int start, int end, uint32_t colour, const char* hint) {
    return {kGrid, kSetArray, {f::String(title), f::Int(row), f::Int(start), f::Int(end), f::Color(colour), f::String(hint)}};
}
Step ask(uint16_t code, std::vector<ts::Field> fields, bool answer) { return {{kGrid, code, std::move(fields)}, "Boolean", f::Boolean(answer)}; }
Step askText(uint16_t code, std::vector<ts::Field> fields, const char* text) { return {{kGrid, code, std::move(fields)}, "String", f::String(text)}; }
Step askInt(uint16_t code, int value) { return {{kGrid, code, {}}, "Int", f::Int(value)}; }

// 2 March 2026, resolution 4 (15 minutes a column); then day mode (6 hours a column).
std::vector<Step> gridSetup(int language) {
    return {
        {{kGrid, kSetDateIni, {f::Datetime(serial({2026, 3, 2}, language))}}},
        {{kGrid, kSetResol, {f::Int(4)}}},
        {array("Sala 1", 1, 1, 5, 0x0000FF, "Revis\xE3o")},  // columns 0 to 3 of row 0
        {array("Sala 1", 1, 3, 3, 0x0000FF, "vazio")},        // start = end: nothing
        {array("zero", 0, 1, 5, 0x0000FF, "")},               // row 0 and column 0 name nothing
        {array("zero", 1, 0, 5, 0x0000FF, "")},
        {array("Sala 2 com um t\xEDtulo bem mais comprido que a coluna", 3, 10, 14, 0x00FF00, "Aula")},
        {array("", 3, 20, 22, 0x00FF00, "Prova")},
        askText(kGetTime, {f::Int(1), f::Int(1)}, "02/03/26 00:00 - 02/03/26 01:00 - Revis\xE3o"),
        askText(kGetTime, {f::Int(1), f::Int(2)}, ""),
        askText(kGetTime, {f::Int(0), f::Int(1)}, ""),
        ask(kChgColor, {f::Int(1), f::Int(1), f::Color(0xFF0000)}, true),
        ask(kChgColor, {f::Int(2), f::Int(1), f::Color(0xFF0000)}, false),
        ask(kChgColor, {f::Int(0), f::Int(1), f::Color(0xFF0000)}, false),
        // row, start column, new start, new end
        ask(kChgPos, {f::Int(1), f::Int(1), f::Int(2), f::Int(6)}, true),
        ask(kChgPos, {f::Int(1), f::Int(2), f::Int(6), f::Int(6)}, false),
        ask(kChgPos, {f::Int(1), f::Int(2), f::Int(0), f::Int(3)}, false),
        askText(kGetTime, {f::Int(1), f::Int(2)}, "02/03/26 00:15 - 02/03/26 01:15 - Revis\xE3o"),
        askText(kGetEsc, {}, "1 Intervalo = 3 Pixels"),
        askInt(kGetLine, 1),
        askInt(kGetInit, 0),  // the cursor at column 1: no interval
        askInt(kGetFim, 0),
        {{kGrid, kGoNext, {}}},
        askInt(kGetInit, 2),
        askInt(kGetFim, 6),
        {{kGrid, kGoPrev, {}}},  // none before it
        askInt(kGetInit, 2),
        // accepted and ignored; zoom levels outside 1 to 8 change nothing
        {{kGrid, kGotoInter, {f::Int(3), f::Int(4)}}},
        {{kGrid, kFillAll, {f::Boolean(true)}}},
        askInt(kGetLine, 1),  // the cursor stayed
        askInt(kGetInit, 2),
        askText(kGetTime, {f::Int(1), f::Int(2)}, "02/03/26 00:15 - 02/03/26 01:15 - Revis\xE3o"),
        {{kGrid, kChZoom, {f::Int(0)}}},
        {{kGrid, kChZoom, {f::Int(9)}}},
        {{kGrid, kChZoom, {f::Int(4)}}},
        {{kGrid, kTimeUnit, {f::Int(1)}}},
        askText(kGetTime, {f::Int(1), f::Int(2)}, "02/03/26 06:00 - 03/03/26 06:00 - Revis\xE3o"),
        {{kGrid, kTimeUnit, {f::Int(0)}}},
        {{kGrid, kDefColor, {f::Color(0x00FFFF)}}},
        {{kGrid, kTopMsg, {f::String("Salas")}}},
        ask(kDelete, {f::Int(3), f::Int(20)}, true),
        ask(kDelete, {f::Int(3), f::Int(20)}, false),
        ask(kDelete, {f::Int(0), f::Int(10)}, false),
        {{kGrid, kReset, {}}},
        askText(kGetTime, {f::Int(1), f::Int(2)}, ""),
        ask(kChgColor, {f::Int(1), f::Int(2), f::Color(0)}, false),
        // the grid the clicks work on: rows 1 to 3
        {array("Ana", 1, 1, 9, 0x0000FF, "")},
        {array("Bia", 2, 5, 9, 0x00FF00, "")},
        {array("Caio", 3, 2, 4, 0xFF0000, "")},
        {{kGrid, kHasSrvClick, {f::Boolean(true)}}},
        {{kGrid, kHasSrvMouseDown, {f::Boolean(true)}}},
        askInt(kGetLine, 1),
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
        pack.push_back({kForm, ts::kReturn, {}});
        s.sendPack(pack);
        setupDone = true;
    }

    void start(int language) {
        steps = gridSetup(language);
        std::vector<ts::Message> messages{{1, kProgLanguage, {f::Int(language)}}};
        const auto bounds = [](uint16_t id, int x) {
            return ts::Message{id, kSetBounds, {f::Boolean(false), f::Coords(x), f::Coords(10), f::Coords(560), f::Coords(260)}};
        };
        const auto made = form({control(kCreateCalendGrid, kGrid, 0, {bounds(kGrid, 10)}), control(kCreateCalendGrid, kOther, 0, {bounds(kOther, 600)})});
        messages.insert(messages.end(), made.begin(), made.end());
        server = std::make_unique<ts::Server>(responder.script(messages, [this](ts::Session& s, const ts::Message& m, bool& done) {
            if (m.code == kWinState && m.objectId == kForm && !started) {
                started = true;
                sendSetup(s);
                return true;
            }
            if (m.code == ts::kReturn && m.objectId == kGrid && !setupDone) {
                sendSetup(s);
                return true;
            }
            // a click: the server asks for the cursor's row before it answers
            if (m.code == kClick2 && m.objectId == kGrid && readRowAfterClick) {
                s.sendPack({{kGrid, kGetLine, {}}});
                return true;
            }
            if (m.code == kMouseDown && m.objectId == kGrid) {
                s.sendPack({{kGrid, ts::kReturn, {}}});
                return true;
            }
            if (m.code == ts::kReturn && m.objectId == kGrid && setupDone) {
                s.sendPack({{kGrid, ts::kReturn, {}}});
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
        EXPECT_EQ(gridHook->createCode(), kCreateCalendGrid);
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
        at = t().find(ts::kReturn, kGrid, at);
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
    const int before = t().count(ts::kReturn, kGrid);
    EXPECT_TRUE(waits(hook, [&] { QTest::mousePress(rf, Qt::LeftButton, {}, at); }));
    QTest::mouseRelease(rf, Qt::LeftButton, {}, at);
    EXPECT_EQ(rf->cursor().row, 1u);
    EXPECT_EQ(rf->cursor().col, 6u);
    const int click = t().find(kClick2, kGrid);
    ASSERT_GE(click, 0);
    const QPoint mapped = rf->mapTo(grid->splitter(), at);
    EXPECT_EQ(t().fields(click, "Int Int"), (std::vector<ts::Field>{f::Int(mapped.x()), f::Int(mapped.y())}));
    ASSERT_TRUE(pumpUntil([&] { return t().count(ts::kReturn, kGrid) == before + 1; }));
    const int read = t().find(ts::kReturn, kGrid, click);
    EXPECT_EQ(t().fields(read, "Int"), std::vector<ts::Field>{f::Int(2)});
    // a press on the title frame is a click too
    EXPECT_TRUE(waits(hook, [&] { QTest::mousePress(grid->leftFrame(), Qt::LeftButton, {}, QPoint(5, 120)); }));
    QTest::mouseRelease(grid->leftFrame(), Qt::LeftButton, {}, QPoint(5, 120));
    EXPECT_EQ(t().count(kClick2, kGrid), 2);
    // a right press: ZR_MOUSEDOWN with the point
    readRowAfterClick = false;
    const QPoint right(2 * rf->columnWidth() + 1, 66 + 2 * 17 + 4);
    QTest::mousePress(rf, Qt::RightButton, {}, right);
    QTest::mouseRelease(rf, Qt::RightButton, {}, right);
    ASSERT_TRUE(pumpUntil([&] { return t().count(kMouseDown, kGrid) == 1 && hook->blockCount() == 0; }));
    const QPoint rightMapped = rf->mapTo(grid->splitter(), right);
    EXPECT_EQ(t().fields(t().find(kMouseDown, kGrid), "Int Int"), (std::vector<ts::Field>{f::Int(rightMapped.x()), f::Int(rightMapped.y())}));
    EXPECT_EQ(rf->cursor().row, 2u);
    // the focus moves from one grid to the other: the window reports the change
    ASSERT_TRUE(focusOn(grid, hook));
    const int focusBefore = t().count(kFocusChanged, kForm);
    ZrCalendGrid* other = hookOf<TZRCalendGridHook>(*client, kOther)->grid();
    ASSERT_TRUE(focusOn(other, hook));
    ASSERT_TRUE(pumpUntil([&] { return t().count(kFocusChanged, kForm) > focusBefore; }));
    int last = -1;
    for (int i = t().find(kFocusChanged, kForm); i >= 0; i = t().find(kFocusChanged, kForm, i + 1)) last = i;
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
