// A generated stream of a person's (or a scanner's) input against a server at a distance, on a real X
// server: a private Xvfb with jwm, the client on the xcb platform, xdotool typing and clicking. A
// seed makes the stream: runs of values typed into a form of fields one after another (a date that
// fills its field moves on by itself, an amount or a name ends with Tab, a name of the field's
// width moves on by itself), each run begun with a click on a field, and between them a double
// click, a triple click or a drag on a name or a date followed by the keys typed over what it
// selected. The stream is typed at a pace from a person's (8 keys/s) to a scanner's (1,000 keys/s)
// against a server that answers every message that waits 0 to 300 ms late. What the server
// receives (each field's value, in order) must be what the stream gives against a server that
// answers at once: the values the stream typed, none lost, doubled, changed or in another field.
//
// CI runs the table of seeds below. One stream again: LF_STREAM=seed:keys-per-second:delay-ms
// (e.g. LF_STREAM=17:1000:150); the stream's actions are printed with each run.
#include "entrysession.h"

#include "remote/entry/gethook.h"
#include "remote/entry/registration.h"
#include "remote/entry/tget.h"
#include "tests/support/desktop.h"
#include "tests/support/unavailable.h"
#include "tests/support/wirecodes.h"

#include <QApplication>
#include <QPointer>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

// The xcb platform's D-Bus connection keeps a buffer the library never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

namespace v = ts::v;
using entrysession::serial;

// ---- the form ----

// The fields typed in runs, in their tab order: a date, an amount, a name, round and round.
constexpr int kKeyed = 18;
enum class Kind { Date, Amount, Name };
Kind kindOf(int field) { return Kind(field % 3); }
constexpr const char* kAmountPicture = "@E 999,999.99";
constexpr const char* kNamePicture = "@! XXXXXXXXXX";  // ten cells
constexpr int kNameWidth = 10;
// The fields a gesture works on, after the typed ones in the tab order: each used once a stream.
enum class Gesture { DoubleClickWord, TripleClick, DragOverWord, DoubleClickMonth };
constexpr Gesture kGestures[] = {Gesture::DoubleClickWord, Gesture::TripleClick, Gesture::DragOverWord,
                                 Gesture::DoubleClickMonth};
constexpr int kGestureFields = int(std::size(kGestures));
constexpr const char* kGestureNamePicture = "@! XXXXXXXXXXXXXXXXXXXX";
constexpr uint16_t kFirstField = 300;

uint16_t keyedId(int i) { return uint16_t(kFirstField + i); }
uint16_t gestureId(int g) { return uint16_t(kFirstField + kKeyed + g); }

std::vector<ts::Message> fieldMessages(uint16_t id, QRect at, const char* picture, const ts::Variant& value) {
    std::vector<ts::Message> setup;
    if (*picture) setup.push_back({id, wire::ZR_SETPICTURE, {ts::f::String(picture)}});
    setup.push_back({id, wire::ZR_UPDATECLIENTVALUE, {ts::f::Value(value)}});
    return formsession::placed(wire::ZR_CREATEGET, id, formsession::kForm, formsession::kForm, at, setup);
}

ts::Variant gestureStart(Gesture g) {
    return g == Gesture::DoubleClickMonth ? v::D(serial(2024, 1, 1)) : v::C("MARIA JOSE");
}

std::vector<ts::Message> formMessages() {
    std::vector<std::vector<ts::Message>> controls;
    for (int i = 0; i < kKeyed; ++i) {
        const QRect at(10 + 205 * (i % 3), 10 + 30 * (i / 3), 200, 24);
        switch (kindOf(i)) {
        case Kind::Date: controls.push_back(fieldMessages(keyedId(i), at, "", v::D(serial(2024, 1, 1)))); break;
        case Kind::Amount: controls.push_back(fieldMessages(keyedId(i), at, kAmountPicture, v::N(1234.5))); break;
        case Kind::Name: controls.push_back(fieldMessages(keyedId(i), at, kNamePicture, v::C("NOME"))); break;
        }
    }
    for (int g = 0; g < kGestureFields; ++g) {
        const QRect at(10 + 205 * (g % 3), 220 + 30 * (g / 3), 200, 24);
        const bool date = kGestures[g] == Gesture::DoubleClickMonth;
        controls.push_back(fieldMessages(gestureId(g), at, date ? "" : kGestureNamePicture, gestureStart(kGestures[g])));
    }
    std::vector<ts::Message> m{{1, wire::ZR_SETDATEFORMAT, {ts::f::String("dd/mm/yy")}}};
    const std::vector<ts::Message> form = entrysession::form(controls);
    m.insert(m.end(), form.begin(), form.end());
    return m;
}

// ---- the stream ----

// One action of the stream: a click on a keyed field, or a gesture on its field, then keys.
struct Action {
    enum What { ClickField, DoGesture } what;
    int field;        // keyed field (ClickField) or gesture number (DoGesture)
    std::string keys;  // typed at the stream's pace; '\t' is Tab
};

struct Expected {
    uint16_t id;
    ts::Variant value;
};

