// What a stream of real input makes the client send, against what the same stream makes it send
// typed slowly against a server that answers at once, on a real X server: a private Xvfb with jwm,
// the client on the xcb platform, xdotool typing and clicking. A seed makes the stream: clicks on
// fields (dates, amounts, names, and the same kinds in the cells of a grid container), values typed
// into the clicked field, Tab and Backtab (after a value, or walking over fields without one). The
// server asks the client to refresh inside the exchange of every focus report, as a server's work
// on leaving a field speaks to the client before it answers. The stream is typed at a person's 14 keys/s and as a burst against a server 150 and 300 ms away;
// what the server receives - every message of the client's own, in order: focus reports, values,
// clicks, keys (code, object and fields; the windows' coordinates, activations and answers to the
// server's requests aside) - must be what the same stream gave typed slowly, each step once the
// client waits for nothing, against a server that answers at once.
//
// CI runs the table of runs below. One run again: LF_DIFF=seed:keys-per-second:delay-ms, with
// keys-per-second 0 for a burst (e.g. LF_DIFF=41:0:300); the stream is printed with each run.
#include "entrysession.h"
#include "silentquestion.h"
#include "subwindowclose.h"

#include "remote/input/eventbuffer.h"
#include "remote/controls/registration.h"
#include "remote/windows/dialoghook.h"
#include "remote/windows/folder.h"
#include "remote/windows/tdialog.h"
#include "remote/windows/waitdialogs.h"
#include "remote/windows/workspace.h"
#include "remote/entry/gethook.h"
#include "remote/entry/registration.h"
#include "remote/entry/tget.h"
#include "tests/support/desktop.h"
#include "tests/support/shareddesktop.h"
#include "tests/support/unavailable.h"
#include "tests/support/wirecodes.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

// The xcb platform's D-Bus connection keeps a buffer the library never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

namespace f = ts::f;
namespace v = ts::v;
using entrysession::serial;

// ---- the form ----

enum class Kind { Date, Amount, Name };
struct FieldSpec {
    uint16_t id;
    Kind kind;
    int cell;  // 0: on the form; otherwise the grid container's cell, numbered from 1 along the rows
};
constexpr uint16_t kGrid = 330;
constexpr int kGridRows = 2, kGridColumns = 2;
constexpr FieldSpec kFields[] = {
    {300, Kind::Date, 0},   {301, Kind::Amount, 0}, {302, Kind::Name, 0},   {303, Kind::Date, 0},
    {304, Kind::Amount, 0}, {305, Kind::Name, 0},   {306, Kind::Amount, 0}, {307, Kind::Name, 0},
    {331, Kind::Amount, 1}, {332, Kind::Name, 2},   {333, Kind::Date, 3},   {334, Kind::Amount, 4},
};
constexpr int kFieldCount = int(std::size(kFields));
constexpr const char* kAmountPicture = "@E 999,999.99";
constexpr const char* kNamePicture = "@! XXXXXXXXXX";
constexpr int kNameWidth = 10;
// Not compared: the answers to the server's requests, the coordinates sent before each report,
// the window's activation and state, the session's pulse.

std::vector<ts::Message> formMessages() {
    std::vector<std::vector<ts::Message>> controls;
    int row = 0;
    for (const FieldSpec& s : kFields) {
        std::vector<ts::Message> setup;
        if (s.kind == Kind::Amount) setup.push_back({s.id, wire::ZR_SETPICTURE, {f::String(kAmountPicture)}});
        if (s.kind == Kind::Name) setup.push_back({s.id, wire::ZR_SETPICTURE, {f::String(kNamePicture)}});
        const ts::Variant start =
            s.kind == Kind::Date ? v::D(serial(2024, 1, 1)) : s.kind == Kind::Amount ? v::N(1234.5) : v::C("NOME");
        setup.push_back({s.id, wire::ZR_UPDATECLIENTVALUE, {f::Value(start)}});
        const QRect at = s.cell ? QRect(0, 0, 150, 24) : QRect(10 + 205 * (row % 3), 10 + 30 * (row / 3), 200, 24);
        if (!s.cell) ++row;
        controls.push_back(
            formsession::placed(wire::ZR_CREATEGET, s.id, formsession::kForm, formsession::kForm, at, setup));
    }
    // the grid container, its cells holding the fields of the last rows of the table
    auto property = [](const char* name, ts::Variant value) {
        return ts::Message{kGrid, wire::ZR_SETPROPERTY, {f::String(name), f::Variant(std::move(value))}};
    };
    std::vector<ts::Message> grid = formsession::placed(
        wire::ZR_CREATETGRIDCONTAINER, kGrid, formsession::kForm, formsession::kForm,
        QRect(10, 120, 420, 110),
        {property("SET_ROWCOUNT", v::N(kGridRows)), property("SET_COLCOUNT", v::N(kGridColumns)),
         property("SET_COLWIDTH", v::C("1;190")), property("SET_COLWIDTH", v::C("2;190"))});
    for (const FieldSpec& s : kFields)
        if (s.cell) {
            const int r = (s.cell - 1) / kGridColumns + 1, c = (s.cell - 1) % kGridColumns + 1;
            grid.push_back(property("SET_CELLWIDGET", v::C(std::to_string(r) + ";" + std::to_string(c) + ";" +
                                                          std::to_string(s.id))));
        }
    controls.push_back(grid);
    std::vector<ts::Message> m{{1, wire::ZR_SETDATEFORMAT, {f::String("dd/mm/yy")}}};
    const std::vector<ts::Message> form = entrysession::form(controls);
    m.insert(m.end(), form.begin(), form.end());
    return m;
}

// ---- the stream ----

// One step: a click on a field, a value typed, or a key (Tab, Backtab).
struct Step {
    enum What { Click, Type, Key } what;
    int field = -1;     // Click: the field's index in kFields
    std::string text;   // Type: the characters; Key: the key's name for xdotool
};

std::string describe(const std::vector<Step>& steps) {
    std::string out;
    for (const Step& s : steps) {
        switch (s.what) {
        case Step::Click: out += " click " + std::to_string(kFields[s.field].id); break;
        case Step::Type: out += " \"" + s.text + "\""; break;
        case Step::Key: out += " <" + s.text + ">"; break;
        }
    }
    return out;
}

int keysOf(const std::vector<Step>& steps) {
    int n = 0;
    for (const Step& s : steps) n += s.what == Step::Type ? int(s.text.size()) : 1;
    return n;
}

// About `keys` keys made by the seed. A value is typed only where the field is known (just
// clicked); Tab and Backtab end a value or walk on over fields without one.
std::vector<Step> makeStream(unsigned seed, int keys) {
    std::mt19937 random(seed);
    auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    auto endKey = [&] { return pick(0, 3) == 0 ? std::string("shift+Tab") : std::string("Tab"); };
    std::vector<Step> steps;
    int last = -1;
    while (keysOf(steps) < keys) {
        if (pick(0, 4) == 0 && last >= 0) {
            for (int n = pick(1, 3); n > 0; --n) steps.push_back({Step::Key, -1, endKey()});
            continue;
        }
        int field = pick(0, kFieldCount - 1);
        if (field == last) field = (field + 1) % kFieldCount;
        last = field;
        steps.push_back({Step::Click, field, {}});
        std::string text;
        switch (kFields[field].kind) {
        case Kind::Date: {  // a whole date fills its field, which moves on by itself
            char d[16];
            std::snprintf(d, sizeof d, "%02d%02d%04d", pick(1, 28), pick(1, 12), pick(1950, 2049));
            text = d;
            break;
        }
        case Kind::Amount: text = std::to_string(pick(0, 99999)); break;
        case Kind::Name:
            for (int c = pick(1, kNameWidth - 1); c > 0; --c) text += char('a' + pick(0, 25));
            break;
        }
        steps.push_back({Step::Type, -1, text});
        if (kFields[field].kind != Kind::Date || pick(0, 2) == 0) steps.push_back({Step::Key, -1, endKey()});
    }
    return steps;
}

// ---- what the server receives ----

std::string hexOf(const std::string& bytes) {
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02X", c);
        out += b;
    }
    return out;
}

// The client's own messages from `from` on, one line each: code, object and fields.
std::vector<std::string> messagesOf(const Transcript& t, size_t from) {
    std::vector<std::string> out;
    const std::vector<ts::Message> all = t.messages();
    for (size_t i = from; i < all.size(); ++i) {
        const ts::Message& m = all[i];
        if (m.code == wire::ZR_RETURN || m.code == wire::ZR_ACKL || m.code == wire::ZR_UPDATESERVERCOORDS ||
            m.code == wire::ZR_TWINHASFOCUS || m.code == wire::ZR_TWINSTATE)
            continue;
        char head[24];
        std::snprintf(head, sizeof head, "%04X@%u", m.code, unsigned(m.objectId));
        std::string line = head;
        if (m.code == wire::ZR_FOCUSCHANGED) {
            const auto fl = t.fields(int(i), "HandleC HandleC Char");
            line += " focus " + std::to_string(fl.at(0).integer) + ">" + std::to_string(fl.at(1).integer) + " reason " +
                    char(fl.at(2).integer);
        } else if (m.code == wire::ZR_UPDATEGETSERVERVALUE) {
            const ts::Variant x = t.fields(int(i), "Value").at(0).variant;
            line += " value " + std::string(1, x.type) + " " +
                    (x.type == 'C' ? "\"" + x.text + "\"" : std::to_string(x.number));
        } else {
            line += " " + hexOf(t.body(int(i)));
        }
        out.push_back(line);
    }
    return out;
}

ts::Server::Options slowClient() {
    ts::Server::Options o;
    o.acceptWithin = std::chrono::seconds(60);
    return o;
}

// ---- the runs ----

struct StreamRun {
    unsigned seed;
    int keysPerSecond;  // 0: a burst, as fast as the keys go
    int delayMs;        // the server's answer delay
};

// Bounded for CI: each seed once slowly against a server at once, then at 14 keys/s and as a
// burst, against 150 and 300 ms.
const StreamRun kRuns[] = {
    {41, 14, 150}, {41, 0, 300}, {42, 14, 300}, {42, 0, 150}, {43, 0, 300}, {44, 14, 150},
};

class Differential : public OnASharedDesktop<Differential, StreamRun> {
protected:
    // The slow run's messages, by seed.
    static std::map<unsigned, std::vector<std::string>> slow;
};
std::map<unsigned, std::vector<std::string>> Differential::slow;

