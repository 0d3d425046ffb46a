// A generated stream of keys typed into a 4GL program against a server at a distance, on a real X
// server: a private Xvfb with jwm, the client on the xcb platform, xdotool typing. The program asks
// for one field at a time, as a 4GL INPUT statement runs: ZR_4GLINPUT and ZR_4GLWAITSUBMIT for a
// field, the next field's request only once the answer has come (that much late). A seed makes the
// values: into a form's fields (a text ended with Tab, a number ended with Tab, a date of the picture
// "##/##/####" that moves on by itself when full), into the lines of a display array, or as the
// answers of prompts (ended with Return). They are typed at a person's pace (7 and 14 keys/s) or a
// scanner's (1,000 keys/s), straight on, whatever the client is doing, by a client that is slow to
// take up what it held (as on a busy machine): every value the server receives must be the one
// typed, in its field, in order - nothing typed later may overtake keys held while the client
// waited for the next request.
//
// CI runs the table of runs below. One run again: LF_4GLSTREAM=shape:seed:keys-per-second:delay-ms,
// shape f (form), a (display array) or p (prompt), e.g. LF_4GLSTREAM=f:3:1000:150; each run prints
// what it types.
#include "fourglsession.h"

#include "remote/4gl/prompt4gl.h"
#include "tests/support/desktop.h"
#include "tests/support/unavailable.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

// The xcb platform's D-Bus connection keeps a buffer the library never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

constexpr uint16_t kWin = 660, kText = 661, kNumber = 662, kDate = 663, kArray = 670, kFirstLine = 671,
                   kFirstPrompt = 700;
constexpr int kLines = 3;
constexpr uint16_t kCreateWindow = 0x02CA, kInitForm = 0x030C, kEndFormLine = 0x030D, kCreateField = 0x030E,
                   kPerAttr = 0x0317, kInput = 0x02E5, kCreateDisplayArray = 0x02EA, kArrayIds = 0x0374,
                   kEndArrayIds = 0x0376, kArrayScroll = 0x0382, kCreatePrompt = 0x02C9, kEndPrompt = 0x034C;
constexpr int kTextWidth = 16, kNumberWidth = 12, kLineWidth = 12, kPromptLength = 20;

enum class Shape { Form, DisplayArray, Prompt };

ts::Message window4gl() {
    return {1,
            kCreateWindow,
            {f::Int(2), f::Int(2), f::Int(12), f::Int(60), f::HandleC(kWin), f::HandleC(kMain), f::Boolean(false),
             f::Boolean(false)}};
}
ts::Message field4gl(uint16_t id, int line, int width) {
    return {1,
            kCreateField,
            {f::Int(line), f::Int(2), f::HandleC(id), f::HandleC(kWin), f::String("campo"), f::Int(width),
             f::String(""), f::String(""), f::String(""), f::Int(1)}};
}
ts::Message attributes4gl(uint16_t id, const std::string& picture, bool autoNext) {
    return {id,
            kPerAttr,
            {f::Boolean(false), f::Boolean(false), f::Boolean(autoNext), f::String(""), f::String(""), f::Boolean(false),
             f::Boolean(false), f::Boolean(false), f::Boolean(false), f::String(picture), f::Boolean(false),
             f::Value(ts::Variant{}), f::Boolean(false), f::Boolean(false), f::String(""), f::HandleC(id)}};
}
ts::Message input4gl(uint16_t to, char type, uint16_t field) {
    return {to, kInput, {f::String(""), f::Char(type), f::HandleC(field)}};
}

// One value of the stream: what is typed for it ('\t' Tab, '\r' Return), and what the server must
// receive for it, from which object.
struct Value {
    uint16_t answeredBy;
    std::string keys;
    std::string expected;
};

struct Stream {
    std::vector<Value> values;
    int keys = 0;
    std::string text() const {
        std::string out;
        for (const Value& v : values) {
            std::string k;
            for (char c : v.keys) k += c == '\t' ? std::string("<Tab>") : c == '\r' ? std::string("<Return>") : std::string(1, c);
            out += "  " + std::to_string(v.answeredBy) + ": \"" + k + "\"\n";
        }
        return out;
    }
};