struct Stream {
    std::vector<Action> actions;
    std::vector<Expected> expected;  // what a server that answers at once receives, in order
    int keys = 0;
    std::string text() const {
        std::string out;
        for (const Action& a : actions) {
            out += a.what == Action::ClickField ? "  click field " + std::to_string(a.field)
                                                : "  gesture " + std::to_string(a.field);
            std::string k;
            for (char c : a.keys) k += c == '\t' ? std::string("<Tab>") : std::string(1, c);
            out += ", keys \"" + k + "\"\n";
        }
        return out;
    }
};

// A stream of about `keys` keys made by the seed.
Stream makeStream(unsigned seed, int keys) {
    std::mt19937 random(seed);
    auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    Stream s;
    std::vector<int> gestures{0, 1, 2, 3};
    std::shuffle(gestures.begin(), gestures.end(), random);
    // the field the focus is in after the last action (-1: none of the keyed ones; the first one
    // when the form starts); a click on it would only place the cursor
    int focusAt = 0;
    while (s.keys < keys) {
        if (!gestures.empty() && pick(0, 3) == 0) {
            const int g = gestures.back();
            gestures.pop_back();
            const Gesture kind = kGestures[g];
            Action a{Action::DoGesture, g, {}};
            switch (kind) {
            case Gesture::DoubleClickWord:
                a.keys = "ana\t";
                s.expected.push_back({gestureId(g), v::C("ANA JOSE            ")});
                break;
            case Gesture::TripleClick:
                a.keys = "ana\t";
                s.expected.push_back({gestureId(g), v::C("ANA                 ")});
                break;
            case Gesture::DragOverWord:
                a.keys = "zz\t";
                s.expected.push_back({gestureId(g), v::C("ZZA JOSE            ")});
                break;
            case Gesture::DoubleClickMonth:
                a.keys = "12\t";
                s.expected.push_back({gestureId(g), v::D(serial(2024, 12, 1))});
                break;
            }
            s.keys += int(a.keys.size());
            s.actions.push_back(a);
            focusAt = -1;
            continue;
        }
        int start = pick(0, kKeyed - 1);
        if (start == focusAt) start = (start + 1) % kKeyed;
        Action a{Action::ClickField, start, {}};
        const int run = pick(1, kKeyed - start);
        for (int i = start; i < start + run; ++i) {
            switch (kindOf(i)) {
            case Kind::Date: {  // fills its field: moves on by itself
                const int d = pick(1, 28), m = pick(1, 12), y = pick(1950, 2049);
                char text[16];
                std::snprintf(text, sizeof text, "%02d%02d%04d", d, m, y);
                a.keys += text;
                s.expected.push_back({keyedId(i), v::D(serial(y, m, d))});
                break;
            }
            case Kind::Amount: {
                const int n = pick(0, 99999);
                a.keys += std::to_string(n) + "\t";
                s.expected.push_back({keyedId(i), v::N(n)});
                break;
            }
            case Kind::Name: {  // the field's width moves on by itself, a shorter one ends with Tab
                const int length = pick(1, kNameWidth);
                std::string name;
                for (int c = 0; c < length; ++c) name += char('a' + pick(0, 25));
                a.keys += name + (length < kNameWidth ? "\t" : "");
                std::string upper;
                for (char c : name) upper += char(c - 'a' + 'A');
                s.expected.push_back({keyedId(i), v::C(upper + std::string(kNameWidth - length, ' '))});
                break;
            }
            }
        }
        s.keys += int(a.keys.size());
        s.actions.push_back(a);
        focusAt = start + run < kKeyed ? start + run : -1;
    }
    return s;
}

std::string describe(uint16_t id, const ts::Variant& x) {
    char out[128];
    switch (x.type) {
    case 'D': std::snprintf(out, sizeof out, "%u D %.0f", id, x.number); return out;
    case 'N': std::snprintf(out, sizeof out, "%u N %.2f", id, x.number); return out;
    case 'C': return std::to_string(id) + " C \"" + x.text + "\"";
    default: return std::to_string(id) + " type " + std::string(1, x.type);
    }
}

ts::Server::Options slowClient() {
    ts::Server::Options o;
    o.acceptWithin = std::chrono::seconds(60);
    return o;
}

// ---- the runs ----

struct StreamRun {
    unsigned seed;
    int keysPerSecond;
    int delayMs;  // the server's answer delay
};

// Bounded for CI: about a minute for the whole table on a quiet machine.
const StreamRun kRuns[] = {
    {11, 1000, 0}, {12, 1000, 150}, {13, 1000, 300}, {15, 250, 150}, {16, 60, 300}, {17, 8, 150}, {18, 1000, 20},
};

class InputStream : public ::testing::TestWithParam<StreamRun> {
protected:
    static void SetUpTestSuite() {
        desktop = new Desktop({.bus = DesktopOptions::Bus::None, .pumped = true});
    }
    static void TearDownTestSuite() {
        delete desktop;
        desktop = nullptr;
    }
    void SetUp() override {
        if (!desktop->failure.empty()) LF_UNAVAILABLE(desktop->failure);
    }
    static Desktop* desktop;
};
Desktop* InputStream::desktop = nullptr;