// Runs the stream against a server `delayMs` away; `keysPerSecond` -1 types it slowly, each step
// once the client waits for nothing. The client's messages from the form's start, or a failure.
::testing::AssertionResult typeStream(const Desktop& desktop, const std::vector<Step>& steps, int keysPerSecond,
                                      int delayMs, std::vector<std::string>& got) {
    registerEntryHooks();
    Responder responder;
    responder.answerDelay = std::chrono::milliseconds(delayMs);
    // The server's work on a field the focus left (its checks, its look-ups) speaks to the client
    // before the report's answer: here a refresh of the window, inside the report's exchange.
    const auto react = [](ts::Session& s, const ts::Message& m, bool& done) {
        if (m.code == wire::ZR_FOCUSCHANGED) s.sendPack({{1, wire::ZR_REFRESH, {}}});
        return entrysession::endOnClose(s, m, done);
    };
    ts::Server server(responder.script(formMessages(), react), slowClient());
    server.start();
    SessionClient client(server.port());
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) return ::testing::AssertionFailure() << "not on xcb";
    TWindowHook* hook =
        formsession::activeForm(client, [&] { return hookOf<TGetHook>(client, kFields[kFieldCount - 1].id) != nullptr; });
    if (!hook) return ::testing::AssertionFailure() << "no form: " << server.wait(1s).text();
    if (!desktop.activate(hook->widget())) return ::testing::AssertionFailure() << "the form could not be activated";
    QPointer<TWindowHook> form(hook);
    TEventBuffer* buffer = client.session->inputBuffer();
    const auto idle = [&] {
        return !form || (form->blockCount() == 0 && buffer->isEmpty() && !buffer->hasReplayCopies());
    };
    pumpUntil(idle, 20s);
    pumpFor(200ms);
    const size_t from = responder.transcript.messages().size();
    const bool slowly = keysPerSecond < 0;
    const auto pause = std::chrono::milliseconds(slowly ? 120 : keysPerSecond > 0 ? 1000 / keysPerSecond : 1);
    for (const Step& s : steps) {
        if (!form) break;
        switch (s.what) {
        case Step::Click: {
            auto* h = hookOf<TGetHook>(client, kFields[s.field].id);
            if (!h || !h->field()) return ::testing::AssertionFailure() << "no field " << kFields[s.field].id;
            desktop.click(h->field());
            break;
        }
        case Step::Type: desktop.typeAt(s.text, pause); break;
        case Step::Key: desktop.key(s.text); break;
        }
        if (slowly) {
            pumpUntil(idle, 20s);
            pumpFor(100ms);
        } else if (keysPerSecond > 0) {
            std::this_thread::sleep_for(pause);
        }
    }
    // Everything typed has been replayed and answered; a message still to come would come by now.
    pumpUntil(idle, 60s);
    if (form) pumpFor(std::chrono::milliseconds(500 + 2 * delayMs));
    pumpUntil(idle, 20s);
    got = messagesOf(responder.transcript, from);
    if (!form) return ::testing::AssertionFailure() << "the session ended during the stream";
    formsession::closeForm(form, client, server);
    return ::testing::AssertionSuccess();
}

// The messages of a run against those of the slow run, one by one: where they part, and the
// variable that runs it again.
void expectSameMessages(const std::vector<std::string>& got, const std::vector<std::string>& expected,
                        const std::string& again) {
    size_t same = 0;
    while (same < got.size() && same < expected.size() && got[same] == expected[same]) ++same;
    std::string diff;
    for (size_t i = same; i < std::max(got.size(), expected.size()) && i < same + 8; ++i)
        diff += "  #" + std::to_string(i) + " slowly " + (i < expected.size() ? expected[i] : "nothing") + "\n" +
                "  #" + std::to_string(i) + " now    " + (i < got.size() ? got[i] : "nothing") + "\n";
    std::string all;
    for (const std::string& line : expected) all += "  " + line + "\n";
    EXPECT_EQ(got, expected) << "the first " << same << " messages agree; then:\n"
                             << diff << "typed slowly, the server received:\n"
                             << all << "again with " << again;
}

TEST_P(Differential, TheServerReceivesWhatTheStreamTypedSlowlyGives) {
    const StreamRun run = GetParam();
    const std::vector<Step> steps = makeStream(run.seed, 50);
    std::printf("seed %u, %s, answers %d ms late, %d keys:%s\n", run.seed,
                run.keysPerSecond ? (std::to_string(run.keysPerSecond) + " keys/s").c_str() : "a burst", run.delayMs,
                keysOf(steps), describe(steps).c_str());
    if (!slow.count(run.seed)) {
        std::vector<std::string> base;
        ASSERT_TRUE(typeStream(*desktop, steps, -1, 0, base)) << "typed slowly";
        slow[run.seed] = base;
    }
    const std::vector<std::string>& expected = slow[run.seed];
    std::vector<std::string> got;
    ASSERT_TRUE(typeStream(*desktop, steps, run.keysPerSecond, run.delayMs, got));
    expectSameMessages(got, expected,
                       "LF_DIFF=" + std::to_string(run.seed) + ":" + std::to_string(run.keysPerSecond) + ":" +
                           std::to_string(run.delayMs));
}

std::vector<StreamRun> runs() {
    if (const char* one = std::getenv("LF_DIFF")) {
        StreamRun r{};
        if (std::sscanf(one, "%u:%d:%d", &r.seed, &r.keysPerSecond, &r.delayMs) == 3 && r.keysPerSecond >= 0 &&
            r.keysPerSecond <= 1000 && r.delayMs >= 0 && r.delayMs <= 2000)
            return {r};
        std::fprintf(stderr, "LF_DIFF=seed:keys-per-second:delay-ms, e.g. 41:0:300; the table runs\n");
    }
    return {std::begin(kRuns), std::end(kRuns)};
}

INSTANTIATE_TEST_SUITE_P(Seeds, Differential, ::testing::ValuesIn(runs()), [](const ::testing::TestParamInfo<StreamRun>& p) {
    return "seed" + std::to_string(p.param.seed) + "_" +
           (p.param.keysPerSecond ? std::to_string(p.param.keysPerSecond) + "keys" : std::string("burst")) + "_" +
           std::to_string(p.param.delayMs) + "ms";
});

