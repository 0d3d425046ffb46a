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
//
// Below them, keys typed ahead through a ring menu whose picks run INPUTs, arrays and prompts,
// against a program that goes where the answers lead it, compared with the same keys typed slowly.
#include "fourglsession.h"

#include "remote/4gl/prompt4gl.h"
#include "tests/support/desktop.h"
#include "tests/support/shareddesktop.h"
#include "tests/support/unavailable.h"
#include "tests/support/wirecodes.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

// The xcb platform's D-Bus connection keeps a buffer the library never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

constexpr uint16_t kWin = 660, kText = 661, kNumber = 662, kDate = 663, kArray = 670, kFirstLine = 671,
                   kFirstPrompt = 700;
constexpr int kLines = 3;
constexpr int kTextWidth = 16, kNumberWidth = 12, kLineWidth = 12, kPromptLength = 20;

enum class Shape { Form, DisplayArray, Prompt };

ts::Message window4gl() {
    return {1,
            wire::ZR_4GLCREATEWINDOW,
            {f::Int(2), f::Int(2), f::Int(12), f::Int(60), f::HandleC(kWin), f::HandleC(kMain),
             f::Boolean(false), f::Boolean(false)}};
}
ts::Message field4gl(uint16_t id, int line, int width) {
    return {1,
            wire::ZR_4GLCREATEEDITALIAS,
            {f::Int(line), f::Int(2), f::HandleC(id), f::HandleC(kWin), f::String("campo"), f::Int(width),
             f::String(""), f::String(""), f::String(""), f::Int(1)}};
}
ts::Message attributes4gl(uint16_t id, const std::string& picture, bool autoNext) {
    return {id,
            wire::ZR_4GLFORMPERATTR,
            {f::Boolean(false), f::Boolean(false), f::Boolean(autoNext), f::String(""), f::String(""),
             f::Boolean(false), f::Boolean(false), f::Boolean(false), f::Boolean(false), f::String(picture),
             f::Boolean(false), f::Value(ts::Variant{}), f::Boolean(false), f::Boolean(false), f::String(""),
             f::HandleC(id)}};
}
ts::Message input4gl(uint16_t to, char type, uint16_t field, const std::string& value = "") {
    return {to, wire::ZR_4GLINPUT, {f::String(value), f::Char(type), f::HandleC(field)}};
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
    std::vector<ts::Message> screen{
        create(kMain), window4gl(), {kWin, wire::ZR_4GLINITFORM, {f::HandleC(0), f::String("fluxo")}}};
    switch (shape) {
    case Shape::Form:
        screen.push_back(field4gl(kText, 1, kTextWidth));
        screen.push_back(field4gl(kNumber, 2, kNumberWidth));
        screen.push_back(field4gl(kDate, 3, 10));
        screen.push_back(attributes4gl(kText, "", false));
        screen.push_back(attributes4gl(kNumber, "", false));
        screen.push_back(attributes4gl(kDate, "##/##/####", true));
        screen.push_back({kWin, wire::ZR_4GLENDDISPLAYFORMLINE, {f::HandleC(0)}});
        break;
    case Shape::DisplayArray:
        for (int i = 0; i < kLines; ++i) screen.push_back(field4gl(uint16_t(kFirstLine + i), 2 + i, kLineWidth));
        screen.push_back({kWin, wire::ZR_4GLENDDISPLAYFORMLINE, {f::HandleC(0)}});
        screen.push_back({1, wire::ZR_4GLCREATEDISPLAYARRAY, {f::HandleC(kArray), f::HandleC(kWin)}});
        for (int i = 0; i < kLines; ++i)
            screen.push_back(
                {kArray, wire::ZR_4GLARRAYIDSINPUTS, {f::StringList({std::to_string(kFirstLine + i)})}});
        screen.push_back({kArray, wire::ZR_4GLENDARRAYIDSINPUTS, {}});
        screen.push_back({kArray, wire::ZR_4GLARRAYSCROLL, {f::Int(kLines), f::Int(0)}});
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
                               wire::ZR_4GLCREATEPROMPT,
                               {f::StringList({"Valor: "}), f::Int(kPromptLength), f::Boolean(false),
                                f::HandleC(v.answeredBy), f::HandleC(kWin), f::Int(1 + int(i % 8))}});
            steps.push_back(pending);
            steps.push_back({{v.answeredBy, wire::ZR_4GLENDPROMPT, {f::HandleC(0)}}});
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