Stream makeStream(Shape shape, unsigned seed, int keys) {
    std::mt19937 random(seed);
    auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    auto word = [&](int most) {
        static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        const int length = pick(1, most);
        std::string w;
        for (int i = 0; i < length; ++i)
            w += (i > 0 && i + 1 < length && pick(0, 5) == 0) ? ' ' : kChars[pick(0, int(sizeof kChars) - 2)];
        return w;
    };
    Stream s;
    for (int i = 0; s.keys < keys; ++i) {
        Value v;
        switch (shape) {
        case Shape::Form:
            switch (i % 3) {
            case 0:  // a shorter text than the field (a full one would open the wider line)
                v = {kText, "", word(kTextWidth - 1)};
                v.keys = v.expected + "\t";
                break;
            case 1: {
                const std::string whole = std::to_string(pick(1, 9999999));
                v = {kNumber, "", pick(0, 1) ? whole + "." + std::to_string(pick(1, 9)) : whole};
                v.keys = v.expected + "\t";
                break;
            }
            default: {  // fills its picture: moves on by itself
                char typed[16], shown[16];
                const int d = pick(1, 28), m = pick(1, 12), y = pick(1950, 2049);
                std::snprintf(typed, sizeof typed, "%02d%02d%04d", d, m, y);
                std::snprintf(shown, sizeof shown, "%02d/%02d/%04d", d, m, y);
                v = {kDate, typed, shown};
                break;
            }
            }
            break;
        case Shape::DisplayArray:
            v = {kArray, "", word(kLineWidth - 1)};
            v.keys = v.expected + "\t";
            break;
        case Shape::Prompt:
            v = {uint16_t(kFirstPrompt + i), "", word(kPromptLength - 1)};
            v.keys = v.expected + "\r";
            break;
        }
        s.keys += int(v.keys.size());
        s.values.push_back(v);
    }
    return s;
}

// The program: the screen, then one request per value (a field's input and wait; a prompt's
// creation, then its wait), each step sent once the one before has been answered.
std::vector<std::vector<ts::Message>> program(Shape shape, const Stream& stream) {
    std::vector<ts::Message> screen{create(kMain), window4gl(), {kWin, kInitForm, {f::HandleC(0), f::String("fluxo")}}};
    switch (shape) {
    case Shape::Form:
        screen.push_back(field4gl(kText, 1, kTextWidth));
        screen.push_back(field4gl(kNumber, 2, kNumberWidth));
        screen.push_back(field4gl(kDate, 3, 10));
        screen.push_back(attributes4gl(kText, "", false));
        screen.push_back(attributes4gl(kNumber, "", false));
        screen.push_back(attributes4gl(kDate, "##/##/####", true));
        screen.push_back({kWin, kEndFormLine, {f::HandleC(0)}});
        break;
    case Shape::DisplayArray:
        for (int i = 0; i < kLines; ++i) screen.push_back(field4gl(uint16_t(kFirstLine + i), 2 + i, kLineWidth));
        screen.push_back({kWin, kEndFormLine, {f::HandleC(0)}});
        screen.push_back({1, kCreateDisplayArray, {f::HandleC(kArray), f::HandleC(kWin)}});
        for (int i = 0; i < kLines; ++i) screen.push_back({kArray, kArrayIds, {f::StringList({std::to_string(kFirstLine + i)})}});
        screen.push_back({kArray, kEndArrayIds, {}});
        screen.push_back({kArray, kArrayScroll, {f::Int(kLines), f::Int(0)}});
        break;
    case Shape::Prompt: break;
    }
    std::vector<std::vector<ts::Message>> steps;
    std::vector<ts::Message> pending = screen;
    for (size_t i = 0; i < stream.values.size(); ++i) {
        const Value& v = stream.values[i];
        switch (shape) {
        case Shape::Form:
            pending.push_back(input4gl(v.answeredBy, v.answeredBy == kNumber ? 'N' : 'C', v.answeredBy));
            pending.push_back(wait(v.answeredBy));
            break;
        case Shape::DisplayArray:
            pending.push_back(input4gl(kArray, 'C', uint16_t(kFirstLine + i % kLines)));
            pending.push_back(wait(kArray));
            break;
        case Shape::Prompt:
            // its creation and its start are answered each (a step of their own), then it waits
            pending.push_back({1,
                               kCreatePrompt,
                               {f::StringList({"Valor: "}), f::Int(kPromptLength), f::Boolean(false),
                                f::HandleC(v.answeredBy), f::HandleC(kWin), f::Int(1 + int(i % 8))}});
            steps.push_back(pending);
            steps.push_back({{v.answeredBy, kEndPrompt, {f::HandleC(0)}}});
            pending = {wait(v.answeredBy)};
            break;
        }
        steps.push_back(pending);
        pending.clear();
    }
    return steps;
}