// ---- the demonstration: every kind of control, and a close from every door ----
//
// A seed makes a stream over the demonstration's form: clicks on the memo, the edit fields, the
// push buttons, the check box, the combo box (its list opened, a Down and Return), the list box,
// the radio buttons, the browse, the tree, the folder's tabs, the calendar and the grid (on their
// pages); characters, Delete, Backspace, Home, End and the arrows typed where a field has the focus;
// Tab and Backtab; a lone mnemonic letter or Alt and the letter of a button ("Título", "Contar",
// "Olá"). The stream ends with a close from a door picked by the seed: Escape in the form, Alt+F4,
// the window manager's close, the title bar's close button (the top window's, or the form's
// sub-window's in the workspace), the workspace tab's close button, or Alt+F4 on the wait box of
// "Sobre". The form stands in the workspace, or is a top-level form or dialog of its own. The
// server answers at once, 150 or 300 ms late, or stops for a while in the stream's second half, on
// a request the client waits for: the question comes and is answered "Não", or is taken down by the
// server's answer. Every run must end the session through the close, and send what the same stream
// sends typed slowly against a server at once (with what the server read back in an exchange and
// the memo's text as the focus leaves it); the close must reach the server once, and a silent run
// must bring the question. A second generator of the seed adds edits back into typed text, two
// presses of one button, work-time marks and the server's question before the close
// (makeDemoStream); a third, what is open when a click or the close comes: a combo box's list or
// the menu bar's menu opened and a field beside it clicked, the close made with the list or the
// menu open (the window manager's own request: the pop-up holds the pointer and the keys), or
// with the server's message box up inside the click of "Título" (the box answered Ok after it;
// the close must be carried out once, after the click's answer); a fourth, the list box's context
// menu (a right click, its menu opened once the press has its answer and seen by the person, then
// one of its entries chosen or a field beside clicked; the close made with it open) and keys typed
// at the server's box before it is answered (letters and Tab, which it keeps and stays up with,
// then Return, Alt and its button's letter, or a click). A top-level form opens at the
// toolkit's size, which hides most of its controls: the person draws it out to the form's size
// first. (Other runs: LF_DEMODIFF, runs separated by commas, each
// seed:window:keys-per-second:delay-ms:silence[:p|:a|:b], window w, f or d, silence n (none), q
// ("Não") or t (taken down), ":p" the seed's own steps only, ":a" the stream before what is open
// when a click or the close comes, ":b" the stream before the context menu and the keys at the
// box, e.g. LF_DEMODIFF=51:w:0:150:n; or a range of seeds, e.g.
// LF_DEMODIFF=6000-6249 (demoRuns); keys-per-second -1 types the stream slowly twice, which checks
// that the slow run itself holds.)
namespace demostream {

namespace demo = ts::demo;
using Window = demo::Options::Window;

enum class Kind { Memo, Name, Date, Amount, YesNo, Check, Combo, List, Radio, Browse, Tree, Button, Calendar, Grid };
struct Control {
    uint16_t id;
    Kind kind;
    int page;  // 0: outside the folder; otherwise the folder's page it is on (from 1)
};
constexpr Control kControls[] = {
    {demo::kMemoField, Kind::Memo, 0},   {demo::kNameField, Kind::Name, 0},     {demo::kDateField, Kind::Date, 0},
    {demo::kAmountField, Kind::Amount, 0}, {demo::kYesNoField, Kind::YesNo, 0}, {demo::kCheckBox, Kind::Check, 0},
    {demo::kComboBox, Kind::Combo, 0},   {demo::kListBox, Kind::List, 0},       {demo::kRadioGroup, Kind::Radio, 0},
    {demo::kBrowse, Kind::Browse, 0},    {demo::kDemoTree, Kind::Tree, 0},      {demo::kTopButton, Kind::Button, 0},
    {demo::kLeftButton, Kind::Button, 0}, {demo::kOkButton, Kind::Button, 0},   {demo::kCancelButton, Kind::Button, 0},
    {demo::kClientButton, Kind::Button, 1}, {demo::kCalendar, Kind::Calendar, 2}, {demo::kSchedGrid, Kind::Grid, 3},
};
constexpr int kPageCount = 4;

enum class Door { Escape, AltF4, Manager, TitleBar, TabClose, WaitBox, UnderBox, ListOpen, MenuOpen, ContextOpen };
const char* doorName(Door d) {
    switch (d) {
    case Door::Escape: return "Escape";
    case Door::AltF4: return "Alt+F4";
    case Door::Manager: return "the window manager's close";
    case Door::TitleBar: return "the title bar's close button";
    case Door::TabClose: return "the tab's close button";
    case Door::WaitBox: return "Alt+F4 on the wait box";
    case Door::UnderBox: return "a close of the form while the server's box is up inside the click of \"T\xC3\xADtulo\"";
    case Door::ListOpen: return "the window manager's close with the combo box's list open";
    case Door::MenuOpen: return "the window manager's close with the menu bar's menu open";
    case Door::ContextOpen: return "the window manager's close with the list box's context menu open";
    }
    return "";
}

struct DStep {
    // Click: a left click; RightClick: a right click (on the list box: its context menu opens, and
    // the person waits to see it); Entry: a click on an entry of the context menu the person sees.
    enum What { Click, Keys, RightClick, Entry } what;
    uint16_t control = 0;  // Click, RightClick: the control (demo::kPages: a tab of the folder)
    int tab = -1;          // Click on the folder: the tab; Entry: the entry (from 0)
    double fx = 0.5, fy = 0.5;  // Click: where in the control, as parts of its width and height
    std::vector<std::string> keys;  // Keys: xdotool's names
};

std::string joined(const std::vector<std::string>& keys) {
    std::string out;
    for (size_t i = 0; i < keys.size(); ++i) out += (i ? " " : "") + keys[i];
    return out;
}

struct DStream {
    std::vector<DStep> steps;
    Door door = Door::Escape;
    // Typed on after the close while the server is silent, until the question comes: letters that
    // are neither a mnemonic of the question ("Sim", "Não") nor of the form, and Tab.
    std::vector<std::string> tail;
    int keys = 0;
    bool plain = false;  // the seed's own steps only
    // The server asks before the form closes (a message box inside the close's exchange): the
    // person answers "Não", and once the form waits for nothing closes it again through the window
    // manager and answers "Sim". (Not asked: the workspace's close, its tab's close button.)
    bool asked = false;
    // Door::UnderBox: the close made while the box is up, through the window manager's own request
    // (a task bar's close) or the close button the person sees (the top window's title bar; the
    // form's sub-window in the workspace).
    bool underBoxByButton = false;
    int boxClick = 0;  // the number of the click of "Título" whose exchange shows the box (the slow run's)
    // Door::UnderBox: keys typed at the server's box after the close, before its answer (letters that
    // are none of its keys, and Tab: the box keeps them, and stays), and how it is answered: Return
    // (its button's key), Alt and its button's letter, or a click on the button (empty).
    std::vector<std::string> boxKeys;
    std::string boxAnswer;
    std::string text() const {
        std::string out;
        char at[48];
        for (const DStep& s : steps) {
            if (s.what == DStep::RightClick) {
                std::snprintf(at, sizeof at, " right click %u@%.2f,%.2f", unsigned(s.control), s.fx, s.fy);
                out += at;
            } else if (s.what == DStep::Entry) {
                std::snprintf(at, sizeof at, " its entry %d", s.tab + 1);
                out += at;
            } else if (s.what == DStep::Click) {
                if (s.control == demo::kPages) std::snprintf(at, sizeof at, " click tab %d", s.tab + 1);
                else if (s.control == demo::kMenuBar) std::snprintf(at, sizeof at, " click the menu bar");
                else std::snprintf(at, sizeof at, " click %u@%.2f,%.2f", unsigned(s.control), s.fx, s.fy);
                out += at;
            } else {
                out += " <";
                for (size_t i = 0; i < s.keys.size(); ++i) out += (i ? " " : "") + s.keys[i];
                out += ">";
            }
        }
        return out + "; then " + doorName(door) +
               (door == Door::UnderBox ? underBoxByButton ? " (its close button)" : " (the window manager's)" : "") +
               (door == Door::UnderBox && (!boxKeys.empty() || !boxAnswer.empty())
                    ? "; at the box <" + joined(boxKeys) + "> and " + (boxAnswer.empty() ? "its button" : "<" + boxAnswer + ">")
                    : "") +
               (asked ? "; asked, \"N\xC3\xA3o\", the window manager's close, \"Sim\"" : "");
    }
};

// The seed's stream: its clicks and keys, and what is added to them. The additions come from a
// generator of their own, so that a seed's clicks, values and door stay what they were when the
// additions came (a seed that once failed keeps its stream): edits that go back into the text just
// typed (the cursor moved into it, then Delete or BackSpace, so that each of them deletes a
// character the person typed), two presses in a row of one button (its letter, Alt and its letter,
// or two clicks; "Olá" on the folder's page, "Título" and "Contar" off it), and marks on the
// work-time control beside the calendar (the server reads the mask back in the report's exchange).
DStream makeDemoStream(unsigned seed, Window window, int keys, bool additions, bool openedToo = true,
                       bool contextToo = true) {
    std::mt19937 random(seed);
    std::mt19937 added(seed * 2654435761u + 97u);
    auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    auto more = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(added); };
    auto part = [&](double from, double to) { return std::uniform_real_distribution<double>(from, to)(random); };
    // letters that are no mnemonic of a button that ends the form, waits or opens a dialog
    static const char kLetters[] = "bcdeghijklnptuwxyz";
    auto letter = [&] { return std::string(1, kLetters[pick(0, int(sizeof kLetters) - 2)]); };
    auto digit = [&] { return std::string(1, char('0' + pick(0, 9))); };
    auto letter2 = [&] { return std::string(1, kLetters[more(0, int(sizeof kLetters) - 2)]); };
    static const char* const kEdits[] = {"Delete", "BackSpace", "Home", "End", "Left", "Right"};
    DStream d;
    d.plain = !additions;
    int page = 1;
    int planned = 0;  // the keys of the seed's own steps, which end the stream
    auto addKeys = [&](std::vector<std::string> k, int extra = 0) {
        planned += int(k.size()) - extra;
        d.keys += int(k.size());
        d.steps.push_back({DStep::Keys, 0, -1, 0, 0, std::move(k)});
    };
    // Two presses in a row of one button the person sees: by its letter, by Alt and its letter, or
    // by two clicks on it.
    auto pressTwice = [&] {
        struct Pressed {
            uint16_t id;
            const char* letter;
        };
        std::vector<Pressed> buttons{{demo::kTopButton, "t"}, {demo::kLeftButton, "c"}};
        if (page == 1) buttons.push_back({demo::kClientButton, "o"});
        const Pressed b = buttons[size_t(more(0, int(buttons.size()) - 1))];
        switch (more(0, 2)) {
        case 0: addKeys({b.letter, b.letter}, 2); break;
        case 1: addKeys({std::string("alt+") + b.letter, std::string("alt+") + b.letter}, 2); break;
        default:
            for (int n = 0; n < 2; ++n) {
                d.steps.push_back({DStep::Click, b.id, -1, 0.5, 0.5, {}});
                ++d.keys;
            }
        }
    };
    auto endKey = [&] { return pick(0, 2) == 0 ? std::string("shift+Tab") : std::string("Tab"); };
    while (planned < keys) {
        if (additions && !d.steps.empty() && more(0, 11) == 0) pressTwice();
        const int choice = pick(0, 19);
        if (choice == 0) {  // another page of the folder
            int tab = pick(0, kPageCount - 1);
            if (tab + 1 == page) tab = (tab + 1) % kPageCount;
            page = tab + 1;
            d.steps.push_back({DStep::Click, demo::kPages, tab, 0.5, 0.5, {}});
            ++d.keys;
            ++planned;
            continue;
        }
        if (choice == 1) {  // a walk over the controls, then maybe a lone mnemonic or an edit key
            std::vector<std::string> k;
            for (int n = pick(1, 2); n > 0; --n) k.push_back(endKey());
            addKeys(k);
            continue;
        }
        if (choice == 2) {  // a button's letter: Alt and the letter, or the letter alone
            const char* const letters[] = {"t", "c"};
            const std::string l = letters[pick(0, 1)];
            addKeys({pick(0, 1) ? "alt+" + l : l});
            continue;
        }
        std::vector<const Control*> shown;
        for (const Control& c : kControls)
            if (c.page == 0 || c.page == page) shown.push_back(&c);
        const Control& c = *shown[size_t(pick(0, int(shown.size()) - 1))];
        DStep click{DStep::Click, c.id, -1, part(0.25, 0.75), 0.5, {}};
        std::vector<std::string> k;
        int extra = 0;  // keys of k that were added to the seed's own
        switch (c.kind) {
        case Kind::Memo:
        case Kind::Name:
            click.fy = c.kind == Kind::Memo ? part(0.2, 0.8) : 0.5;
            for (int n = pick(1, 5); n > 0; --n) k.push_back(letter());
            if (pick(0, 1))
                for (int n = pick(1, 3); n > 0; --n) k.push_back(kEdits[pick(0, 5)]);
            for (int n = pick(0, 2); n > 0; --n) k.push_back(letter());
            if (pick(0, 1)) k.push_back(endKey());
            if (additions && more(0, 4) != 0) {
                // Letters typed at the end of the text, then the cursor back into them and Delete or
                // BackSpace, which deletes one of them; nothing typed after it that would type over
                // the place it emptied (a field types over), so what it deleted shows in the value.
                std::vector<std::string> e{"End"};
                const int typed = more(1, 3);
                for (int n = typed; n > 0; --n) e.push_back(letter2());
                const int back = more(1, typed);
                switch (more(0, 2)) {
                case 0:  // the cursor moved back, and Delete
                    e.insert(e.end(), size_t(back), "Left");
                    e.push_back("Delete");
                    break;
                case 1:  // BackSpace over the last ones
                    e.insert(e.end(), size_t(back), "BackSpace");
                    break;
                default:  // the cursor moved back, and BackSpace (from the first letter, Delete)
                    e.insert(e.end(), size_t(back), "Left");
                    e.push_back(back < typed ? "BackSpace" : "Delete");
                }
                const bool ended = !k.empty() && (k.back() == "Tab" || k.back() == "shift+Tab");
                k.insert(ended ? k.end() - 1 : k.end(), e.begin(), e.end());
                extra += int(e.size());
            }
            break;
        case Kind::Date:  // a whole date fills the field, which moves on by itself
            for (const int part : {pick(1, 28), pick(1, 12), pick(1950, 2049)}) {
                const std::string digits = std::to_string(part);
                for (size_t i = digits.size(); i < (part > 100 ? 4u : 2u); ++i) k.push_back("0");
                for (char ch : digits) k.push_back(std::string(1, ch));
            }
            break;
        case Kind::Amount:
            for (int n = pick(1, 5); n > 0; --n) k.push_back(digit());
            if (pick(0, 2) == 0) k.insert(k.end(), {"BackSpace", digit()});
            k.push_back(endKey());
            break;
        case Kind::YesNo: k.push_back(endKey()); break;
        case Kind::Check:
            if (pick(0, 1)) k.push_back("space");
            break;
        case Kind::Combo: k = {"Down", "Return"}; break;
        case Kind::List:
        case Kind::Tree:
        case Kind::Browse:
            click.fx = part(0.1, 0.5);
            click.fy = c.kind == Kind::Tree ? part(0.05, 0.4) : part(0.15, 0.85);
            for (int n = pick(0, 2); n > 0; --n) k.push_back(pick(0, 1) ? "Down" : "Up");
            if (c.kind == Kind::Browse && pick(0, 3) == 0) k.push_back(pick(0, 1) ? "Home" : "End");
            break;
        case Kind::Radio: click.fx = part(0.05, 0.95); break;
        case Kind::Button: break;
        case Kind::Calendar:
            click.fx = part(0.15, 0.9);
            click.fy = part(0.35, 0.9);
            for (int n = pick(0, 2); n > 0; --n) k.push_back(pick(0, 1) ? "Left" : "Right");
            break;
        case Kind::Grid:
            click.fx = part(0.2, 0.9);
            click.fy = part(0.2, 0.9);
            break;
        }
        d.steps.push_back(click);
        ++d.keys;
        ++planned;
        if (!k.empty()) addKeys(k, extra);
        if (additions && c.kind == Kind::Calendar && more(0, 1)) {
            // a slot of the work-time control marked too
            d.steps.push_back({DStep::Click, demo::kWorkTime, -1, 0.1 + 0.8 * more(0, 99) / 100.0,
                               0.2 + 0.7 * more(0, 99) / 100.0, {}});
            ++d.keys;
        }
    }
    const std::vector<Door> doors =
        window == Window::Workspace
            ? std::vector<Door>{Door::Escape, Door::AltF4, Door::Manager, Door::TitleBar, Door::TabClose, Door::WaitBox}
            : std::vector<Door>{Door::Escape, Door::AltF4, Door::Manager, Door::TitleBar, Door::WaitBox};
    d.door = doors[size_t(pick(0, int(doors.size()) - 1))];
    static const char kTailLetters[] = "bdeghijklpuwxyz";
    for (int n = 0; n < 40; ++n)
        d.tail.push_back(more(0, 5) == 0 ? std::string("Tab")
                                         : std::string(1, kTailLetters[more(0, int(sizeof kTailLetters) - 2)]));
    d.asked = additions && more(0, 1) == 0;
    if (!additions || !openedToo) return d;
    // What is open when a click or the close comes, from a generator of its own (the streams above
    // stay what they were): a combo box's list or the menu bar's menu opened, then a click on a
    // field beside it (before a click of the stream, so that no key of the stream meant for
    // another control goes to that field); and the stream's close made with the list or the menu
    // open (the window manager's own request, the one door a person has while a pop-up holds the
    // pointer and the keyboard), or while the server's message box is up inside the click of
    // "Título" (the box answered Ok after it).
    std::mt19937 opened(seed * 40503u + 11u);
    auto open = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(opened); };
    for (size_t i = 1; i < d.steps.size(); ++i) {
        if (d.steps[i].what != DStep::Click || open(0, 9) != 0) continue;
        const uint16_t opener = open(0, 1) ? demo::kComboBox : demo::kMenuBar;
        static const uint16_t kBeside[] = {demo::kNameField, demo::kMemoField, demo::kAmountField};
        const DStep pair[] = {{DStep::Click, opener, -1, 0.5, 0.5, {}},
                              {DStep::Click, kBeside[open(0, 2)], -1, 0.5, 0.5, {}}};
        d.steps.insert(d.steps.begin() + long(i), std::begin(pair), std::end(pair));
        d.keys += 2;
        i += 2;
    }
    switch (open(0, 5)) {
    case 0: d.door = Door::UnderBox; break;
    case 1: d.door = Door::ListOpen; break;
    case 2: d.door = Door::MenuOpen; break;
    default: break;
    }
    d.underBoxByButton = open(0, 1) == 0;
    if (!contextToo) return d;
    // The list box's context menu and keys typed at the server's box, from a generator of their own
    // (the streams above stay what they were): the menu opened by a right click on the list and,
    // once the person sees it, an entry chosen or a field beside clicked (before a click of the
    // stream, as above); the stream's close made with the menu open (the window manager's own
    // request); and at the server's box up inside the click of "Título", letters and Tab typed
    // before it is answered by its key, Alt and its letter, or a click.
    std::mt19937 context(seed * 69069u + 1013u);
    auto ctx = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(context); };
    // (Not right after a click that leaves a pop-up open, the combo box's list or the menu bar's
    // menu, whose next press only closes it.)
    const auto leavesOpen = [](const DStep& s) {
        return s.what == DStep::Click && (s.control == demo::kComboBox || s.control == demo::kMenuBar);
    };
    for (size_t i = 1; i < d.steps.size(); ++i) {
        if (d.steps[i].what != DStep::Click || leavesOpen(d.steps[i - 1]) || ctx(0, 7) != 0) continue;
        static const uint16_t kBeside[] = {demo::kNameField, demo::kMemoField, demo::kAmountField};
        const DStep rightClick{DStep::RightClick, demo::kListBox, -1, 0.3, 0.15 + 0.7 * ctx(0, 99) / 100.0, {}};
        const int then = ctx(0, 2);
        const DStep after = then == 2 ? DStep{DStep::Click, kBeside[ctx(0, 2)], -1, 0.5, 0.5, {}}
                                      : DStep{DStep::Entry, demo::kListBox, then, 0.5, 0.5, {}};
        d.steps.insert(d.steps.begin() + long(i), {rightClick, after});
        d.keys += 2;
        i += 2;
    }
    switch (ctx(0, 4)) {
    case 0: d.door = Door::ContextOpen; break;
    case 1: d.door = Door::UnderBox; break;
    default: break;
    }
    if (d.door == Door::UnderBox) {
        static const char kBoxLetters[] = "bdeghijklpuwxyz";  // no letter of "Ok"
        for (int n = ctx(1, 4); n > 0; --n)
            d.boxKeys.push_back(ctx(0, 3) == 0 ? std::string("Tab")
                                               : std::string(1, kBoxLetters[ctx(0, int(sizeof kBoxLetters) - 2)]));
        static const char* const kAnswers[] = {"Return", "alt+o", ""};
        d.boxAnswer = kAnswers[ctx(0, 2)];
    }
    return d;
}