class FourGLInputStream : public OnASharedDesktop<FourGLInputStream, StreamRun> {};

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

// ---- Type-ahead that goes where the program leads ----
//
// A ring menu whose options have letters (Novo N, Ver V, Apagar A, Saldo S, Terminar T): Novo runs an
// INPUT of a name, an amount and a date, Saldo one of an amount, Ver three rows of an array, Apagar
// a prompt, Terminar ends the program. Each INPUT has a key context of its own: F5 (an ON KEY) comes
// back to the field with what it holds, Escape ends the INPUT, and so does Ctrl+X, which the
// program labels "Gravar" - a key the field claims as well. A seed makes the keys a person types
// for a few passes through the menu: option letters, names full of option letters, amounts, dates
// that move on by themselves, Tab, F5, Escape, Ctrl+X and Return. Typed slowly (each key once the
// client waits with nothing held) against a server that answers at once, and typed straight on at
// 14 keys/s and as a burst against a server 150 and 300 ms away, the same keys must make the
// client send the same messages, one by one: code, object, value and key (timing aside).
//
// CI runs the seeds of the table. One seed again: LF_4GLTYPEAHEAD=seed.

struct Option4GL {
    const char* caption;
    char letter;
};
constexpr Option4GL kOptions[] = {{"Novo", 'N'}, {"Ver", 'V'}, {"Apagar", 'A'}, {"Saldo", 'S'}, {"Terminar", 'T'}};

// The program, on the server's thread: where it is, and what each answer leads to.
struct MenuProgram {
    enum class At { Menu, Name, Amount, Date, Balance, Row, PromptMade, PromptShown, Prompt };
    At at = At::Menu;
    int row = 0, prompts = 0;
    uint16_t prompt = 0;

