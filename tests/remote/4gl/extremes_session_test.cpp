// The 4GL messages at the integer extremes through a real session against the test server: a main
// window, windows made at 0, -1, INT_MIN, INT_MAX and 7 (plain, and bordered with tabs), fields of
// every kind, prompts and both arrays made at the same values, then every 4GL message of the
// catalogue sent to each of them with every field at 0, -1, INT_MIN, INT_MAX and, for texts, a
// 64 KiB text. Each pack is followed by a waited question (ZR_GETWHANDLE of an ordinary form) that
// the client must answer before the next pack goes; a message the client answers ends its pack
// and is the step's question itself. The sanitizers watch every message; the slowest answer is
// printed. A second test sends the lists of the 4GL messages with the most entries a message may
// carry and looks at what they left.
#include "tests/remote/hooks/hostilesession.h"

#include "lib_base/bounds.h"
#include "remote/4gl/application4gl.h"
#include "remote/4gl/array4gl.h"
#include "remote/4gl/input4gl.h"
#include "remote/4gl/mainwindow4gl.h"
#include "remote/4gl/window4gl.h"
#include "remote/hooks/componentfactory.h"
#include "remote/messages/message.h"
#include "remote/messages/message_codes.h"

#include "tests/support/closeopened.h"

#include <QApplication>

#include <climits>
#include <cstdio>
#include <map>
#include <set>
#include <string>

// This file's names in a namespace of its own (the unity build joins test files).
namespace fourgl_extremes_session_test {

namespace {

using namespace hostile;

constexpr size_t kPerQuestion = 48;
constexpr int kShards = 2;
// An answer slower than this is listed with its messages.
constexpr double kSlow = 1.0;

constexpr uint16_t kCreateMainWindow = 0x02F3, kCreateWindow = 0x02CA, kInitForm = 0x030C, kCreateField = 0x030E,
                   kCreatePrompt = 0x02C9, kCreateDisplayArray = 0x02EA, kCreateInputArray = 0x02EF,
                   kArrayIds = 0x0374, kEndArrayIds = 0x0376, kStartTab = 0x03AC, kSendBmp = 0x00BB,
                   kAtribute = 0x02F0, kDefineMessage = 0x036A;
constexpr uint16_t kMain = 600, kSane = 610, kFirstWindow = 620, kFirstField = 700, kSaneField = 690,
                   kDisplayArray = 900, kInputArray = 901, kFirstPrompt = 950;

struct Code {
    uint16_t code;
    std::vector<ts::Kind> kinds;
};

// The 4GL messages an object is sent: every received one of the catalogue whose name is a 4GL one
// (and the bitmaps the main window and the fields take), but not the create messages (they make
// the objects) nor the modal requests (they wait for the user: no question could follow).
std::vector<Code> fourGLMessages() {
    std::vector<Code> out;
    for (const MessageCatalogueEntry& e : messageCatalogue()) {
        const std::string name = e.name ? e.name : "";
        if (e.kind != MessageKind::Receive || e.irregular || e.code == kFree) continue;
        if (name.rfind("ZR_4GL", 0) != 0 && e.code != kSendBmp) continue;
        if (isModalCode(e.code) || TComponentFactoryHook::hasCreator(e.code) || e.code == kCreateMainWindow) continue;
        bool ok = false;
        std::vector<ts::Kind> kinds = ts::kindsOfFieldList(e.request ? e.request : "", &ok);
        if (ok) out.push_back({e.code, std::move(kinds)});
    }
    return out;
}

// Steps of a run with what each is about (printed for a slow or unanswered step).
struct Steps {
    std::vector<Pack> packs;
    std::vector<std::string> about;
    std::set<uint16_t> asking;  // the codes whose answers end their steps