// Whether a click on the control is a click on the folder: one of its tabs, or a control on a page.
bool onTheFolder(uint16_t id) {
    if (id == demo::kPages || id == demo::kWorkTime) return true;
    for (const Control& c : kControls)
        if (c.id == id) return c.page != 0;
    return false;
}

enum class Silence { None, AnsweredNo, TakenDown };

struct DemoRun {
    unsigned seed;
    Window window;
    int keysPerSecond;  // 0: a burst
    int delayMs;
    Silence silence;
    bool plain = false;  // the seed's own steps only, as the stream was before the additions
    // the seed's steps and the additions before what is open when a click or the close comes
    // (the pop-ups and the server's box), as the stream was before them
    bool beforeOpened = false;
    // the streams before the list box's context menu and the keys typed at the server's box
    bool beforeContext = false;
};

char windowLetter(Window w) { return w == Window::Workspace ? 'w' : w == Window::TopLevelForm ? 'f' : 'd'; }
char silenceLetter(Silence s) { return s == Silence::None ? 'n' : s == Silence::AnsweredNo ? 'q' : 't'; }

// What reaches the server, one line a message, in order: code, object and fields. The answers
// that carry what the server read in a report's exchange (the calendar's day, the work-time mask,
// the grid's row) are compared like the reports. Not compared: the other answers and
// acknowledgements, the coordinates before each report, the window's activation and state, the
// session's pulse and ping, the timer's ticks and the memo's keep-alive (both follow the clock;
// the memo's text sent as the focus leaves it, just before the focus report, is compared).
bool isReadBack(const ts::Message& m) {
    return m.code == wire::ZR_RETURN &&
           (m.objectId == demo::kCalendar || m.objectId == demo::kWorkTime || m.objectId == demo::kSchedGrid);
}
// The person's close as the server receives it: the form's, or the workspace's.
bool isClose(const std::string& line) {
    char head[24];
    std::snprintf(head, sizeof head, "%04X@%u ", wire::ZR_SYSCLOSE, unsigned(demo::kFormId));
    std::string workspace(24, '\0');
    std::snprintf(workspace.data(), workspace.size(), "%04X@%u ", wire::ZR_WORKSPACECLOSE, unsigned(demo::kWorkspace));
    return line.rfind(head, 0) == 0 || line.rfind(workspace.c_str(), 0) == 0;
}
struct Heard {
    std::mutex lock;
    std::vector<std::string> lines;
    void add(const ts::Received& r) {
        const ts::Message& m = r.message;
        if ((m.code == wire::ZR_RETURN && !isReadBack(m)) || m.code == wire::ZR_ACKL || m.code == wire::ZR_UPDATESERVERCOORDS ||
            m.code == wire::ZR_TWINHASFOCUS || m.code == wire::ZR_TWINSTATE ||
            m.code == wire::ZR_PULSESERVER || m.code == wire::ZR_SENDPINGINFO ||
            (m.code == wire::ZR_ACTION && m.objectId == demo::kTimer))
            return;
        char head[24];
        std::snprintf(head, sizeof head, "%04X@%u ", m.code, unsigned(m.objectId));
        std::lock_guard<std::mutex> g(lock);
        lines.push_back(head + hexOf(r.body));
    }
    std::vector<std::string> from(size_t first) {
        std::lock_guard<std::mutex> g(lock);
        char memo[24], leaves[24];
        std::snprintf(memo, sizeof memo, "%04X@%u ", wire::ZR_UPDATESERVERVALUE, unsigned(demo::kMemoField));
        std::snprintf(leaves, sizeof leaves, "%04X@%u %02X%02X", wire::ZR_FOCUSCHANGED, unsigned(demo::kFormId),
                      unsigned(demo::kMemoField & 0xFF), unsigned(demo::kMemoField >> 8));
        std::vector<std::string> out;
        for (size_t i = first; i < lines.size(); ++i)
            if (lines[i].rfind(memo, 0) != 0 || (i + 1 < lines.size() && lines[i + 1].rfind(leaves, 0) == 0))
                out.push_back(lines[i]);
        return out;
    }
    size_t size() {
        std::lock_guard<std::mutex> g(lock);
        return lines.size();
    }
};

TMsgRunDlg* waitBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<TMsgRunDlg*>(w); box && box->isVisible()) return box;
    return nullptr;
}