struct StreamRun {
    Shape shape;
    unsigned seed;
    int keysPerSecond;
    int delayMs;  // how late the server's next request comes
};

// Bounded for CI: about two minutes for the whole table on a quiet machine.
const StreamRun kRuns[] = {
    {Shape::Form, 1, 1000, 0},        {Shape::Form, 2, 1000, 20},       {Shape::Form, 3, 1000, 150},
    {Shape::Form, 4, 1000, 300},      {Shape::Form, 5, 14, 0},          {Shape::Form, 6, 14, 20},
    {Shape::Form, 7, 14, 150},        {Shape::Form, 8, 14, 300},        {Shape::Form, 9, 7, 150},
    {Shape::Form, 10, 7, 300},        {Shape::DisplayArray, 21, 1000, 150}, {Shape::DisplayArray, 22, 14, 150},
    {Shape::DisplayArray, 23, 7, 300}, {Shape::Prompt, 31, 1000, 150}, {Shape::Prompt, 32, 14, 150},
    {Shape::Prompt, 33, 7, 300},
};

char shapeLetter(Shape s) { return s == Shape::Form ? 'f' : s == Shape::DisplayArray ? 'a' : 'p'; }

std::string trimmedRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

class FourGLInputStream : public ::testing::TestWithParam<StreamRun> {
protected:
    static void SetUpTestSuite() { desktop = new Desktop({.bus = DesktopOptions::Bus::None, .pumped = true}); }
    static void TearDownTestSuite() {
        delete desktop;
        desktop = nullptr;
    }
    void SetUp() override {
        if (!desktop->failure.empty()) LF_UNAVAILABLE(desktop->failure);
    }
    static Desktop* desktop;
};
Desktop* FourGLInputStream::desktop = nullptr;