    static std::vector<ts::Message> screen() {
        std::vector<ts::Message> m{create(kMain),
                                   window4gl(),
                                   {kWin, wire::ZR_4GLINITFORM, {f::HandleC(0), f::String("menu")}},
                                   field4gl(kText, 1, kTextWidth),
                                   field4gl(kNumber, 2, kNumberWidth),
                                   field4gl(kDate, 3, 10)};
        for (int i = 0; i < kLines; ++i) m.push_back(field4gl(uint16_t(kFirstLine + i), 5 + i, kLineWidth));
        m.push_back(attributes4gl(kText, "", false));
        m.push_back(attributes4gl(kNumber, "", false));
        m.push_back(attributes4gl(kDate, "##/##/####", true));
        m.push_back({kWin, wire::ZR_4GLENDDISPLAYFORMLINE, {f::HandleC(0)}});
        m.push_back({1, wire::ZR_4GLCREATEDISPLAYARRAY, {f::HandleC(kArray), f::HandleC(kWin)}});
        for (int i = 0; i < kLines; ++i)
            m.push_back(
                {kArray, wire::ZR_4GLARRAYIDSINPUTS, {f::StringList({std::to_string(kFirstLine + i)})}});
        m.push_back({kArray, wire::ZR_4GLENDARRAYIDSINPUTS, {}});
        m.push_back({kArray, wire::ZR_4GLARRAYSCROLL, {f::Int(kLines), f::Int(0)}});
        m.push_back({kMain, wire::ZR_4GLCREATEMENU, {f::String("Cadastro"), f::HandleC(0), f::HandleC(0)}});
        for (const Option4GL& o : kOptions)
            m.push_back({kMain,
                         wire::ZR_4GLMENUCOMMAND,
                         {f::String(o.caption), f::String(std::string("Faz ") + o.caption), f::Boolean(true),
                          f::StringList({std::string(1, o.letter)}), f::Int(0)}});
        m.push_back({kMain, wire::ZR_4GLENTERMENU, {f::String("")}});
        m.push_back(wait(kMain));
        return m;
    }
    // An INPUT's own key context: F5, Escape and the labelled Ctrl+X.
    static std::vector<ts::Message> inputKeys() {
        return {{kMain, wire::ZR_4GLKEYSTACKPUSH, {}},
                registerKey(kMain, "F5"),
                registerKey(kMain, "ESCAPE"),
                {kMain, wire::ZR_4GLSETKEYLABEL, {f::String("CONTROL-X"), f::String("Gravar")}}};
    }
    std::vector<ts::Message> ask(uint16_t field, const std::string& value = "") const {
        if (at == At::Row) return {input4gl(kArray, 'C', uint16_t(kFirstLine + row), value), wait(kArray)};
        return {input4gl(field, field == kNumber ? 'N' : 'C', field, value), wait(field)};
    }
    std::vector<ts::Message> menu(bool pop) {
        at = At::Menu;
        std::vector<ts::Message> m;
        if (pop) m.push_back({kMain, wire::ZR_4GLKEYSTACKPOP, {}});
        m.push_back({kMain, wire::ZR_4GLENTERMENU, {f::String("")}});
        m.push_back(wait(kMain));
        return m;
    }
    static std::vector<ts::Message> joined(std::vector<ts::Message> a, const std::vector<ts::Message>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    // What the program did not expect (it then ends): empty while all goes as it should.
    std::string lost;

    std::optional<std::vector<ts::Message>> operator()(const Answer& raw) {
        if (raw.ack) return std::vector<ts::Message>{};
        if (at == At::PromptMade) {  // the prompt's creation answered: it shows
            at = At::PromptShown;
            return std::vector<ts::Message>{{prompt, wire::ZR_4GLENDPROMPT, {f::HandleC(0)}}};
        }
        if (at == At::PromptShown) {  // shown: it waits
            at = At::Prompt;
            return std::vector<ts::Message>{wait(prompt)};
        }
        Answer a;
        try {
            a = Program::decoded(raw);
        } catch (const std::exception& e) {
            lost = "an answer of " + std::to_string(raw.id) + " that is no request's: " + e.what();
            return std::nullopt;
        }
        switch (at) {
        case At::Menu:
            if (a.key == "N") {
                at = At::Name;
                return joined(inputKeys(), ask(kText));
            }
            if (a.key == "S") {
                at = At::Balance;
                return joined(inputKeys(), ask(kNumber));
            }
            if (a.key == "V") {
                at = At::Row;
                row = 0;
                return joined(inputKeys(), ask(kArray));
            }
            if (a.key == "A") {
                at = At::PromptMade;
                prompt = uint16_t(kFirstPrompt + prompts);
                const int line = 1 + prompts++ % 8;
                return std::vector<ts::Message>{
                    {1,
                     wire::ZR_4GLCREATEPROMPT,
                     {f::StringList({"Apagar? "}), f::Int(kPromptLength), f::Boolean(false),
                      f::HandleC(prompt), f::HandleC(kWin), f::Int(line)}}};
            }
            if (a.key == "T") return std::nullopt;
            return menu(false);
        case At::Prompt: return menu(false);
        default: break;
        }
        const uint16_t field = at == At::Name ? kText : at == At::Amount || at == At::Balance ? kNumber
                                                      : at == At::Date                         ? kDate
                                                                                               : kArray;
        if (a.key == "ESC" || a.key == "CONTROL-X") return menu(true);
        if (a.key == "F5") return ask(field, a.value);  // ON KEY (F5): back to the field as it stands
        switch (at) {
        case At::Name: at = At::Amount; return ask(kNumber);
        case At::Amount: at = At::Date; return ask(kDate);
        case At::Row:
            if (++row < kLines) return ask(kArray);
            return menu(true);
        default: return menu(true);
        }
    }
};

// The keys of a few passes through the menu, as xdotool names them, ending with Terminar.
std::vector<std::string> menuStream(unsigned seed, int passes) {
    std::mt19937 random(seed);
    auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    std::vector<std::string> keys;
    auto typed = [&](const std::string& text) {
        for (char c : text) keys.push_back(c == ' ' ? "space" : c == '.' ? "period" : std::string(1, c));
    };
    // Words full of the options' letters, either case.
    auto word = [&](int most) {
        static const char kChars[] = "NVASTnvastNVASTnvastBCDEFGHIJKLMOPQRUWXYZbcdefghijklmopqruwxyz0123456789";
        const int length = pick(1, most);
        std::string w;
        for (int i = 0; i < length; ++i)
            w += (i > 0 && i + 1 < length && pick(0, 6) == 0) ? ' ' : kChars[pick(0, int(sizeof kChars) - 2)];
        return w;
    };
    auto amount = [&] {
        const std::string whole = std::to_string(pick(1, 9999999));
        return pick(0, 1) ? whole + "." + std::to_string(pick(1, 9)) : whole;
    };
    auto letter = [&](char upper) { return std::string(1, pick(0, 3) == 0 ? upper : char(upper - 'A' + 'a')); };
    // A field's value and its end: Tab goes on, F5 comes back to the field (a value again, then
    // Tab), Escape and Ctrl+X end the INPUT. Returns whether the INPUT goes on.
    // each end at least once, the first fields' ends in the seed's order; the rest at random
    std::vector<int> ends{0, 1, 3};
    std::shuffle(ends.begin(), ends.end(), random);
    auto fieldEnd = [&](const std::string& value) {
        typed(value);
        int end = pick(0, 9);
        if (!ends.empty()) {
            end = ends.back();
            ends.pop_back();
        }
        switch (end) {
        case 0: keys.push_back("Escape"); return false;
        case 1:
        case 2: keys.push_back("ctrl+x"); return false;
        case 3:
            keys.push_back("F5");
            typed(value.size() > 1 ? value.substr(0, value.size() / 2) : value);
            keys.push_back("Tab");
            return true;
        default: keys.push_back("Tab"); return true;
        }
    };
    // every option once (Novo twice), the others at random, in the seed's order
    std::vector<int> kinds{0, 0, 1, 2, 3};
    while (int(kinds.size()) < passes) kinds.push_back(pick(0, 3));
    std::shuffle(kinds.begin(), kinds.end(), random);
    for (int kind : kinds) {
        switch (kind) {
        case 0:  // Novo: name, amount, date
            keys.push_back(letter('N'));
            if (!fieldEnd(word(kTextWidth - 1))) break;
            if (!fieldEnd(amount())) break;
            {
                char date[16];
                std::snprintf(date, sizeof date, "%02d%02d%04d", pick(1, 28), pick(1, 12), pick(1950, 2049));
                typed(date);  // full: it moves on by itself
            }
            break;
        case 1:  // Saldo: an amount
            keys.push_back(letter('S'));
            fieldEnd(amount());
            break;
        case 2:  // Ver: the rows, or Escape on the way
            keys.push_back(letter('V'));
            for (int r = 0; r < kLines; ++r) {
                typed(word(kLineWidth - 1));
                if (pick(0, 5) == 0) {
                    keys.push_back("Escape");
                    break;
                }
                keys.push_back("Tab");
            }
            break;
        default:  // Apagar: a prompt
            keys.push_back(letter('A'));
            typed(word(kPromptLength - 1));
            keys.push_back("Return");
            break;
        }
    }
    keys.push_back(letter('T'));
    return keys;
}

std::string joinedKeys(const std::vector<std::string>& keys) {
    std::string out;
    for (const std::string& k : keys) out += k.size() == 1 ? k : "<" + k + ">";
    return out;
}

// Counts the keys the X server delivered to the client (their releases, which nothing holds; one
// that a widget leaves to its parent is counted once).
class KeyCounter : public QObject {
public:
    int released = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyRelease || !e->spontaneous() || !o->isWidgetType()) return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Shift || k->key() == Qt::Key_Control || k->isAutoRepeat()) return false;
        const std::pair<quint64, quint32> which{k->timestamp(), k->nativeScanCode()};
        if (which != m_last) ++released;
        m_last = which;
        return false;
    }