// Whether the window manager's close gesture (a click on the top window's title bar, Alt+F4) came to
// the client instead of the window manager. A pop-up of the client's - a combo box's list that the
// replay of a held click opens as the person moves to the close - holds the pointer and the keyboard
// while it is up, and whatever the person does goes to it: the title bar never gets the click, the
// window manager never sees the key, as in any program with an open list. The X server gives an
// event to one client only: a press outside the client's windows (the robots that answer the boxes
// click inside them), or a key with Alt, that reaches the client while the gesture is made is one
// the window manager did not get.
class TakenFromTheManager : public QAbstractNativeEventFilter {
public:
    TakenFromTheManager() {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        static const char name[] = "XInputExtension";
        if (auto* r = xcb_query_extension_reply(c, xcb_query_extension(c, sizeof name - 1, name), nullptr)) {
            m_input = r->present ? r->major_opcode : -1;
            std::free(r);
        }
        xcb_disconnect(c);
        qApp->installNativeEventFilter(this);
    }
    ~TakenFromTheManager() override { qApp->removeNativeEventFilter(this); }
    bool taken() const { return m_taken; }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        switch (e->response_type & 0x7f) {
        case XCB_BUTTON_PRESS: {
            const auto* b = reinterpret_cast<const xcb_button_press_event_t*>(e);
            pressedAt(QPoint(b->root_x, b->root_y));
            break;
        }
        case XCB_KEY_PRESS:
            if (reinterpret_cast<const xcb_key_press_event_t*>(e)->state & XCB_MOD_MASK_1) m_taken = true;
            break;
        case XCB_GE_GENERIC: {
            // the input extension's press (its event type 4), as the toolkit reads the pointer: the
            // root coordinates (16.16 fixed point) follow the library's full sequence number, at 36
            const auto* g = reinterpret_cast<const xcb_ge_generic_event_t*>(e);
            if (m_input < 0 || reinterpret_cast<const uint8_t*>(e)[1] != m_input || g->event_type != 4) break;
            int32_t root[2];
            std::memcpy(root, reinterpret_cast<const char*>(e) + 36, sizeof root);
            pressedAt(QPoint(root[0] >> 16, root[1] >> 16));
            break;
        }
        default: break;
        }
        return false;
    }

private:
    void pressedAt(QPoint at) {
        if (!QApplication::topLevelAt(at)) m_taken = true;
    }
    int m_input = -1;  // the input extension's major opcode
    bool m_taken = false;
};

// Counts the pop-ups (a combo box's list) the application shows.
class PopupsShown : public QObject {
public:
    PopupsShown() { qApp->installEventFilter(this); }
    ~PopupsShown() override { qApp->removeEventFilter(this); }
    int count() const { return m_count; }
    // How often `popup` was shown.
    int countOf(const QWidget* popup) const { return m_each.value(popup); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->windowType() == Qt::Popup) {
            ++m_count;
            ++m_each[watched];
        }
        return false;
    }

private:
    int m_count = 0;
    QHash<const QObject*, int> m_each;
};