TEST_P(FourGLInputStream, EveryValueReachesItsFieldAsTyped) {
    const StreamRun run = GetParam();
    // a scanner's 200 keys; a person's few seconds of typing
    const int keys = run.keysPerSecond >= 100 ? 200 : run.keysPerSecond * 6;
    const Stream stream = makeStream(run.shape, run.seed, keys);
    std::printf("shape %c, seed %u, %d keys/s, requests %d ms late, %d keys:\n%s", shapeLetter(run.shape), run.seed,
                run.keysPerSecond, run.delayMs, stream.keys, stream.text().c_str());
    Program server(program(run.shape, stream));
    server.answering.clear();
    for (const Value& v : stream.values) server.answering.insert(v.answeredBy);
    if (run.shape == Shape::Prompt) server.answering.insert(1);  // a prompt's creation
    server.answerDelay = std::chrono::milliseconds(run.delayMs);
    server.options.acceptWithin = 60s;
    server.start();
    FourGLClient client(server.server->port());
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    SlowReplay slow;
    qApp->installEventFilter(&slow);
    ASSERT_TRUE(pumpUntil([&] { return client.application() != nullptr; })) << server.server->wait(1s).text();
    t4JSApplication* app = client.application();
    // The first request is open and its field has the focus: the person starts typing.
    ASSERT_TRUE(pumpUntil([&] {
        t4JSMainWindow* w = client.current();
        QWidget* focus = QApplication::focusWidget();
        return client.ended() || (w && w->hasPendingRequest() && focus && w->isAncestorOf(focus));
    }));
    ASSERT_FALSE(client.ended());
    ASSERT_TRUE(desktop->activate(app->window()));
    const auto pause = std::chrono::milliseconds(run.keysPerSecond >= 1000 ? 0 : 1000 / run.keysPerSecond);
    std::string all;
    for (const Value& v : stream.values) all += v.keys;
    desktop->typeAt(all, pause);

    // The values the server received (the waits' answers, not a prompt's creation's).
    auto received = [&] {
        std::vector<std::string> out;
        for (size_t i = 0; i < server.answerCount(); ++i) {
            if (server.body(i).size() <= 1) continue;
            const Answer a = server.answer(i);
            out.push_back(std::to_string(a.id) + " \"" + trimmedRight(a.value) + "\"");
        }
        return out;
    };
    std::vector<std::string> expected;
    for (const Value& v : stream.values) expected.push_back(std::to_string(v.answeredBy) + " \"" + v.expected + "\"");
    // Every value typed is answered by now, or never will be (the session ends with the last).
    pumpUntil([&] { return client.ended() || received().size() >= expected.size(); }, kClientLimit);
    const std::vector<std::string> got = received();
    size_t same = 0;
    while (same < got.size() && same < expected.size() && got[same] == expected[same]) ++same;
    std::string diff;
    for (size_t i = same; i < std::max(got.size(), expected.size()) && i < same + 6; ++i)
        diff += "  #" + std::to_string(i) + " typed " + (i < expected.size() ? expected[i] : "nothing") + ", received " +
                (i < got.size() ? got[i] : "nothing") + "\n";
    std::string sent;
    for (const ts::Message& m : server.responder.transcript.messages()) {
        char one[32];
        std::snprintf(one, sizeof one, " %u:%04X", m.objectId, m.code);
        sent += one;
    }
    EXPECT_EQ(got, expected) << "the first " << same << " values agree; then:\n"
                             << diff << "the client sent (object:code):" << sent << "\nagain with LF_4GLSTREAM=" << shapeLetter(run.shape) << ":" << run.seed << ":"
                             << run.keysPerSecond << ":" << run.delayMs;
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    EXPECT_TRUE(server.server->wait(5s).ok);
}

std::vector<StreamRun> runs() {
    if (const char* one = std::getenv("LF_4GLSTREAM")) {
        StreamRun r{};
        char shape = 0;
        if (std::sscanf(one, "%c:%u:%d:%d", &shape, &r.seed, &r.keysPerSecond, &r.delayMs) == 4 &&
            (shape == 'f' || shape == 'a' || shape == 'p') && r.keysPerSecond > 0 && r.keysPerSecond <= 1000 &&
            r.delayMs >= 0 && r.delayMs <= 2000) {
            r.shape = shape == 'f' ? Shape::Form : shape == 'a' ? Shape::DisplayArray : Shape::Prompt;
            return {r};
        }
        std::fprintf(stderr, "LF_4GLSTREAM=shape:seed:keys-per-second:delay-ms, e.g. f:3:1000:150; the table runs\n");
    }
    return {std::begin(kRuns), std::end(kRuns)};
}

INSTANTIATE_TEST_SUITE_P(Seeds, FourGLInputStream, ::testing::ValuesIn(runs()),
                         [](const ::testing::TestParamInfo<StreamRun>& p) {
                             const char* shape = p.param.shape == Shape::Form           ? "form"
                                                 : p.param.shape == Shape::DisplayArray ? "array"
                                                                                        : "prompt";
                             return std::string(shape) + "_seed" + std::to_string(p.param.seed) + "_" +
                                    std::to_string(p.param.keysPerSecond) + "keys_" + std::to_string(p.param.delayMs) +
                                    "ms";
                         });

}  // namespace