private:
    std::pair<quint64, quint32> m_last{0, 0};
};

// What the client sent, message by message: code, object and, for an answer to a request, its
// value and key.
std::vector<std::string> sentMessages(Program& server) {
    std::vector<std::string> out;
    const std::vector<ts::Message> messages = server.responder.transcript.messages();
    for (size_t i = 0; i < messages.size(); ++i) {
        const ts::Message& m = messages[i];
        char head[32];
        std::snprintf(head, sizeof head, "%04X %u", m.code, m.objectId);
        std::string line = head;
        if (m.code == wire::ZR_RETURN) {
            Answer a;
            a.id = m.objectId;
            a.body = server.responder.transcript.body(int(i));
            try {
                a = Program::decoded(a);
                line += " \"" + a.value + "\" " + a.key;
            } catch (const std::exception&) {
                line += " [" + ts::hex(a.body, 16) + "]";
            }
        }
        out.push_back(line);
    }
    return out;
}

struct TypeAheadRun {
    const char* name;
    int keysPerSecond;  // 0: typed slowly, each key once the client waits with nothing held
    int delayMs;
};

class FourGLTypeAhead : public OnASharedDesktop<FourGLTypeAhead, unsigned> {
protected:
    // The messages the client sent for the keys, typed as the run says; empty when the program
    // never came to its menu.
    std::vector<std::string> run(const std::vector<std::string>& keys, const TypeAheadRun& how) {
        Program server({MenuProgram::screen()});
        auto program = std::make_shared<MenuProgram>();
        server.follow = [program](const Answer& a) { return (*program)(a); };
        server.answering = {kMain, kText, kNumber, kDate, kArray, 1};
        for (int i = 0; i < 64; ++i) server.answering.insert(uint16_t(kFirstPrompt + i));
        server.answerDelay = std::chrono::milliseconds(how.delayMs);
        server.options.acceptWithin = 60s;
        server.start();
        FourGLClient client(server.server->port());
        EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        SlowReplay slow;
        if (how.keysPerSecond > 0) qApp->installEventFilter(&slow);
        KeyCounter counter;
        qApp->installEventFilter(&counter);
        // The client waits with nothing held: the next key of a slow typist may come.
        auto idle = [&] {
            t4JSApplication* app = client.application();
            t4JSMainWindow* w = client.current();
            return client.ended() || (app && w && w->hasPendingRequest() && app->holdCount() == 0 &&
                                      app->inputBuffer()->isEmpty() && QApplication::focusWidget() &&
                                      w->isAncestorOf(QApplication::focusWidget()));
        };
        if (!pumpUntil([&] { return client.ended() || (idle() && client.current()->menuMode()); }) || client.ended()) {
            ADD_FAILURE() << how.name << ": the menu never came";
            return {};
        }
        EXPECT_TRUE(desktop->activate(client.application()->window()));
        if (how.keysPerSecond == 0) {
            for (size_t i = 0; i < keys.size() && !client.ended(); ++i) {
                desktop->keysAt({keys[i]}, 0ms);
                // A key that ends the program may lose its release with the window it ended.
                if (!pumpUntil([&] { return client.ended() || (counter.released > int(i) && idle()); },
                               kClientLimit)) {
                    ADD_FAILURE() << how.name << ": the client did not come back after key #" << i << " " << keys[i];
                    break;
                }
            }
        } else {
            const auto start = std::chrono::steady_clock::now();
            desktop->keysAt(keys, std::chrono::milliseconds(how.keysPerSecond >= 1000 ? 0 : 1000 / how.keysPerSecond));
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("%s: %zu keys typed in %.2f s\n", how.name, keys.size(), seconds);
        }
        // The program has ended, or the client waits and nothing more comes of the keys.
        size_t seen = 0;
        auto quietSince = std::chrono::steady_clock::now();
        pumpUntil(
            [&] {
                if (client.ended()) return true;
                const size_t now = server.responder.transcript.messages().size();
                if (now != seen || !idle()) {
                    seen = now;
                    quietSince = std::chrono::steady_clock::now();
                }
                return std::chrono::steady_clock::now() - quietSince > 3s;
            },
            kClientLimit);
        qApp->removeEventFilter(&counter);
        qApp->removeEventFilter(&slow);
        const bool ended = client.ended();
        std::vector<std::string> sent = sentMessages(server);
        if (!ended) sent.push_back("(the program did not end)");
        if (!program->lost.empty()) sent.push_back("(the program was lost: " + program->lost + ")");
        return sent;
    }
};