// Runs the stream against the demonstration; `keysPerSecond` -1 types it slowly, each step once
// the client waits for nothing, and notes where each click went (in the top window), which a later
// run of the same stream clicks again. The messages from the stream's start, or a failure.
::testing::AssertionResult typeDemoStream(const Desktop& desktop, DStream& stream, Window window, int keysPerSecond,
                                          int delayMs, Silence silence, std::vector<QPoint>& points,
                                          std::vector<std::string>& got) {
    const bool slowly = keysPerSecond < 0;
    if (slowly) points.clear();  // a slow run notes the points afresh
    Heard heard;
    std::atomic<bool> armed{false}, stopped{false}, resumed{false};
    std::mutex stopLock;  // the request the server fell silent on, and when
    std::string stoppedOn;
    std::chrono::steady_clock::time_point stoppedAt;
    demo::Options options;
    options.window = window;
    options.answerDelayMs = delayMs;
    options.askBeforeClosing = stream.asked;
    // The click of "Título" whose exchange shows the server's box (Door::UnderBox): its number among
    // the clicks of "Título" that reached the server, noted by the slow run as it makes it.
    auto boxClick = std::make_shared<std::atomic<int>>(stream.boxClick);
    options.boxInsideClickNumber = [boxClick](int n) { return n == boxClick->load(); };
    options.onReceived = [&](const ts::Received& r) {
        heard.add(r);
        const ts::Message& m = r.message;
        const bool waited = (m.code & wire::BIT_COMMIT) || ts::clientWaitsWithoutCommit(m.code);
        if (!armed || !waited || m.code == wire::ZR_RETURN || stopped.exchange(true)) return;
        {
            char on[24];
            std::snprintf(on, sizeof on, "%04X@%u", m.code, unsigned(m.objectId));
            std::lock_guard<std::mutex> g(stopLock);
            stoppedOn = on;
            stoppedAt = std::chrono::steady_clock::now();
        }
        for (int i = 0; i < 800 && !resumed; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    struct Resume {
        std::atomic<bool>& flag;
        ~Resume() { flag = true; }
    } resumeAtTheEnd{resumed};
    ts::Script script;
    script.timeout(std::chrono::seconds(60)).expectHello({}, true).reply(ts::BrokerReply::accept());
    demo::addDemo(script, options);
    ts::Server server(std::move(script), slowClient());
    server.start();
    SessionClient client(server.port());
    registerEntryHooks();
    registerControlHooks();
    setBoxShower({});  // the real boxes
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) return ::testing::AssertionFailure() << "not on xcb";
    QPointer<TWindowHook> hook;
    QWidget* form = nullptr;
    TModalDialog* dialog = nullptr;  // the form, when it is a dialog (in the workspace, or top-level)
    if (!pumpUntil(
            [&] {
                if (client.ended()) return true;
                hook = hookOf<TWindowHook>(client, demo::kFormId);
                form = hook ? hook->widget() : nullptr;
                dialog = qobject_cast<TModalDialog*>(form);
                return form && form->isVisible() && hook->blockCount() == 0 &&
                       (window != Window::Workspace || (dialog && dialog->subWindow() && dialog->subWindow()->isVisible()));
            },
            kClientLimit) ||
        client.ended())
        return ::testing::AssertionFailure() << "no form: " << server.wait(std::chrono::seconds(1)).text();
    QWidget* top = form->window();
    // A top-level form opens at the size the toolkit gives it (the server's bounds do not size a
    // window), too small to show its controls: the person first draws it out to the form's size.
    if (window == Window::TopLevelForm) {
        const QRect screen = top->screen()->geometry();
        const QSize size(demo::kFormWidth, demo::kFormHeight);
        const QRect inner(QPoint((screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2), size);
        if (!desktop.place(top, inner)) return ::testing::AssertionFailure() << "the form could not be drawn out";
    }
    if (!desktop.activate(top)) return ::testing::AssertionFailure() << "the form could not be activated";
    form->activateWindow();
    TEventBuffer* buffer = client.session->inputBuffer();
    const auto idle = [&] {
        return client.ended() || !hook || (hook->blockCount() == 0 && buffer->isEmpty() && !buffer->hasReplayCopies());
    };
    pumpUntil(idle, kClientLimit);
    pumpFor(200ms);
    // The question, should the server's silence bring it: answered "Não" with a click, or left to
    // the server, whose answer takes it down.
    bool asked = false;
    Robot robot;
    robot.then([&] {
        TMessageBox* box = silentquestion::shown(client.session);
        if (!box) return false;
        asked = true;
        if (silence == Silence::AnsweredNo) silentquestion::answer(desktop, box, silentquestion::Answer::ClickNo);
        resumed = true;
        if (silence == Silence::TakenDown) silentquestion::goesByItself(box);
        return true;
    });
    // The server's question before the form closes: "Não" until the person's second close, then
    // "Sim". Each question is counted: a close carried out twice is asked about twice.
    int closeQuestions = 0;
    bool secondClose = false;
    QPointer<TMessageBox> answered;
    Robot boxes;
    boxes.then([&] {
        auto* box = qobject_cast<TMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == answered.data() ||
            !box->textLabel()->text().contains(QStringLiteral("Deseja fechar o formul")))
            return false;
        answered = box;
        ++closeQuestions;
        if (QPushButton* b = silentquestion::buttonOf(box, secondClose ? "&Sim" : "&N\xC3\xA3o")) {
            desktop.activate(box);
            desktop.click(b);
        }
        return false;
    });
    const size_t from = heard.size();
    const auto pause = std::chrono::milliseconds(slowly ? 120 : keysPerSecond > 0 ? 1000 / keysPerSecond : 1);
    size_t clicks = 0;
    QElapsedTimer lastClick;  // the last click of the stream, and where it went
    QPoint lastClickAt;
    const auto pointOf = [&](uint16_t id, int tab, double fx, double fy) -> std::optional<QPoint> {
        if (id == demo::kPages) {
            auto* folder = qobject_cast<TFolder*>(hookOf<TObjectHook>(client, id) ? hookOf<TObjectHook>(client, id)->widget() : nullptr);
            if (!folder || tab >= folder->tabBar()->count()) return std::nullopt;
            return folder->tabBar()->mapTo(top, folder->tabBar()->tabRect(tab).center());
        }
        auto* h = hookOf<TObjectHook>(client, id);
        QWidget* w = h ? h->widget() : nullptr;
        if (!w || !w->isVisible()) return std::nullopt;
        if (auto* bar = qobject_cast<QMenuBar*>(w)) {  // its one entry, "Menu"
            const QList<QAction*> entries = bar->actions();
            if (entries.isEmpty()) return std::nullopt;
            return bar->mapTo(top, bar->actionGeometry(entries.first()).center());
        }
        return w->mapTo(top, QPoint(int(w->width() * fx), int(w->height() * fy)));
    };
    // Whether the control (the folder's tab bar for a tab) is what lies at the point now.
    const auto showsAt = [&](uint16_t id, QPoint at) {
        auto* h = hookOf<TObjectHook>(client, id);
        QWidget* w = h ? h->widget() : nullptr;
        if (auto* folder = qobject_cast<TFolder*>(w); folder && id == demo::kPages) w = folder->tabBar();
        QWidget* under = QApplication::widgetAt(top->mapToGlobal(at));
        return w && under && (under == w || w->isAncestorOf(under));
    };
    const auto clickAt = [&](uint16_t id, int tab, double fx, double fy, int button = 1) -> bool {
        if (slowly) {
            const std::optional<QPoint> p = pointOf(id, tab, fx, fy);
            if (!p) return false;
            points.push_back(*p);
        }
        if (clicks >= points.size()) return false;
        // A person clicks what they see: a control on a page whose tab's click is still held
        // (the server is slow or silent) is clicked once its page shows, not on what lies there
        // meanwhile. What shows, the stream clicks at once, however much is held.
        if (!slowly && !showsAt(id, points[clicks]))
            pumpUntil([&] { return client.ended() || showsAt(id, points[clicks]); }, kClientLimit);
        // Two clicks on one spot within the double-click time are a double click (a field's word
        // selected, not its whole text): the stream's clicks are single ones, so the second waits
        // out that time - typed slowly too, where the wait for the client to settle after a click
        // can be shorter than it (a click that closes a menu over the spot, then one there).
        const QPoint at = points[clicks++];
        if (lastClick.isValid() && (at - lastClickAt).manhattanLength() <= 2 * QApplication::startDragDistance()) {
            const qint64 left = QApplication::doubleClickInterval() + 50 - lastClick.elapsed();
            if (left > 0) pumpFor(std::chrono::milliseconds(left));
        }
        desktop.click(top, at, button);
        lastClickAt = at;
        lastClick.start();
        return true;
    };
    // The list box's context menu, when it is up and drawn: the person sees it.
    const auto contextMenu = [&]() -> QMenu* {
        auto* h = hookOf<TObjectHook>(client, demo::kListBox);
        auto* menu = h ? qobject_cast<QMenu*>(h->popupMenu()) : nullptr;
        return menu && menu->isVisible() && menu->windowHandle() && menu->windowHandle()->isExposed() ? menu : nullptr;
    };
    // What the server received so far, for a failure's message.
    const auto heardSoFar = [&] {
        std::string all;
        for (const std::string& line : heard.from(from)) all += "\n  " + line;
        return all;
    };
    size_t step = 0;
    // The server falls silent on the first request the client waits for from the stream's middle
    // on, past the last click on the folder (a tab, or a control on a page) and on the combo box,
    // and once no list is open: a person clicks only what shows, and a page whose turn the silent
    // server holds would keep the stream from its close, and so the question from coming; a
    // combo's list whose keys it holds would stay up and take every click after it, the close's
    // too (the window manager's title bar never gets a click while a list holds the pointer). On
    // the wait box's door, once the wait box is up (the close held under it is that request); on the
    // context menu's, once the menu is up (a person waiting for it does nothing that brings the
    // question). Past the last right click on the list box too: its menu comes after the press's
    // answer, and the person waits to see it.
    const bool silent = silence != Silence::None && !slowly;
    size_t armAt = stream.steps.size() / 2;
    for (size_t i = 0; i < stream.steps.size(); ++i)
        if ((stream.steps[i].what == DStep::Click &&
             (onTheFolder(stream.steps[i].control) || stream.steps[i].control == demo::kComboBox)) ||
            stream.steps[i].what == DStep::RightClick || stream.steps[i].what == DStep::Entry)
            armAt = std::max(armAt, i + 1);
    // (A stream of the seed's own steps keeps the plan it was found with: silent from its middle on,
    // on whatever the client waits for then.)
    if (stream.plain) armAt = stream.steps.size() / 2;
    const bool armsInTheStream =
        silent && stream.door != Door::WaitBox && stream.door != Door::UnderBox && stream.door != Door::ContextOpen;
    // Nor while the combo box's click may still be held: its replay would open the list after the
    // arming, the server would fall silent on that click's own report, and the list would stay up
    // over the form with its keys held, where the person's next clicks land on it and the stream
    // could not go on to its close until the silence ended by itself. The click has been carried
    // out once its list has come, or once nothing is held.
    PopupsShown popups;
    int popupsBeforeTheCombo = -1;  // the lists shown before the combo box's last click, once clicked
    const auto comboCarriedOut = [&] {
        return popupsBeforeTheCombo < 0 || popups.count() > popupsBeforeTheCombo || buffer->isEmpty();
    };
    const auto mayArm = [&] { return !QApplication::activePopupWidget() && comboCarriedOut(); };
    for (; step < stream.steps.size() && !client.ended(); ++step) {
        const size_t i = step;
        const DStep& s = stream.steps[i];
        if (armsInTheStream && i >= armAt && (stream.plain || mayArm())) armed = true;
        if (s.what == DStep::Click && s.control == demo::kComboBox) popupsBeforeTheCombo = popups.count();
        if (s.what == DStep::Click || s.what == DStep::RightClick) {
            const auto* listHook = hookOf<TObjectHook>(client, demo::kListBox);
            const QWidget* listMenu = listHook ? listHook->popupMenu() : nullptr;
            const int menusBefore = popups.countOf(listMenu);
            if (!clickAt(s.control, s.tab, s.fx, s.fy, s.what == DStep::RightClick ? 3 : 1))
                return ::testing::AssertionFailure() << "control " << s.control << " not on the screen at step " << i
                                                     << "; the server received:" << heardSoFar();
            // The context menu opens once the right press has its answer; the person waits to see the
            // menu this press opens, at its place - not one still up from the right click before,
            // whose close is held with the press behind it.
            if (s.what == DStep::RightClick &&
                !pumpUntil([&] { return client.ended() || (contextMenu() && popups.countOf(listMenu) > menusBefore); },
                           kClientLimit))
                return ::testing::AssertionFailure() << "the list box's context menu never opened at step " << i
                                                     << "; the server received:" << heardSoFar();
        } else if (s.what == DStep::Entry) {
            QMenu* menu = contextMenu();
            if (!menu || s.tab >= int(menu->actions().size()))
                return ::testing::AssertionFailure() << "no context menu to choose from at step " << i
                                                     << "; the server received:" << heardSoFar();
            desktop.click(menu, menu->actionGeometry(menu->actions().at(s.tab)).center());
        } else {
            desktop.keysAt(s.keys, pause);
        }
        if (slowly) {
            pumpUntil(idle, kClientLimit);
            pumpFor(100ms);
        } else if (keysPerSecond > 0) {
            std::this_thread::sleep_for(pause);
        }
    }
    if (client.ended())
        return ::testing::AssertionFailure() << "the session ended during the stream, before step " << step
                                             << "; the server received:" << heardSoFar();
    if (armsInTheStream && !armed) {
        pumpUntil([&] { return client.ended() || mayArm(); }, kClientLimit);
        armed = true;
    }
    // A person does not click the title bar's close button or the tab's, or press Alt+F4, while a
    // list is open over the form: the list holds the pointer and the keyboard, and the click or the
    // key would only go to the list. They wait for it to go (its keys are held while the server is
    // slow); should it stay (the server silent), they close the window through the window manager's
    // own request.
    Door door = stream.door;
    if (!slowly && (door == Door::TitleBar || door == Door::TabClose || door == Door::AltF4) &&
        !pumpUntil([&] { return client.ended() || !QApplication::activePopupWidget(); },
                   std::chrono::milliseconds(silentserver::kSilentServerMs)))
        door = Door::Manager;
    // The window manager's gestures: should a list come up under the person's hand and take one
    // (TakenFromTheManager), the person sees the list take it and the window stay; they make it
    // again once the list has gone, or close through the window manager's own request should it
    // stay (the server silent).
    const auto atTheManager = [&](const std::function<void()>& gesture) {
        for (int tries = 0; tries < 3; ++tries) {
            TakenFromTheManager watch;
            gesture();
            if (!watch.taken()) return;
            if (!pumpUntil([&] { return client.ended() || !QApplication::activePopupWidget(); },
                           std::chrono::milliseconds(silentserver::kSilentServerMs))) {
                desktop.closeByManager(top);
                return;
            }
            if (client.ended()) return;
        }
    };
    switch (door) {
    case Door::Escape: desktop.key("Escape"); break;
    case Door::AltF4: atTheManager([&] { desktop.key("alt+F4"); }); break;
    case Door::Manager: desktop.closeByManager(top); break;
    case Door::TitleBar:
        if (window == Window::Workspace) {
            // the workspace scrolls to the title bar (not while the server is silent: then it stays)
            if (!slowly) pumpUntil([&] { return idle() || (stopped && !resumed); }, kClientLimit);
            clickCloseButton(desktop, dialog->subWindow());
        } else {
            atTheManager([&] { desktop.clickTitleBarClose(top); });
        }
        break;
    case Door::TabClose: {
        auto* tabs = qobject_cast<QTabWidget*>(top);
        QWidget* button = nullptr;
        for (QTabBar::ButtonPosition side : {QTabBar::RightSide, QTabBar::LeftSide})
            if (QWidget* b = tabs ? tabs->tabBar()->tabButton(tabs->currentIndex(), side) : nullptr) button = b;
        if (!button) return ::testing::AssertionFailure() << "the workspace's tab has no close button";
        desktop.click(button);
        break;
    }
    case Door::ListOpen:
    case Door::MenuOpen:
        // the list or the menu opened (at once, or once what is held before its click has gone),
        // then the window manager's close: the title bar and the keys are the pop-up's meanwhile
        if (!clickAt(door == Door::ListOpen ? demo::kComboBox : demo::kMenuBar, -1, 0.5, 0.5))
            return ::testing::AssertionFailure() << "no " << (door == Door::ListOpen ? "combo box" : "menu bar");
        if (slowly && !pumpUntil([&] { return QApplication::activePopupWidget() != nullptr; }, kClientLimit))
            return ::testing::AssertionFailure() << "the pop-up never opened";
        if (!slowly) std::this_thread::sleep_for(pause);
        desktop.closeByManager(top);
        break;
    case Door::ContextOpen:
        // the list box's context menu opened and seen, then the window manager's close: the title
        // bar and the keys are the menu's meanwhile
        if (!clickAt(demo::kListBox, -1, 0.3, 0.5, 3)) return ::testing::AssertionFailure() << "no list box";
        if (!pumpUntil([&] { return client.ended() || contextMenu() != nullptr; }, kClientLimit))
            return ::testing::AssertionFailure() << "the list box's context menu never opened before the close"
                                                 << "; the server received:" << heardSoFar();
        // (silent from here on: a person waiting for a menu the server holds back does nothing that
        // would bring the question)
        if (silent) armed = true;
        desktop.closeByManager(top);
        break;
    case Door::UnderBox: {
        // "Título" clicked; the person sees the server's box come inside the click's exchange and,
        // with it up, closes the form; then answers the box. The close is the form's, carried out
        // once the click has its answer.
        if (slowly) {
            const std::vector<std::string> before = heard.from(from);
            char head[24];
            std::snprintf(head, sizeof head, "%04X@%u ", wire::ZR_CLICK, unsigned(demo::kTopButton));
            stream.boxClick = 1 + int(std::count_if(before.begin(), before.end(),
                                                    [&](const std::string& l) { return l.rfind(head, 0) == 0; }));
            *boxClick = stream.boxClick;
        }
        std::string failure;
        bool closedUnder = false;
        const auto continueBox = []() -> TMessageBox* {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<TMessageBox*>(w);
                    b && b->isVisible() && b->textLabel()->text() == QString::fromLatin1(demo::kContinueQuestion))
                    return b;
            return nullptr;
        };
        using Clock = std::chrono::steady_clock;
        Clock::time_point since;
        Robot underBox;
        underBox
            .then([&] {
                TMessageBox* box = continueBox();
                if (!box || !box->windowHandle() || !box->windowHandle()->isExposed()) return false;
                since = Clock::now();
                if (silent) armed = true;
                return true;
            })
            .then([&] {
                if (Clock::now() - since < 300ms) return false;
                if (!stream.underBoxByButton) desktop.closeByManager(top);
                else if (window == Window::Workspace) clickCloseButton(desktop, dialog->subWindow());
                else desktop.clickTitleBarClose(top);
                closedUnder = true;
                since = Clock::now();
                return true;
            })
            .then([&] {
                // keys typed at the box that are none of its own: it keeps them, and stays
                if (Clock::now() - since < 500ms) return false;
                TMessageBox* box = continueBox();
                if (!box) {
                    failure = "the server's box went before its answer";
                    return true;
                }
                if (!stream.boxKeys.empty()) {
                    desktop.activate(box);
                    desktop.keysAt(stream.boxKeys, pause);
                }
                since = Clock::now();
                return true;
            })
            .then([&] {
                if (Clock::now() - since < 300ms) return false;
                TMessageBox* box = continueBox();
                QPushButton* ok = box ? silentquestion::buttonOf(box, "&Ok") : nullptr;
                if (!ok) {
                    failure = "the server's box went before its answer (after <" + joined(stream.boxKeys) +
                              "> typed at it)";
                    return true;
                }
                desktop.activate(box);
                if (stream.boxAnswer.empty()) desktop.click(ok);
                else desktop.key(stream.boxAnswer);
                since = Clock::now();
                return true;
            })
            .then([&] {
                // the box takes its answer
                if (!continueBox()) return true;
                if (Clock::now() - since < std::chrono::milliseconds(kClientLimit)) return false;
                failure = "the server's box did not take <" + stream.boxAnswer + ">";
                return true;
            });
        if (!clickAt(demo::kTopButton, -1, 0.5, 0.5)) return ::testing::AssertionFailure() << "no \"T\xC3\xADtulo\"";
        if (!pumpUntil([&] { return underBox.finished() || client.ended(); }, kClientLimit))
            return ::testing::AssertionFailure() << "the server's box never came (click " << stream.boxClick
                                                 << " of \"T\xC3\xADtulo\"); the server received:" << heardSoFar();
        if (!failure.empty()) return ::testing::AssertionFailure() << failure;
        if (!closedUnder) return ::testing::AssertionFailure() << "the session ended before the close under the box";
        break;
    }
    case Door::WaitBox: {
        if (!clickAt(demo::kRightButton, -1, 0.5, 0.5)) return ::testing::AssertionFailure() << "no \"Sobre\"";
        if (!pumpUntil([&] { return waitBox() != nullptr || client.ended(); }, kClientLimit) || client.ended())
            return ::testing::AssertionFailure() << "no wait box";
        desktop.activate(waitBox());
        if (silent) armed = true;
        atTheManager([&] { desktop.key("alt+F4"); });
        break;
    }
    }
    const auto closedAt = std::chrono::steady_clock::now();
    // The person types on after the close, not yet aware that the server has gone silent, until
    // the question comes (at least a key's time apart, so that the question comes among them).
    if (silent) {
        const auto apart = std::max(pause, std::chrono::milliseconds(100));
        for (size_t i = 0; i < stream.tail.size() && !asked && !client.ended(); ++i) {
            desktop.key(stream.tail[i]);
            pumpFor(apart);
        }
    }
    // Asked before the close, "Não"; then, once the form waits for nothing, the second close.
    long closesBefore = -1;
    int questionsBefore = 0;
    if (stream.asked && door != Door::TabClose) {
        if (!pumpUntil([&] { return client.ended() || (closeQuestions > 0 && (!answered || !answered->isVisible())); },
                       kClientLimit))
            return ::testing::AssertionFailure() << "the server's question about the close (" << doorName(door)
                                                 << ") never came; the server received:" << heardSoFar();
        if (!client.ended()) {
            pumpUntil(idle, kClientLimit);
            pumpFor(std::chrono::milliseconds(300 + delayMs));
            const std::vector<std::string> before = heard.from(from);
            closesBefore = std::count_if(before.begin(), before.end(), isClose);
            questionsBefore = closeQuestions;
            secondClose = true;
            desktop.closeByManager(top);
        }
    }
    const bool ended = pumpUntil([&] { return client.ended(); }, kClientLimit);
    resumed = true;
    got = heard.from(from);
    server.wait(std::chrono::seconds(10));
    if (!ended) return ::testing::AssertionFailure() << "the close was lost (" << doorName(door) << ")";
    if (silent && !asked) {
        std::lock_guard<std::mutex> g(stopLock);
        const auto ms = [](auto d) { return long(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()); };
        if (!stopped) return ::testing::AssertionFailure() << "the server never fell silent (no request after the arming)";
        return ::testing::AssertionFailure() << "the server fell silent on " << stoppedOn << ", the close came "
                                             << ms(closedAt - stoppedAt) << " ms later, and no question came";
    }
    if (closesBefore >= 0 && (closesBefore != 1 || questionsBefore != 1))
        return ::testing::AssertionFailure() << "the close (" << doorName(door) << ") reached the server "
                                             << closesBefore << " times, and was asked about " << questionsBefore
                                             << " times, before the person's second close";
    const long closes = std::count_if(got.begin(), got.end(), isClose);
    if (closes != (closesBefore >= 0 ? 2 : 1))
        return ::testing::AssertionFailure() << "the close reached the server " << closes << " times ("
                                             << doorName(door) << (closesBefore >= 0 ? ", then the second" : "") << ")";
    return ::testing::AssertionSuccess();
}