    // `messages` in packs of at most kPerQuestion; a message the client answers ends its pack.
    void add(const std::vector<ts::Message>& messages, const std::string& what) {
        Pack pack;
        for (const ts::Message& m : messages) {
            pack.push_back(m);
            const bool asks = clientAnswers(m.code);
            if (asks) asking.insert(m.code);
            if (pack.size() == kPerQuestion || asks) packs.push_back(std::move(pack)), about.push_back(what), pack.clear();
        }
        if (!pack.empty()) packs.push_back(std::move(pack)), about.push_back(what);
    }
    std::string describe(size_t step) const {
        std::string text = about[step];
        for (const ts::Message& m : packs[step]) text += " " + nameOf(m.code);
        return text;
    }
};

ts::Message createWindow(uint16_t id, int64_t line, int64_t column, int64_t height, int64_t width, bool bordered,
                         bool tabbed) {
    return {1,
            kCreateWindow,
            {f::Int(line), f::Int(column), f::Int(height), f::Int(width), f::HandleC(id), f::HandleC(kMain),
             f::Boolean(bordered), f::Boolean(tabbed)}};
}
// ZR_4GLATRIBUTE to the main window: its fourth number is the origin of the windows made after it.
ts::Message windowOrigin(int64_t y) {
    return {kMain,
            kAtribute,
            {f::Int(0), f::Boolean(false), f::Boolean(false), f::Boolean(false), f::Boolean(false), f::Int(0), f::Int(0),
             f::Int(0), f::Int(y), f::Int(0), f::Int(0), f::Boolean(false), f::Int(0)}};
}
ts::Message initForm(uint16_t window, const std::string& name) {
    return {window, kInitForm, {f::HandleC(0), f::String(name)}};
}
ts::Message createField(uint16_t id, uint16_t window, int64_t line, int64_t column, int64_t width,
                        const std::string& kind, const std::string& items, int64_t lines) {
    return {1,
            kCreateField,
            {f::Int(line), f::Int(column), f::HandleC(id), f::HandleC(window), f::String("campo" + std::to_string(id)),
             f::Int(width), f::String(kind), f::String("F5"), f::String(items), f::Int(lines)}};
}

// The field kinds a form holds (a radio field's items, a check box's configuration).
struct Kind {
    const char* kind;
    const char* items;
    bool multiLine;
};
const Kind kKinds[] = {{"", "", false},       {"RADIO", "A Um B Dois", false}, {"CHECK", "S N {Sim}", false},
                       {"FIELD_BMP", "", false}, {"BMP", "", false},            {"", "", true}};

// The objects of the run, made by the set-up: the main window, a window of sane size with a form
// of four fields and both arrays over them, and for each value a plain window and a bordered tab
// window made at it, the plain one with a form of a field of each kind made at it, the tab window
// with a page and a text field, and a prompt made at it.
struct Scene {
    Steps made;
    std::vector<std::pair<uint16_t, std::string>> objects;  // id, what it is