TEST_P(FourGLTypeAhead, KeysTypedAheadSendWhatTheySendTypedSlowly) {
    const unsigned seed = GetParam();
    const std::vector<std::string> keys = menuStream(seed, 7);
    std::printf("seed %u, %zu keys: %s\n", seed, keys.size(), joinedKeys(keys).c_str());
    for (const char* end : {"Tab", "F5", "Escape", "ctrl+x", "Return"})
        EXPECT_NE(std::find(keys.begin(), keys.end(), end), keys.end()) << "the stream never ends a value with " << end;
    const std::vector<std::string> slowly = run(keys, {"slowly", 0, 0});
    // Typed slowly, the keys lead through the menu to Terminar.
    ASSERT_FALSE(slowly.empty());
    ASSERT_TRUE(slowly.back().ends_with("\" T")) << "typed slowly, the program did not end with Terminar:\n" << ::testing::PrintToString(slowly);
    const TypeAheadRun runs[] = {
        {"14 keys/s, 150 ms", 14, 150}, {"burst, 150 ms", 1000, 150}, {"14 keys/s, 300 ms", 14, 300}, {"burst, 300 ms", 1000, 300}};
    for (const TypeAheadRun& how : runs) {
        const std::vector<std::string> ahead = run(keys, how);
        size_t same = 0;
        while (same < ahead.size() && same < slowly.size() && ahead[same] == slowly[same]) ++same;
        std::string diff;
        for (size_t i = same; i < std::max(ahead.size(), slowly.size()) && i < same + 8; ++i)
            diff += "  #" + std::to_string(i) + " slowly: " + (i < slowly.size() ? slowly[i] : "nothing") +
                    "; typed ahead: " + (i < ahead.size() ? ahead[i] : "nothing") + "\n";
        EXPECT_EQ(ahead, slowly) << how.name << ": the first " << same << " messages agree; then:\n"
                                 << diff << "again with LF_4GLTYPEAHEAD=" << seed;
    }
}

std::vector<unsigned> typeAheadSeeds() {
    if (const char* one = std::getenv("LF_4GLTYPEAHEAD")) {
        char* end = nullptr;
        const unsigned long seed = std::strtoul(one, &end, 10);
        if (end != one && *end == '\0') return {unsigned(seed)};
        std::fprintf(stderr, "LF_4GLTYPEAHEAD=seed; the table runs\n");
    }
    return {1, 2, 3};
}

INSTANTIATE_TEST_SUITE_P(Seeds, FourGLTypeAhead, ::testing::ValuesIn(typeAheadSeeds()),
                         [](const ::testing::TestParamInfo<unsigned>& p) { return "seed" + std::to_string(p.param); });

}  // namespace