// CI's list, fixed (each row its own CTest test, about 15 to 60 s of a loaded sanitizer build with
// its slow run; a row whose close is lost waits out the client's bound). A seed that once failed
// stays in it, with the stream it failed with (":p", the seed's own steps and silence plan, for
// the runs found before the additions; ":a", the stream before what is open when a click or the
// close comes, for the runs found before those). The workspace, a top-level dialog and a top-level form,
// their doors, at once, 150 and 300 ms, and silent:
const DemoRun kDemoRuns[] = {
    {51, Window::Workspace, 14, 150, Silence::None, false, true},
    {52, Window::Workspace, 0, 300, Silence::None, false, true},
    {53, Window::TopLevelDialog, 0, 150, Silence::None, false, true},
    {54, Window::TopLevelDialog, 14, 300, Silence::None, false, true},
    {55, Window::TopLevelDialog, 0, 0, Silence::None, false, true},
    {56, Window::Workspace, 0, 0, Silence::AnsweredNo, false, true},
    {57, Window::TopLevelDialog, 14, 150, Silence::TakenDown, false, true},
    {60, Window::TopLevelForm, 0, 0, Silence::None, false, true},
    {62, Window::TopLevelForm, 0, 150, Silence::TakenDown, false, true},
    {66, Window::TopLevelForm, 0, 300, Silence::AnsweredNo, false, true},
    {67, Window::TopLevelForm, 0, 300, Silence::TakenDown, false, true},
    {70, Window::TopLevelForm, 0, 150, Silence::None, false, true},
    {84, Window::TopLevelForm, 14, 150, Silence::AnsweredNo, false, true},
    {92, Window::TopLevelForm, 14, 150, Silence::None, false, true},
    {102, Window::TopLevelForm, 14, 300, Silence::None, false, true},
    {112, Window::TopLevelForm, 0, 0, Silence::None, false, true},
    {113, Window::TopLevelForm, 0, 150, Silence::None, false, true},
    {114, Window::TopLevelForm, 14, 0, Silence::None, false, true},
    // a push button's click reaching the server twice after a silent wait
    {5022, Window::TopLevelDialog, 14, 0, Silence::AnsweredNo, true},
    {5039, Window::Workspace, 14, 0, Silence::TakenDown, true},
    {5092, Window::TopLevelForm, 0, 0, Silence::TakenDown, true},
    {5100, Window::TopLevelDialog, 14, 150, Silence::TakenDown, true},
    {5154, Window::TopLevelDialog, 14, 150, Silence::TakenDown, true},
    // two presses of a button on a folder page while the form waits giving one click
    {5062, Window::TopLevelForm, 0, 150, Silence::None, true},
    {5033, Window::Workspace, 14, 300, Silence::AnsweredNo, true},
    {5094, Window::TopLevelDialog, 14, 0, Silence::TakenDown, true},
    // a combo box's held Down lost when the question goes (5131: closed through the window manager
    // while the list is up, the title bar's button being out of the person's reach then)
    {5048, Window::Workspace, 0, 300, Silence::TakenDown, true},
    {5083, Window::TopLevelForm, 14, 150, Silence::AnsweredNo, true},
    {5031, Window::TopLevelDialog, 0, 300, Silence::AnsweredNo, true},
    {5134, Window::TopLevelForm, 0, 150, Silence::AnsweredNo, true},
    {5131, Window::TopLevelForm, 14, 0, Silence::AnsweredNo, true},
    // (the streams as they were before what is open when a click or the close comes)
    // the title bar's close taken by a combo box's list that the replay of a held click opened as
    // the person moved to it (the person makes the close again once the list has gone)
    {7084, Window::TopLevelForm, 0, 150, Silence::None, false, true},
    // Alt+F4 taken by a list the server's silence keeps up
    {6028, Window::TopLevelForm, 14, 300, Silence::TakenDown, false, true},
    {20123, Window::TopLevelDialog, 0, 300, Silence::AnsweredNo, false, true},
    // a held click on the work-time marks replayed at the screen place of the click held after it
    {20010, Window::Workspace, 14, 300, Silence::AnsweredNo, false, true},
    {20187, Window::Workspace, 0, 150, Silence::TakenDown, false, true},
    // the sub-window's close held behind keys typed into a field: the field's value before the close
    {20238, Window::Workspace, 14, 150, Silence::TakenDown, false, true},
    // the sub-window's close button pressed while keys and clicks were held: its press took the
    // focus then, and the tree's leave report went ahead of them
    {20061, Window::Workspace, 0, 150, Silence::AnsweredNo, false, true},
    {20085, Window::Workspace, 0, 300, Silence::TakenDown, false, true},
    {20247, Window::Workspace, 0, 300, Silence::TakenDown, false, true},
    // the title bar's close taken by a list the replay opened
    {20047, Window::TopLevelForm, 14, 300, Silence::None, false, true},
    // what is open when a click or the close comes: the menu bar's menu or a combo box's list
    // opened and a field beside it clicked (13011, 13002: the held click went to the field, which
    // the press made with the pop-up open never reached); the close with the list or the menu open;
    // the close made while the server's box is up inside the click of "Título", the server then
    // silent (13111, 13122: no question came, the close waiting for the box's exchange to end)
    {13011, Window::Workspace, 0, 300, Silence::TakenDown, false, false, true},
    {13002, Window::Workspace, 14, 150, Silence::TakenDown, false, false, true},
    {13111, Window::TopLevelForm, 14, 150, Silence::AnsweredNo, false, false, true},
    {13122, Window::Workspace, 14, 0, Silence::AnsweredNo, false, false, true},
    {13136, Window::TopLevelDialog, 14, 300, Silence::None, false, false, true},
    {13107, Window::Workspace, 0, 0, Silence::TakenDown, false, false, true},
    {13101, Window::Workspace, 0, 300, Silence::AnsweredNo, false, false, true},
    // a click on "Olá" made while the menu bar's menu, opened and closed by the replay in one pass,
    // held the pointer: given to the menu's window, read once it had gone, and dropped
    {40028, Window::TopLevelDialog, 14, 300, Silence::None, false, false, true},
    // a page of the folder turned by the server's answer while the silent-server question is up:
    // the focus leaving "Olá" for the page's first control went unreported
    {12038, Window::TopLevelDialog, 14, 300, Silence::TakenDown, false, true},
    // the sub-window's close button pressed while the keys typed into a field are held: the press
    // took the focus off the field before the keys, and the field's value never reached the server
    {12021, Window::Workspace, 0, 300, Silence::AnsweredNo, false, true},
    // Escape typed after a click on the scheduling grid, which kept every key (the slow run's too)
    {20037, Window::Workspace, 0, 0, Silence::None, false, true},
    // the silence armed while the combo box's click was held: its replay opened the list, the
    // server fell silent on that click's report, and the list stayed over the next click's target
    {20167, Window::TopLevelForm, 14, 150, Silence::AnsweredNo, false, true},
    // the menu bar's menu that a held press opened took the next press at once, ahead of the press
    // held before it (the tree's leave report waiting as the menu took the focus); and the sub-window's
    // close button pressed with the focus given: the close carried out took the focus off the tree
    // again, and its leave was reported twice (typed slowly; once at a distance)
    {21054, Window::Workspace, 14, 300, Silence::TakenDown, false, false, true},
    // a click inside the focused amount field after a folder tab's click, held through the question
    // taken down: the window's return to the front took the field's mouse focus, and the click put
    // the cursor among the old digits (30670,5) where typed slowly it selected the whole text
    {30233, Window::TopLevelDialog, 0, 150, Silence::TakenDown, false, false, true},
    // the list box's context menu opened by a right click (held behind the form's waits in a
    // burst: a held right press dropped leaves the menu unopened, 30004 and 30028), an entry chosen
    // or a field beside clicked, the close made with it open (the server silent once it is up);
    // letters and Tab typed at the server's box inside the click of "Título", then its key
    {30004, Window::TopLevelForm, 0, 300, Silence::None},
    {30028, Window::TopLevelForm, 0, 150, Silence::None},
    {30000, Window::Workspace, 14, 300, Silence::AnsweredNo},
    {30001, Window::TopLevelForm, 14, 300, Silence::AnsweredNo},
    {30006, Window::Workspace, 14, 0, Silence::TakenDown},
    {30007, Window::TopLevelForm, 14, 0, Silence::TakenDown},
    {30034, Window::TopLevelForm, 0, 150, Silence::None},
    // the menu bar's menu opened by a held press and closed at once by the next one at the replay:
    // the first digit typed into the date field reached the X server while the menu's keyboard
    // grab stood, went to the closed menu, and was lost (the date sent as "3101998")
    {32000, Window::TopLevelDialog, 14, 300, Silence::AnsweredNo, false, false, true},
    // a right click made while the menu of the right click before was still up (the press that
    // closes it held behind the form's wait): the person waits for the menu this click opens, which
    // opens where the person right-clicked, not where the pointer has gone since
    {30072, Window::Workspace, 14, 300, Silence::None},
    // the list box's context menu closed by a held press at the replay while the date's digits were
    // typed: a digit the X server gave to the menu was read after its window had gone and before the
    // word of the window with the keyboard, and was lost (no date sent, no move to the next field)
    {35081, Window::TopLevelDialog, 0, 300, Silence::AnsweredNo},
    // two clicks on "Título" at one point (a press, then a double click), held behind a focus
    // report: the replay reached the first press before its release had come, made it a whole
    // click, and the release that followed clicked the button again (three clicks for two)
    {36047, Window::TopLevelDialog, 0, 150, Silence::AnsweredNo},
    // a right click on the list box made while a combo box's list that the replay opened lay over
    // the place: read by the list's window and held, it was replayed after the replayed Return had
    // closed the list, found its widget gone, and was dropped (the menu never opened); it goes to
    // the list box now under the place, as typed slowly
    {36390, Window::Workspace, 14, 300, Silence::TakenDown},
    // a click on the list box's context menu where it lay over the memo, then one on the memo at
    // that spot: typed slowly the second came within the double-click time of the first and
    // selected a word, where the burst waited that time out (the reference must click as the burst)
    {38086, Window::TopLevelForm, 0, 300, Silence::None},
    // Alt+C twice in the burst ("&Contar", whose click waits for the server), then a date and
    // Escape as the server falls silent: the session ended with no question about the close, every
    // run, until a key's shortcut check reached a widget once (a replayed key was checked twice)
    {41290, Window::TopLevelForm, 0, 300, Silence::AnsweredNo},
};

