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

#include "remote/input/eventbuffer.h"
#include "remote/entry/gethook.h"
#include "remote/entry/registration.h"
#include "remote/entry/tget.h"
#include "tests/support/desktop.h"
#include "tests/support/shareddesktop.h"
#include "tests/support/unavailable.h"

#include <QApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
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
constexpr uint16_t kCreateGet = 0x002F, kSetPicture = 0x00EB, kSetDateFormat = 0x00D2;
constexpr uint16_t kCreateContainer = 0xA1A3, kSetProperty = 0x0406, kRefresh = 0x00B6;
// Not compared: the answers to the server's requests, the coordinates sent before each report,
// the window's activation and state, the session's pulse.
constexpr uint16_t kUpdateServerCoords = 0x0272, kWinHasFocus = 0x84C5, kWinState = 0x84C6;

std::vector<ts::Message> formMessages() {
    std::vector<std::vector<ts::Message>> controls;
    int row = 0;
    for (const FieldSpec& s : kFields) {
        std::vector<ts::Message> setup;
        if (s.kind == Kind::Amount) setup.push_back({s.id, kSetPicture, {f::String(kAmountPicture)}});
        if (s.kind == Kind::Name) setup.push_back({s.id, kSetPicture, {f::String(kNamePicture)}});
        const ts::Variant start =
            s.kind == Kind::Date ? v::D(serial(2024, 1, 1)) : s.kind == Kind::Amount ? v::N(1234.5) : v::C("NOME");
        setup.push_back({s.id, formsession::kUpdateClientValue, {f::Value(start)}});
        const QRect at = s.cell ? QRect(0, 0, 150, 24) : QRect(10 + 205 * (row % 3), 10 + 30 * (row / 3), 200, 24);
        if (!s.cell) ++row;
        controls.push_back(formsession::placed(kCreateGet, s.id, formsession::kForm, formsession::kForm, at, setup));
    }
    // the grid container, its cells holding the fields of the last rows of the table
    auto property = [](const char* name, ts::Variant value) {
        return ts::Message{kGrid, kSetProperty, {f::String(name), f::Variant(std::move(value))}};
    };
    std::vector<ts::Message> grid = formsession::placed(
        kCreateContainer, kGrid, formsession::kForm, formsession::kForm, QRect(10, 120, 420, 110),
        {property("SET_ROWCOUNT", v::N(kGridRows)), property("SET_COLCOUNT", v::N(kGridColumns)),
         property("SET_COLWIDTH", v::C("1;190")), property("SET_COLWIDTH", v::C("2;190"))});
    for (const FieldSpec& s : kFields)
        if (s.cell) {
            const int r = (s.cell - 1) / kGridColumns + 1, c = (s.cell - 1) % kGridColumns + 1;
            grid.push_back(property("SET_CELLWIDGET", v::C(std::to_string(r) + ";" + std::to_string(c) + ";" +
                                                          std::to_string(s.id))));
        }
    controls.push_back(grid);
    std::vector<ts::Message> m{{1, kSetDateFormat, {f::String("dd/mm/yy")}}};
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
        if (m.code == ts::kReturn || m.code == ts::kAck || m.code == kUpdateServerCoords || m.code == kWinHasFocus ||
            m.code == kWinState)
            continue;
        char head[24];
        std::snprintf(head, sizeof head, "%04X@%u", m.code, unsigned(m.objectId));
        std::string line = head;
        if (m.code == formsession::kFocusChanged) {
            const auto fl = t.fields(int(i), "HandleC HandleC Char");
            line += " focus " + std::to_string(fl.at(0).integer) + ">" + std::to_string(fl.at(1).integer) + " reason " +
                    char(fl.at(2).integer);
        } else if (m.code == entrysession::kUpdateGetServerValue) {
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
        if (m.code == formsession::kFocusChanged) s.sendPack({{1, kRefresh, {}}});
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
                             << all << "again with LF_DIFF=" << run.seed << ":" << run.keysPerSecond << ":"
                             << run.delayMs;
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

}  // namespace