TEST_P(InputStream, TheServerReceivesWhatAServerAnsweringAtOnceWould) {
    const StreamRun run = GetParam();
    // about two seconds of typing (a scanner's 200 keys), at least a few fields
    const int keys = std::clamp(run.keysPerSecond * 2, 24, 200);
    const Stream stream = makeStream(run.seed, keys);
    std::printf("seed %u, %d keys/s, answers %d ms late, %d keys:\n%s", run.seed, run.keysPerSecond, run.delayMs,
                stream.keys, stream.text().c_str());
    registerEntryHooks();
    Responder responder;
    responder.answerDelay = std::chrono::milliseconds(run.delayMs);
    ts::Server server(responder.script(formMessages(), entrysession::endOnClose), slowClient());
    server.start();
    SessionClient client(server.port());
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    TWindowHook* hook = formsession::activeForm(client, [&] { return hookOf<TGetHook>(client, gestureId(0)) != nullptr; });
    ASSERT_NE(hook, nullptr) << server.wait(1s).text();
    ASSERT_TRUE(desktop->activate(hook->widget()));
    auto fieldOf = [&](uint16_t id) { return hookOf<TGetHook>(client, id)->field(); };
    const auto pause = std::chrono::milliseconds(1000 / run.keysPerSecond <= 1 ? 0 : 1000 / run.keysPerSecond);

    QPointer<TWindowHook> form(hook);
    for (const Action& a : stream.actions) {
        if (!form) break;
        if (a.what == Action::ClickField) {
            desktop->click(fieldOf(keyedId(a.field)));
        } else {
            TGet* f = fieldOf(gestureId(a.field));
            switch (kGestures[a.field]) {
            case Gesture::DoubleClickWord: desktop->clicks(f, pointAt(f, 2), 2, 80ms); break;
            case Gesture::TripleClick: desktop->clicks(f, pointAt(f, 2), 3, 80ms); break;
            case Gesture::DragOverWord: desktop->drag(f, pointAt(f, 0), pointAt(f, 4)); break;
            case Gesture::DoubleClickMonth: desktop->clicks(f, pointAt(f, 3), 2, 80ms); break;
            }
        }
        // the keys follow the gesture at once, at the stream's pace
        desktop->typeAt(a.keys, pause);
    }
    Transcript& t = responder.transcript;
    auto received = [&] {
        std::vector<std::string> out;
        const auto all = t.messages();
        for (int i = 0; i < int(all.size()); ++i)
            if (all[i].code == wire::ZR_UPDATEGETSERVERVALUE)
                out.push_back(describe(all[i].objectId, t.fields(i, "Value").at(0).variant));
        return out;
    };
    std::vector<std::string> expected;
    for (const Expected& e : stream.expected) expected.push_back(describe(e.id, e.value));
    // Everything typed has been replayed and answered; a value still to come would come by now.
    // (A session that ended meanwhile freed its form: it is not read then.)
    pumpUntil([&] { return !form || (received().size() >= expected.size() && form->blockCount() == 0); }, 60s);
    if (form) pumpUntil([&] { return !form || form->blockCount() == 0; }, 20s);
    if (form) pumpFor(std::chrono::milliseconds(300 + 2 * run.delayMs));
    const std::vector<std::string> got = received();
    size_t same = 0;
    while (same < got.size() && same < expected.size() && got[same] == expected[same]) ++same;
    std::string diff;
    for (size_t i = same; i < std::max(got.size(), expected.size()) && i < same + 6; ++i)
        diff += "  #" + std::to_string(i) + " expected " + (i < expected.size() ? expected[i] : "nothing") +
                ", received " + (i < got.size() ? got[i] : "nothing") + "\n";
    EXPECT_EQ(got, expected) << "the first " << same << " values agree; then:\n" << diff
                             << "replay with LF_STREAM=" << run.seed << ":" << run.keysPerSecond << ":"
                             << run.delayMs;
    ASSERT_TRUE(form) << "the session ended during the stream";
    ASSERT_TRUE(formsession::settled(form));
    formsession::closeForm(form, client, server);
}

std::vector<StreamRun> runs() {
    if (const char* one = std::getenv("LF_STREAM")) {
        StreamRun r{};
        if (std::sscanf(one, "%u:%d:%d", &r.seed, &r.keysPerSecond, &r.delayMs) == 3 && r.keysPerSecond > 0 &&
            r.keysPerSecond <= 1000 && r.delayMs >= 0 && r.delayMs <= 2000)
            return {r};
        std::fprintf(stderr, "LF_STREAM=seed:keys-per-second:delay-ms, e.g. 17:1000:150; the table runs\n");
    }
    return {std::begin(kRuns), std::end(kRuns)};
}

INSTANTIATE_TEST_SUITE_P(Seeds, InputStream, ::testing::ValuesIn(runs()), [](const ::testing::TestParamInfo<StreamRun>& p) {
    return "seed" + std::to_string(p.param.seed) + "_" + std::to_string(p.param.keysPerSecond) + "keys_" +
           std::to_string(p.param.delayMs) + "ms";
});

}  // namespace