class DemonstrationDifferential : public OnASharedDesktop<DemonstrationDifferential, DemoRun> {};

TEST_P(DemonstrationDifferential, TheDemonstrationReceivesWhatTheStreamTypedSlowlyGives) {
    const DemoRun run = GetParam();
    DStream stream = makeDemoStream(run.seed, run.window, 40, !run.plain, !run.beforeOpened, !run.beforeContext);
    const std::string again = std::to_string(run.seed) + ":" + windowLetter(run.window) + ":" +
                              std::to_string(run.keysPerSecond) + ":" + std::to_string(run.delayMs) + ":" +
                              silenceLetter(run.silence) +
                              (run.plain ? ":p" : run.beforeOpened ? ":a" : run.beforeContext ? ":b" : "");
    std::printf("LF_DEMODIFF=%s, %d keys:%s\n", again.c_str(), stream.keys, stream.text().c_str());
    std::vector<QPoint> points;
    std::vector<std::string> expected, got;
    ASSERT_TRUE(typeDemoStream(*desktop, stream, run.window, -1, 0, Silence::None, points, expected)) << "typed slowly";
    const ::testing::AssertionResult fast =
        typeDemoStream(*desktop, stream, run.window, run.keysPerSecond, run.delayMs, run.silence, points, got);
    EXPECT_TRUE(fast);
    expectSameMessages(got, expected, "LF_DEMODIFF=" + again);
}

// One run as LF_DEMODIFF names it: seed:window:keys-per-second:delay-ms:silence, and ":p" for the
// seed's own steps only, ":a" for the stream before what is open when a click or the close comes,
// ":b" for the stream before the list box's context menu and the keys typed at the server's box.
std::optional<DemoRun> parseDemoRun(const std::string& text) {
    DemoRun r{};
    char w = 0, q = 0, p = 0;
    const int n = std::sscanf(text.c_str(), "%u:%c:%d:%d:%c:%c", &r.seed, &w, &r.keysPerSecond, &r.delayMs, &q, &p);
    if ((n != 5 && !(n == 6 && (p == 'p' || p == 'a' || p == 'b'))) || std::string("wfd").find(w) == std::string::npos ||
        std::string("nqt").find(q) == std::string::npos || r.keysPerSecond < -1 || r.keysPerSecond > 1000 ||
        r.delayMs < 0 || r.delayMs > 2000)
        return std::nullopt;
    r.window = w == 'f' ? Window::TopLevelForm : w == 'd' ? Window::TopLevelDialog : Window::Workspace;
    r.silence = q == 'q' ? Silence::AnsweredNo : q == 't' ? Silence::TakenDown : Silence::None;
    r.plain = n == 6 && p == 'p';
    r.beforeOpened = n == 6 && p == 'a';
    r.beforeContext = n == 6 && p == 'b';
    return r;
}

// A seed's run when only the seed is given: every 54 seeds in a row go over each window, pace
// (14 keys/s, a burst), delay (0, 150, 300 ms) and silence (none, "Não", taken down) once.
DemoRun runOfSeed(unsigned seed) {
    static const Window kWindows[] = {Window::Workspace, Window::TopLevelForm, Window::TopLevelDialog};
    static const Silence kSilences[] = {Silence::None, Silence::AnsweredNo, Silence::TakenDown};
    return {seed, kWindows[seed % 3], (seed / 3) % 2 ? 0 : 14, int((seed / 6) % 3) * 150, kSilences[(seed / 18) % 3]};
}

// LF_DEMODIFF: runs separated by commas, each a run as parseDemoRun reads it or a range of seeds
// "first-last" (runOfSeed), e.g. LF_DEMODIFF=51:w:0:150:n,5022:d:14:0:q:p or LF_DEMODIFF=6000-6249.
std::vector<DemoRun> demoRuns() {
    const char* asked = std::getenv("LF_DEMODIFF");
    if (!asked) return {std::begin(kDemoRuns), std::end(kDemoRuns)};
    std::vector<DemoRun> runs;
    std::string all(asked);
    for (size_t at = 0; at <= all.size();) {
        const size_t end = std::min(all.find(',', at), all.size());
        const std::string one = all.substr(at, end - at);
        at = end + 1;
        unsigned first = 0, last = 0;
        char rest = 0;
        if (std::sscanf(one.c_str(), "%u-%u%c", &first, &last, &rest) == 2 && first <= last && last - first < 100000) {
            for (unsigned seed = first; seed <= last; ++seed) runs.push_back(runOfSeed(seed));
        } else if (const std::optional<DemoRun> r = parseDemoRun(one)) {
            runs.push_back(*r);
        } else {
            std::fprintf(stderr,
                         "LF_DEMODIFF: \"%s\" is no run: seed:window:keys-per-second:delay-ms:silence[:p|:a|:b] (window w, "
                         "f or d; silence n, q or t), e.g. 51:w:0:150:n, or a range of seeds, e.g. 6000-6249\n",
                         one.c_str());
            std::exit(2);
        }
    }
    return runs;
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, DemonstrationDifferential, ::testing::ValuesIn(demoRuns()),
    [](const ::testing::TestParamInfo<DemoRun>& p) {
        const DemoRun& r = p.param;
        return std::string("demo") + std::to_string(r.seed) + "_" +
               (r.window == Window::Workspace      ? "workspace"
                : r.window == Window::TopLevelForm ? "form"
                                                               : "dialog") +
               "_" +
               (r.keysPerSecond < 0   ? std::string("slowly")
                : r.keysPerSecond > 0 ? std::to_string(r.keysPerSecond) + "keys"
                                      : std::string("burst")) +
               "_" + std::to_string(r.delayMs) + "ms" +
               (r.silence == Silence::None         ? ""
                : r.silence == Silence::AnsweredNo ? "_silentNo"
                                                               : "_silentTakenDown") +
               (r.plain ? "_plain" : r.beforeOpened ? "_beforeOpened" : r.beforeContext ? "_beforeContext" : "");
    });

}  // namespace demostream

}  // namespace