    Scene() {
        std::vector<ts::Message> m;
        objects.emplace_back(kMain, "main window");
        m.push_back(createWindow(kSane, 2, 3, 12, 60, false, false));
        m.push_back(initForm(kSane, "sane"));
        for (int i = 0; i < 4; ++i)
            m.push_back(createField(uint16_t(kSaneField + i), kSane, 1 + i / 2, i % 2 ? 20 : 1, 8,
                                    i % 2 ? "FIELD_BMP" : "", "", 1));
        m.push_back({1, kCreateDisplayArray, {f::HandleC(kDisplayArray), f::HandleC(kSane)}});
        m.push_back({1, kCreateInputArray, {f::HandleC(kInputArray), f::HandleC(kSane)}});
        for (uint16_t array : {kDisplayArray, kInputArray}) {
            m.push_back({array, kArrayIds, {f::StringList({"690", "691"})}});
            m.push_back({array, kArrayIds, {f::StringList({"692", "693"})}});
            m.push_back({array, kEndArrayIds, {}});
        }
        objects.emplace_back(kSane, "window of sane size");
        for (int i = 0; i < 4; ++i) objects.emplace_back(uint16_t(kSaneField + i), "field of the sane window");
        objects.emplace_back(kDisplayArray, "display array");
        objects.emplace_back(kInputArray, "input array");
        made.add(m, "making the sane window:");
        for (size_t i = 0; i < std::size(kValues); ++i) {
            const Value& v = kValues[i];
            const int64_t n = v.number;
            const auto plain = uint16_t(kFirstWindow + 2 * i), tabbed = uint16_t(plain + 1);
            // The windows are placed below the main window's origin at the value too, and the
            // server places their message lines (still hidden) at it.
            std::vector<ts::Message> w{windowOrigin(n),
                                       createWindow(plain, n, n, n, n, false, false),
                                       createWindow(tabbed, n, n, n, n, true, true),
                                       windowOrigin(7),
                                       {plain, kDefineMessage, {f::Int(n), f::Int(n), f::Int(n), f::Int(n), f::HandleC(0)}},
                                       {tabbed, kDefineMessage, {f::Int(n), f::Int(n), f::Int(n), f::Int(n), f::HandleC(0)}},
                                       initForm(plain, "g")};
            objects.emplace_back(plain, std::string("window at ") + v.name);
            objects.emplace_back(tabbed, std::string("bordered tab window at ") + v.name);
            for (size_t k = 0; k < std::size(kKinds); ++k) {
                const auto id = uint16_t(kFirstField + 10 * i + k);
                // Many radio items: a text of 64 KiB of pairs.
                std::string items = kKinds[k].items;
                if (v.longText && std::string(kKinds[k].kind) == "RADIO") {
                    items.clear();
                    while (items.size() < 64 * 1024) items += "a b ";
                }
                w.push_back(createField(id, plain, n, n, n, kKinds[k].kind, items, kKinds[k].multiLine ? n : 1));
                objects.emplace_back(id, std::string("field ") + (kKinds[k].multiLine ? "MULTILINE" : kKinds[k].kind) +
                                             " at " + v.name);
            }
            w.push_back({tabbed, kStartTab, {f::String("Aba"), f::HandleC(0), f::HandleC(0)}});
            w.push_back(initForm(tabbed, "t"));
            const auto onTab = uint16_t(kFirstField + 10 * i + 6);
            w.push_back(createField(onTab, tabbed, n, n, n, "", "", 1));
            objects.emplace_back(onTab, std::string("field of a tab page at ") + v.name);
            const auto prompt = uint16_t(kFirstPrompt + i);
            w.push_back({1,
                         kCreatePrompt,
                         {f::StringList({v.longText ? std::string(64 * 1024, 'p') : "Nome: "}), f::Int(n),
                          f::Boolean(false), f::HandleC(prompt), f::HandleC(plain), f::Int(n)}});
            objects.emplace_back(prompt, std::string("prompt at ") + v.name);
            made.add(w, std::string("making the objects at ") + v.name + ":");
        }
    }
};

// Runs the steps after the set-up (an ordinary form for the question, the main window): every
// question must be answered, none stalling for a minute. `look` sees the client before the session
// ends.
void runSteps(const Steps& steps, const std::string& name, const std::function<void(HostileClient&)>& look = {}) {
    Pack setup = form({});
    setup.push_back({1, kCreateMainWindow, {f::HandleC(kMain), f::HandleC(0)}});
    HostileRun run(setup, steps.packs);
    const std::set<uint16_t> asking = steps.asking;
    run.asks = [asking](const ts::Message& m) { return asking.count(m.code) != 0; };
    HostileClient c(run);
    // A menu, dialog or box a message opens is closed at once, as a user would close it.
    TClosesWhatOpens closer(20);
    // A step unanswered for a minute is a stall: the test names it.
    const bool answeredAll = run.wait(*c, std::chrono::seconds(600), std::chrono::seconds(60));
    std::printf("%s: %zu packs of up to %zu messages, slowest answer %.3f s\n", name.c_str(), steps.packs.size(),
                kPerQuestion, run.slowest());
    const std::vector<double> times = run.stepSeconds();
    for (size_t i = 0; i < times.size() && i < steps.packs.size(); ++i)
        if (times[i] > kSlow) std::printf("  %.3f s: %s\n", times[i], steps.describe(i).c_str());
    ASSERT_TRUE(answeredAll) << "answered " << run.answered.load() << " of " << steps.packs.size() + 1
                             << " questions; "
                             << (run.pending() < steps.packs.size() ? "unanswered: " + steps.describe(run.pending())
                                                                     : std::string())
                             << "\n"
                             << run.server->wait(1s).text();
    if (look) look(c);
    EXPECT_TRUE(run.end(*c));
}

// Every widget of the 4GL screens lies within what a screen's coordinates hold.
void expectWidgetsBounded(HostileClient& c) {
    auto* mainHook = qobject_cast<t4JSMainWindowHook*>(c->session->findObjectHook(kMain));
    ASSERT_TRUE(mainHook && mainHook->mainWindow());
    t4JSApplication* app = mainHook->mainWindow()->application();
    ASSERT_NE(app, nullptr);
    int checked = 0;
    for (QWidget* w : app->findChildren<QWidget*>()) {
        const QRect r = w->geometry();
        EXPECT_LE(r.width(), lfbounds::kMaxWidgetExtent) << w->metaObject()->className();
        EXPECT_LE(r.height(), lfbounds::kMaxWidgetExtent) << w->metaObject()->className();
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

class FourGLExtremes : public ::testing::TestWithParam<int> {};

TEST_P(FourGLExtremes, EveryFourGLMessageOfEveryObjectAtEveryExtremeIsAnswered) {
    registerEveryHook();
    const std::vector<Code> messages = fourGLMessages();
    ASSERT_GT(messages.size(), 80u);
    Scene scene;
    Steps steps = scene.made;
    // This shard's objects: every kShards-th of the scene's.
    for (size_t o = size_t(GetParam()); o < scene.objects.size(); o += kShards)
        for (const Value& value : kValues) {
            std::vector<ts::Message> pack;
            for (const Code& m : messages) {
                std::vector<ts::Field> fields;
                for (ts::Kind k : m.kinds) fields.push_back(fieldOf(k, value));
                pack.push_back({scene.objects[o].first, m.code, std::move(fields)});
            }
            steps.add(pack, scene.objects[o].second + " at " + value.name + ":");
        }
    runSteps(steps, "shard " + std::to_string(GetParam()), [&](HostileClient& c) {
        // Every object of the scene was made (the sweep's messages reached it), and lives on.
        for (const auto& [id, what] : scene.objects) EXPECT_NE(c->session->findObjectHook(id), nullptr) << what;
        expectWidgetsBounded(c);
    });
}

INSTANTIATE_TEST_SUITE_P(Shards, FourGLExtremes, ::testing::Range(0, kShards));

// The most entries one list of a message may carry (a million), in every 4GL message with a list,
// to the object whose hook takes it: a million different texts (decimal numbers, so that the
// field lists name real fields among them), and where a repeat matters a million times the same
// field's id or caption. The session answers each within the stall limit, and what a message adds
// is bounded: the captions hidden before their options exist are kept once each, the first
// thousand of a message; the input order and the array lines hold each field once.
TEST(FourGLExtremes, ListsOfAMillionEntriesAreBounded) {
    registerEveryHook();
    constexpr uint16_t kSetWinMessage = 0x02CE, kSetWinError = 0x02CF, kMenuCommand = 0x02D1, kShowMenu = 0x02D6,
                       kHideMenu = 0x02D7, kShowHelp = 0x0356, kWinButton = 0x0361, kInputOrder = 0x035F;
    // The object each list goes to; the codes no hook executes are only read.
    const std::map<uint16_t, std::vector<uint16_t>> targets{
        {kSetWinMessage, {kSane}}, {kSetWinError, {kMain, kSane}}, {kMenuCommand, {kMain}},
        {kShowMenu, {kMain}},      {kHideMenu, {kMain}},           {kShowHelp, {kMain}},
        {kWinButton, {kMain}},     {kInputOrder, {kSane}},         {kArrayIds, {kDisplayArray, kInputArray}}};
    const std::set<uint16_t> unexecuted{0x02C6 /* ZR_4GLCREATEDISPLAY */, 0x02ED /* ZR_4GLDISPLAYARRAYLINE */,
                                        0x0362 /* ZR_4GLWINQUESTION */};
    const std::set<uint16_t> repeated{kShowMenu, kHideMenu, kInputOrder, kArrayIds};
    Scene scene;
    Steps steps = scene.made;
    std::vector<std::string> numbers, same;
    numbers.reserve(size_t(lfbounds::kMaxListEntries));
    for (int i = 1; i <= lfbounds::kMaxListEntries; ++i) numbers.push_back(std::to_string(i));
    same.assign(size_t(lfbounds::kMaxListEntries), std::to_string(kSaneField + 1));
    for (const Code& m : fourGLMessages()) {
        if (std::find(m.kinds.begin(), m.kinds.end(), ts::Kind::StringList) == m.kinds.end()) continue;
        const auto target = targets.find(m.code);
        if (target == targets.end()) {
            EXPECT_TRUE(unexecuted.count(m.code)) << nameOf(m.code) << " carries a list and goes to no object here";
            continue;
        }
        for (const std::vector<std::string>* list : {&numbers, &same}) {
            if (list == &same && !repeated.count(m.code)) continue;
            for (uint16_t to : target->second) {
                std::vector<ts::Field> fields;
                for (ts::Kind k : m.kinds)
                    fields.push_back(k == ts::Kind::StringList ? f::StringList(*list) : fieldOf(k, kValues[0]));
                steps.add({{to, m.code, std::move(fields)}}, "a million entries to " + std::to_string(to) + ":");
            }
        }
    }
    // A prompt whose text is a million pieces.
    steps.add({{1,
                kCreatePrompt,
                {f::StringList(numbers), f::Int(5), f::Boolean(false), f::HandleC(kFirstPrompt + 9), f::HandleC(kSane),
                 f::Int(3)}}},
              "a prompt of a million pieces:");
    runSteps(steps, "a million entries", [](HostileClient& c) {
        expectWidgetsBounded(c);
        auto* mainHook = qobject_cast<t4JSMainWindowHook*>(c->session->findObjectHook(kMain));
        t4JSMainWindow* w = mainHook ? mainHook->mainWindow() : nullptr;
        ASSERT_NE(w, nullptr);
        // The first thousand captions of the first list, once each, and the one caption of the
        // second (each list was sent twice: to the main window and to the others, which ignore it).
        const QSet<QString>& hidden = w->hiddenCaptions();
        EXPECT_TRUE(hidden.contains("1000"));
        EXPECT_FALSE(hidden.contains("1001"));
        EXPECT_TRUE(hidden.contains(QString::number(kSaneField + 1)));
        EXPECT_LE(hidden.size(), lfbounds::kMax4GLOptions + 1);
        // The input order holds each field once; each array line each field once.
        auto* windowHook = qobject_cast<t4JSWindowHook*>(c->session->findObjectHook(kSane));
        ASSERT_TRUE(windowHook && windowHook->window() && windowHook->window()->currentForm());
        const std::vector<uint16_t>& order = windowHook->window()->currentForm()->inputOrder();
        EXPECT_EQ(std::set<uint16_t>(order.begin(), order.end()).size(), order.size());
        EXPECT_LE(order.size(), 0x10000u);
        for (uint16_t id : {kDisplayArray, kInputArray}) {
            auto* arrayHook = qobject_cast<t4JSDisplayArrayHook*>(c->session->findObjectHook(id));
            ASSERT_TRUE(arrayHook && arrayHook->array());
            for (const t4JSArrayLine& line : arrayHook->array()->lines()) {
                const std::vector<t4JSInputAbs*> fields = line.fields();
                EXPECT_EQ(std::set<t4JSInputAbs*>(fields.begin(), fields.end()).size(), fields.size());
            }
        }
    });
}

}  // namespace

}  // namespace fourgl_extremes_session_test
