// The 4GL messages at the integer extremes through a real session against the test server: a main
// window, windows made at 0, -1, INT_MIN, INT_MAX and 7 (plain, and bordered with tabs), fields of
// every kind, prompts and both arrays made at the same values, then every 4GL message of the
// catalogue sent to each of them with every field at 0, -1, INT_MIN, INT_MAX and, for texts, a
// 64 KiB text. Each pack is followed by a waited question (ZR_GETWHANDLE of an ordinary form) that
// the client must answer before the next pack goes; a message the client answers ends its pack
// and is the step's question itself. The sanitizers watch every message; the slowest answer is
// printed. A second test sends the lists of the 4GL messages with the most entries a message may
// carry and looks at what they left; a third piles up the totals of many messages (keys, labels,
// menu options, key-stack contexts, windows, fields) far beyond what a program makes; a fourth sends
// a word of a million characters to a small multi-line field and a tab caption as long.
#include "tests/remote/hooks/hostilesession.h"

#include "lib_base/bounds.h"
#include "remote/4gl/application4gl.h"
#include "remote/4gl/array4gl.h"
#include "remote/4gl/input4gl.h"
#include "remote/4gl/mainwindow4gl.h"
#include "remote/4gl/messagebox4gl.h"
#include "remote/4gl/multiline4gl.h"
#include "remote/4gl/window4gl.h"
#include "remote/hooks/componentfactory.h"
#include "remote/messages/message.h"
#include "remote/messages/message_codes.h"

#include "tests/support/closeopened.h"
#include "tests/support/wirecodes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QTabWidget>

#include <climits>
#include <cstdio>
#include <ctime>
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
// The messages of a pack when many of one kind pile up a total.
constexpr size_t kTotalsPack = 2000;
// The entries of the longest lists the tests send in one message.
constexpr int kMillion = 1000000;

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
        if (e.kind != MessageKind::Receive || e.irregular || e.code == wire::ZR_FREE) continue;
        if (name.rfind("ZR_4GL", 0) != 0 && e.code != wire::ZR_SENDBMPBUFFER) continue;
        if (isModalCode(e.code) || TComponentFactoryHook::hasCreator(e.code) ||
            e.code == wire::ZR_4GLCREATEMAINWINDOW)
            continue;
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

    // `messages` in packs of at most `per`; a message the client answers ends its pack.
    void add(std::vector<ts::Message> messages, const std::string& what, size_t per = kPerQuestion) {
        Pack pack;
        for (ts::Message& m : messages) {
            const bool asks = clientAnswers(m.code);
            pack.push_back(std::move(m));  // a list of a million is not copied again
            if (asks) asking.insert(pack.back().code);
            if (pack.size() == per || asks) packs.push_back(std::move(pack)), about.push_back(what), pack.clear();
        }
        if (!pack.empty()) packs.push_back(std::move(pack)), about.push_back(what);
    }
    // A step of the question alone.
    void question(const std::string& what) { packs.emplace_back(), about.push_back(what); }
    std::string describe(size_t step) const {
        std::string text = about[step];
        // A run of one message is named once, with its count.
        const Pack& pack = packs[step];
        for (size_t i = 0, run = 1; i < pack.size(); i += run) {
            for (run = 1; i + run < pack.size() && pack[i + run].code == pack[i].code;) ++run;
            text += " " + nameOf(pack[i].code) + (run > 1 ? " x" + std::to_string(run) : std::string());
        }
        return text;
    }
};

ts::Message createWindow(uint16_t id, int64_t line, int64_t column, int64_t height, int64_t width, bool bordered,
                         bool tabbed) {
    return {1,
            wire::ZR_4GLCREATEWINDOW,
            {f::Int(line), f::Int(column), f::Int(height), f::Int(width), f::HandleC(id), f::HandleC(kMain),
             f::Boolean(bordered), f::Boolean(tabbed)}};
}
// ZR_4GLATRIBUTE to the main window: its fourth number is the origin of the windows made after it.
ts::Message windowOrigin(int64_t y) {
    return {kMain,
            wire::ZR_4GLATRIBUTE,
            {f::Int(0), f::Boolean(false), f::Boolean(false), f::Boolean(false), f::Boolean(false), f::Int(0), f::Int(0),
             f::Int(0), f::Int(y), f::Int(0), f::Int(0), f::Boolean(false), f::Int(0)}};
}
ts::Message initForm(uint16_t window, const std::string& name) {
    return {window, wire::ZR_4GLINITFORM, {f::HandleC(0), f::String(name)}};
}
ts::Message createField(uint16_t id, uint16_t window, int64_t line, int64_t column, int64_t width,
                        const std::string& kind, const std::string& items, int64_t lines) {
    return {1,
            wire::ZR_4GLCREATEEDITALIAS,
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
        m.push_back({1, wire::ZR_4GLCREATEDISPLAYARRAY, {f::HandleC(kDisplayArray), f::HandleC(kSane)}});
        m.push_back({1, wire::ZR_4GLCREATEINPUTARRAY, {f::HandleC(kInputArray), f::HandleC(kSane)}});
        for (uint16_t array : {kDisplayArray, kInputArray}) {
            m.push_back({array, wire::ZR_4GLARRAYIDSINPUTS, {f::StringList({"690", "691"})}});
            m.push_back({array, wire::ZR_4GLARRAYIDSINPUTS, {f::StringList({"692", "693"})}});
            m.push_back({array, wire::ZR_4GLENDARRAYIDSINPUTS, {}});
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
                                       {plain,
                                        wire::ZR_4GLDEFINEWINMESSAGE,
                                        {f::Int(n), f::Int(n), f::Int(n), f::Int(n), f::HandleC(0)}},
                                       {tabbed,
                                        wire::ZR_4GLDEFINEWINMESSAGE,
                                        {f::Int(n), f::Int(n), f::Int(n), f::Int(n), f::HandleC(0)}},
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
            w.push_back(
                {tabbed, wire::ZR_4GLSTARTWINDOWTAB, {f::String("Aba"), f::HandleC(0), f::HandleC(0)}});
            w.push_back(initForm(tabbed, "t"));
            const auto onTab = uint16_t(kFirstField + 10 * i + 6);
            w.push_back(createField(onTab, tabbed, n, n, n, "", "", 1));
            objects.emplace_back(onTab, std::string("field of a tab page at ") + v.name);
            const auto prompt = uint16_t(kFirstPrompt + i);
            w.push_back({1,
                         wire::ZR_4GLCREATEPROMPT,
                         {f::StringList({v.longText ? std::string(64 * 1024, 'p') : "Nome: "}), f::Int(n),
                          f::Boolean(false), f::HandleC(prompt), f::HandleC(plain), f::Int(n)}});
            objects.emplace_back(prompt, std::string("prompt at ") + v.name);
            made.add(w, std::string("making the objects at ") + v.name + ":");
        }
    }
};

// The processor time of the calling thread so far (the GUI thread's paints).
double threadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Runs the steps after the set-up (an ordinary form for the question, the main window): every
// question must be answered, none stalling for four minutes (a step of a million entries takes a
// sanitizer build seconds alone and more than a minute on a machine loaded several times over; the
// run as a whole is bounded by its CTest time-out). `look` sees the client (and each step's answer
// time) before the session ends; `cpu`, when given, is filled with each step's processor time
// before it.
void runSteps(Steps steps, const std::string& name,
              const std::function<void(HostileClient&, const std::vector<double>&)>& look = {},
              QObject* watch = nullptr, std::vector<double>* cpu = nullptr) {
    Pack setup = form({});
    setup.push_back({1, wire::ZR_4GLCREATEMAINWINDOW, {f::HandleC(kMain), f::HandleC(0)}});
    // The packs go to the server (lists of a million are not copied again); what each step is about
    // stays here.
    size_t most = 0;
    std::vector<std::string> described;
    for (size_t i = 0; i < steps.packs.size(); ++i) {
        most = std::max(most, steps.packs[i].size());
        described.push_back(steps.describe(i));
    }
    HostileRun run(setup, std::move(steps.packs), std::chrono::seconds(240));
    const std::set<uint16_t> asking = steps.asking;
    run.asks = [asking](const ts::Message& m) { return asking.count(m.code) != 0; };
    HostileClient c(run);
    // `watch` sees every event of the client's application while the steps run.
    if (watch) qApp->installEventFilter(watch);
    // A menu, dialog or box a message opens is closed at once, as a user would close it.
    TClosesWhatOpens closer(20);
    // A step unanswered for four minutes is a stall: the test names it.
    const bool answeredAll = run.wait(*c, std::chrono::hours(2), std::chrono::seconds(240));
    std::printf("%s: %zu packs of up to %zu messages, slowest answer %.3f s\n", name.c_str(), described.size(), most,
                run.slowest());
    const std::vector<double> times = run.stepSeconds();
    for (size_t i = 0; i < times.size() && i < described.size(); ++i)
        if (times[i] > kSlow) std::printf("  %.3f s: %s\n", times[i], described[i].c_str());
    ASSERT_TRUE(answeredAll) << "answered " << run.answered.load() << " of " << described.size() + 1
                             << " questions; "
                             << (run.pending() < described.size() ? "unanswered: " + described[run.pending()]
                                                                   : std::string())
                             << "\n"
                             << run.server->wait(1s).text();
    if (watch) qApp->removeEventFilter(watch);
    if (cpu) *cpu = run.stepProcessCpuSeconds();
    if (look) look(c, times);
    // The end frees every object (ZR_QUIT): printed, as its cost grows with what the client holds.
    QElapsedTimer ending;
    ending.start();
    EXPECT_TRUE(run.end(*c));
    std::printf("%s: the session ended in %.3f s\n", name.c_str(), ending.elapsed() / 1000.0);
}

// The time each paint of a 4GL window takes, in the order they came, by the window's name: the
// paint is delivered once, from here, inside the toolkit's own paint of the window.
class PaintClock : public QObject {
public:
    const std::vector<double>& seconds(const QString& window) { return m_seconds[window]; }
    // The mean of `count` paints from `from` (those there are), in seconds.
    static double mean(const std::vector<double>& seconds, size_t from, size_t count) {
        double sum = 0;
        size_t n = 0;
        for (size_t i = from; i < seconds.size() && n < count; ++i, ++n) sum += seconds[i];
        return n ? sum / double(n) : 0;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || m_inside || !qobject_cast<t4JSWindow*>(watched)) return false;
        m_inside = true;
        QElapsedTimer painting;
        painting.start();
        QCoreApplication::sendEvent(watched, event);
        m_seconds[watched->objectName()].push_back(double(painting.nsecsElapsed()) / 1e9);
        m_inside = false;
        return true;
    }

private:
    std::map<QString, std::vector<double>> m_seconds;
    bool m_inside = false;
};

// What a 4GL message box showed, seen as it shows (the run closes it at once).
struct BoxSeen {
    QString text;            // its label's text
    QSize size;
    bool plain = false;      // the standard box of ZR_4GLWINMESSAGE
};
class BoxWatch : public QObject {
public:
    std::vector<BoxSeen> seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        if (auto* box = qobject_cast<t4JSMessageBox*>(watched))
            seen.push_back({box->textLabel()->text(), box->size(), false});
        else if (auto* plain = qobject_cast<QMessageBox*>(watched))
            seen.push_back({plain->text(), plain->size(), true});
        return false;
    }
};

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
    runSteps(steps, "shard " + std::to_string(GetParam()), [&](HostileClient& c, const std::vector<double>&) {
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
    // The object each list goes to; the codes no hook executes are only read.
    const std::map<uint16_t, std::vector<uint16_t>> targets{
        {wire::ZR_4GLSETWINMESSAGE, {kSane}},
        {wire::ZR_4GLSETWINERROR, {kMain, kSane}},
        {wire::ZR_4GLMENUCOMMAND, {kMain}},
        {wire::ZR_4GLSHOWMENU, {kMain}},
        {wire::ZR_4GLHIDEMENU, {kMain}},
        {wire::ZR_4GLSHOWHELP, {kMain}},
        {wire::ZR_4GLWINBUTTON, {kMain}},
        {wire::ZR_4GLINPUTORDER, {kSane}},
        {wire::ZR_4GLARRAYIDSINPUTS, {kDisplayArray, kInputArray}}};
    const std::set<uint16_t> unexecuted{0x02C6 /* ZR_4GLCREATEDISPLAY */, 0x02ED /* ZR_4GLDISPLAYARRAYLINE */,
                                        0x0362 /* ZR_4GLWINQUESTION */};
    const std::set<uint16_t> repeated{wire::ZR_4GLSHOWMENU, wire::ZR_4GLHIDEMENU, wire::ZR_4GLINPUTORDER,
                                      wire::ZR_4GLARRAYIDSINPUTS};
    Scene scene;
    Steps steps = scene.made;
    std::vector<std::string> numbers, same;
    numbers.reserve(size_t(kMillion));
    for (int i = 1; i <= kMillion; ++i) numbers.push_back(std::to_string(i));
    same.assign(size_t(kMillion), std::to_string(kSaneField + 1));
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
                std::vector<ts::Message> one;  // (a braced list would be copied)
                one.push_back({to, m.code, std::move(fields)});
                steps.add(std::move(one), "a million entries to " + std::to_string(to) + ":");
            }
        }
    }
    // A prompt whose text is a million pieces.
    std::vector<ts::Field> pieces;  // (a braced list would be copied)
    pieces.push_back(f::StringList(std::move(numbers)));
    for (ts::Field more : {f::Int(5), f::Boolean(false), f::HandleC(kFirstPrompt + 9), f::HandleC(kSane), f::Int(3)})
        pieces.push_back(std::move(more));
    std::vector<ts::Message> prompt;
    prompt.push_back({1, wire::ZR_4GLCREATEPROMPT, std::move(pieces)});
    steps.add(std::move(prompt), "a prompt of a million pieces:");
    runSteps(std::move(steps), "a million entries", [](HostileClient& c, const std::vector<double>&) {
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

// The totals a program's messages pile up in one main window, each far beyond what a program
// makes, in packs of 2,000 each followed by the question: 50,000 keys registered and each given a
// label, 50,000 menu options, 1,000 key-stack pushes and their pops, 3,000 windows made, closed
// and freed, 1,500 made and closed but never freed (after 400 tab pages of one window), and 6,000
// fields in one window. Each message is within the bounds of one message; the client must answer every
// question and live (before, some 20,000 labelled keys overflowed the stack in the painting of
// their menu buttons, each shown over the others). What each total left is bounded; the first and
// the last pack's answer times are printed (bench/fourgl/totals_bench.cpp compares them).
TEST(FourGLExtremes, TotalsOfManyMessagesStayBoundedAndTheClientLives) {
    registerEveryHook();
    constexpr int kMany = 50000, kPushes = 1000, kFreedWindows = 3000, kKeptWindows = 1500, kFields = 6000;
    constexpr uint16_t kFreedFrom = 20000, kKeptFrom = 30000, kFieldsFrom = 40000, kTabWindow = 611;
    constexpr int kTabs = 400;
    Steps steps;
    steps.add({createWindow(kSane, 2, 3, 12, 60, false, false), initForm(kSane, "sane")}, "the window:");
    struct Phase {
        std::string name;
        size_t first, last;  // its steps
    };
    std::vector<Phase> phases;
    auto phase = [&](const std::string& name, const std::vector<ts::Message>& messages, size_t per = kTotalsPack) {
        const size_t first = steps.packs.size();
        steps.add(messages, name + ":", per);
        phases.push_back({name, first, steps.packs.size() - 1});
    };
    std::vector<ts::Message> m;
    for (int i = 0; i < kMany; ++i)
        m.push_back({kMain,
                     wire::ZR_4GLREGISTERKEY,
                     {f::String("K" + std::to_string(i)), f::Boolean(true), f::HandleC(0)}});
    phase("keys", m);
    m.clear();
    for (int i = 0; i < kMany; ++i)
        m.push_back({kMain,
                     wire::ZR_4GLSETKEYLABEL,
                     {f::String("K" + std::to_string(i)), f::String("Tecla " + std::to_string(i))}});
    phase("key labels", m);
    m.clear();
    for (int i = 0; i < kMany; ++i)
        m.push_back({kMain,
                     wire::ZR_4GLMENUCOMMAND,
                     {f::String("Opcao " + std::to_string(i)), f::String("Comentario"), f::Boolean(true),
                      f::StringList({"M" + std::to_string(i)}), f::Int(0)}});
    phase("menu options", m);
    m.clear();
    for (int i = 0; i < kPushes; ++i) m.push_back({kMain, wire::ZR_4GLKEYSTACKPUSH, {}});
    m.push_back({kMain, wire::ZR_4GLREGISTERKEY, {f::String("NO TOPO"), f::Boolean(true), f::HandleC(0)}});
    for (int i = 0; i < kPushes; ++i) m.push_back({kMain, wire::ZR_4GLKEYSTACKPOP, {}});
    // A context makes its bars and standard actions: a push is tens of milliseconds under the
    // sanitizers, and a loaded machine must not take a pack of them for a stall.
    phase("key-stack pushes and pops", m, 25);
    m.clear();
    // Each page's message is answered: a step of its own.
    m.push_back(createWindow(kTabWindow, 3, 4, 10, 50, true, true));
    for (int i = 0; i < kTabs; ++i)
        m.push_back({kTabWindow,
                     wire::ZR_4GLSTARTWINDOWTAB,
                     {f::String("Aba " + std::to_string(i)), f::HandleC(0), f::HandleC(0)}});
    phase("tab pages of one window", m);
    m.clear();
    for (int i = 0; i < kFreedWindows; ++i) {
        const auto id = uint16_t(kFreedFrom + i);
        m.push_back(createWindow(id, 2, 2, 5, 20, i % 2 != 0, false));
        m.push_back({kMain, wire::ZR_4GLCLOSEWINDOW, {f::HandleC(id)}});
        m.push_back({id, wire::ZR_FREE, {}});
    }
    phase("windows made, closed and freed", m);
    m.clear();
    for (int i = 0; i < kKeptWindows; ++i) {
        const auto id = uint16_t(kKeptFrom + i);
        m.push_back(createWindow(id, 2, 2, 5, 20, false, false));
        m.push_back({kMain, wire::ZR_4GLCLOSEWINDOW, {f::HandleC(id)}});
    }
    phase("windows made and closed, not freed", m);
    m.clear();
    for (int i = 0; i < kFields; ++i)
        m.push_back(createField(uint16_t(kFieldsFrom + i), kSane, 1 + i % 10, 1, 8, "", "", 1));
    phase("fields of one window", m);
    runSteps(steps, "totals", [&](HostileClient& c, const std::vector<double>& times) {
        for (const Phase& p : phases)
            if (p.last < times.size())
                std::printf("%s: first pack %.3f s, last pack %.3f s\n", p.name.c_str(), times[p.first], times[p.last]);
        auto* mainHook = qobject_cast<t4JSMainWindowHook*>(c->session->findObjectHook(kMain));
        t4JSMainWindow* w = mainHook ? mainHook->mainWindow() : nullptr;
        ASSERT_NE(w, nullptr);
        // Every push beyond the stack's bound was matched by its pop: the base context is back.
        EXPECT_EQ(w->actionStack().depth(), 1);
        t4JSActionManager* top = w->topManager();
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->definedCount(), lfbounds::kMax4GLActions);
        // The first keys have their labels; the menu shows a page of options at most.
        t4JSAction* first = top->findByName("K0");
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->caption(), "Tecla 0");
        EXPECT_EQ(top->findByCaption("TECLA 0"), first);
        int shown = 0;
        for (t4JSActionButton* b : top->menu()->buttons()) shown += b->isVisible() ? 1 : 0;
        EXPECT_LE(shown, t4JSMenuScroller::kPageSize);
        EXPECT_LE(w->windowCount(), lfbounds::kMax4GLWindows);
        EXPECT_GE(w->windowCount(), lfbounds::kMax4GLWindows - 1);
        EXPECT_EQ(w->fieldCount(), lfbounds::kMax4GLFields);
        auto* tabHook = qobject_cast<t4JSWindowHook*>(c->session->findObjectHook(kTabWindow));
        ASSERT_TRUE(tabHook && tabHook->window() && tabHook->window()->tabWidget());
        EXPECT_EQ(tabHook->window()->tabWidget()->count(), lfbounds::kMax4GLTabs);
        // The window painted with all it holds.
        QElapsedTimer painting;
        painting.start();
        EXPECT_FALSE(w->grab().isNull());
        std::printf("the main window painted in %.3f s\n", painting.elapsed() / 1000.0);
    });
}

// A word of a million characters to a multi-line field of 3 lines x 12 columns (the toolkit's
// word-first layout held the window for minutes), then a tab caption of a million characters
// followed by ten more tabs (each took seconds after one of a megabyte): every question is
// answered within a few seconds of the client's processor time under the sanitizers (well under
// one; a busy machine stretches the time on the clock, not this), and the field and the window
// paint at once (the GUI thread's processor time). The field holds its 36 characters, the tab its
// caption's first 4,096.
TEST(FourGLExtremes, ALongWordAndATabCaptionOfAMillionAreAnsweredAtOnce) {
    registerEveryHook();
    constexpr uint16_t kTabWindow = 611, kMultiLine = 800;
    constexpr double kAnswerBound = 5.0;
    constexpr int kMoreTabs = 10;
    Steps steps;
    steps.add({createWindow(kSane, 2, 3, 12, 60, false, false), initForm(kSane, "sane"),
               createField(kMultiLine, kSane, 2, 2, 12, "", "", 3),
               createWindow(kTabWindow, 3, 4, 10, 50, true, true)},
              "the windows:");
    const size_t word = steps.packs.size();
    steps.add({{kMultiLine,
                wire::ZR_4GLINPUT,
                {f::String(std::string(1000000, 'w')), f::Char('C'), f::HandleC(kMultiLine)}}},
              "a word of a million characters:");
    steps.question("the question after the word:");
    const size_t caption = steps.packs.size();
    steps.add({{kTabWindow,
                wire::ZR_4GLSTARTWINDOWTAB,
                {f::String(std::string(1000000, 'a')), f::HandleC(0), f::HandleC(0)}}},
              "a tab caption of a million characters:");
    for (int i = 0; i < kMoreTabs; ++i)
        steps.add({{kTabWindow,
                    wire::ZR_4GLSTARTWINDOWTAB,
                    {f::String("Aba " + std::to_string(i)), f::HandleC(0), f::HandleC(0)}}},
                  "a tab after it:");
    steps.question("the question after the tabs:");
    std::vector<double> cpu;
    runSteps(steps, "a long word", [&](HostileClient& c, const std::vector<double>& times) {
        ASSERT_EQ(times.size(), steps.packs.size());
        ASSERT_EQ(cpu.size(), steps.packs.size());
        for (size_t i = word; i < cpu.size(); ++i) EXPECT_LT(cpu[i], kAnswerBound) << steps.describe(i);
        std::printf("the word answered in %.3f s (%.3f s of processor time), the caption of a million in %.3f s "
                    "(%.3f s), the last tab in %.3f s (%.3f s)\n",
                    times[word], cpu[word], times[caption], cpu[caption], times[caption + kMoreTabs],
                    cpu[caption + kMoreTabs]);
        auto* fieldHook = qobject_cast<t4JSInputHook*>(c->session->findObjectHook(kMultiLine));
        auto* field = fieldHook ? dynamic_cast<t4JSMultiLineInputText*>(fieldHook->field()) : nullptr;
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->toPlainText(), QString(36, 'w'));
        auto* windowHook = qobject_cast<t4JSWindowHook*>(c->session->findObjectHook(kTabWindow));
        ASSERT_TRUE(windowHook && windowHook->window() && windowHook->window()->tabWidget());
        QTabWidget* tabs = windowHook->window()->tabWidget();
        ASSERT_EQ(tabs->count(), 1 + kMoreTabs);
        EXPECT_EQ(tabs->tabText(0).size(), lfbounds::kMaxCaptionChars);
        const double painting = threadCpuSeconds();
        EXPECT_FALSE(field->grab().isNull());
        EXPECT_FALSE(windowHook->window()->grab().isNull());
        EXPECT_LT(threadCpuSeconds() - painting, kAnswerBound);
    }, nullptr, &cpu);
}


// A long-running program's display loop: 200,000 texts displayed in turn at the 320 places of a
// window (ZR_4GLDISPLAYFORMLINE of "r<N>", 32 lines of 10 places), in packs of 2,000 each followed by
// the question; then 2,000 boxes and 2,000 lines drawn again where they stand, and texts at 12,000
// different places of a tall window. A text written at a place replaces the one that stood there, a
// box or line drawn again its own: the loop's window keeps its 320 texts, each the last one written
// there, the tall window its total of texts (each text used to be kept beside the old ones, and
// every paint drew them all: 6.4 s a pack at 40,000 texts, still climbing). The first and the last
// pack's answer times and the paints' times are printed (bench/fourgl/loop_bench.cpp sets the
// loop's time beside a linear baseline).
TEST(FourGLExtremes, ADisplayLoopKeepsAWindowsTextsAtTheirPlaces) {
    registerEveryHook();
    constexpr uint16_t kLoopWindow = 612, kTallWindow = 613;
    constexpr int kTexts = 200000, kLines = 32, kPlaces = 10, kPlaceColumns = 8, kDrawn = 2000, kTallLines = 400,
                  kTallColumns = 30;
    const auto placeOf = [](int n) {
        const int place = n % (kLines * kPlaces);
        return std::pair{1 + place / kPlaces, 1 + (place % kPlaces) * kPlaceColumns};
    };
    Steps steps;
    steps.add({createWindow(kLoopWindow, 1, 1, kLines + 1, kPlaces * kPlaceColumns, false, false),
               initForm(kLoopWindow, "laco"),
               createWindow(kTallWindow, 1, 1, kTallLines, 2 * kTallColumns, true, false),
               initForm(kTallWindow, "alta")},
              "the windows:");
    std::vector<ts::Message> m;
    for (int n = 0; n < kTexts; ++n) {
        const auto [line, column] = placeOf(n);
        m.push_back({kLoopWindow,
                     wire::ZR_4GLDISPLAYFORMLINE,
                     {f::Int(line), f::Int(column), f::String("r" + std::to_string(n)), f::HandleC(0)}});
    }
    const size_t firstPack = steps.packs.size();
    steps.add(std::move(m), "texts of the loop:", kTotalsPack);
    const size_t lastPack = steps.packs.size() - 1;
    m.clear();
    for (int i = 0; i < kDrawn; ++i) {
        m.push_back({kLoopWindow,
                     wire::ZR_4GLDRAWBOX,
                     {f::Int(5), f::Int(20), f::Int(2), f::Int(3), f::Int(1 + i % 8)}});
        m.push_back({kLoopWindow, wire::ZR_4GLDRAWLINE, {f::Int(2), f::Int(30), f::Int(40), f::Int(0)}});
    }
    steps.add(std::move(m), "boxes and lines drawn again:", kTotalsPack);
    m.clear();
    for (int line = 1; line <= kTallLines; ++line)
        for (int column = 1; column <= 2 * kTallColumns; column += 2)
            m.push_back({kTallWindow,
                         wire::ZR_4GLDISPLAYFORMLINE,
                         {f::Int(line), f::Int(column), f::String("x"), f::HandleC(0)}});
    steps.add(std::move(m), "texts at different places:", kTotalsPack);
    PaintClock paints;
    runSteps(steps, "a display loop", [&](HostileClient& c, const std::vector<double>& times) {
        ASSERT_GT(times.size(), lastPack);
        std::printf("the loop's first pack %.3f s, its last pack %.3f s\n", times[firstPack], times[lastPack]);
        const std::vector<double>& painted = paints.seconds(QString::number(kLoopWindow));
        std::printf("%zu paints of the loop's window: the first ten %.4f s each, the last ten %.4f s each\n",
                    painted.size(), PaintClock::mean(painted, 0, 10),
                    PaintClock::mean(painted, painted.size() < 10 ? 0 : painted.size() - 10, 10));
        auto* loopHook = qobject_cast<t4JSWindowHook*>(c->session->findObjectHook(kLoopWindow));
        auto* tallHook = qobject_cast<t4JSWindowHook*>(c->session->findObjectHook(kTallWindow));
        ASSERT_TRUE(loopHook && loopHook->window() && tallHook && tallHook->window());
        // A text at each place, the last one written there; one box and one line.
        std::map<std::pair<int, int>, QString> expected;
        for (int n = kTexts - kLines * kPlaces; n < kTexts; ++n) expected[placeOf(n)] = QString("r%1").arg(n);
        std::map<std::pair<int, int>, QString> texts;
        int boxes = 0, lines = 0;
        for (const t4JSDisplayItem& shape : loopHook->window()->shapes()) {
            if (shape.kind == 1) EXPECT_TRUE(texts.emplace(std::pair{shape.line, shape.column}, shape.text).second);
            boxes += shape.kind == 2;
            lines += shape.kind == 3;
        }
        EXPECT_EQ(texts, expected);
        EXPECT_EQ(boxes, 1);
        EXPECT_EQ(lines, 1);
        // The tall window holds its total, the first places' texts.
        const std::vector<t4JSDisplayItem> tall = tallHook->window()->shapes();
        EXPECT_EQ(tall.size(), size_t(lfbounds::kMax4GLShapes));
        ASSERT_FALSE(tall.empty());
        EXPECT_EQ(std::pair(tall.front().line, tall.front().column), std::pair(1, 1));
        QElapsedTimer painting;
        painting.start();
        EXPECT_FALSE(loopHook->window()->grab().isNull());
        EXPECT_FALSE(tallHook->window()->grab().isNull());
        std::printf("the two windows painted in %.3f s\n", painting.elapsed() / 1000.0);
    }, &paints);
}

// A word of a million characters, and a million characters in words of five, in the 4GL message
// box (ZR_4GLWINBUTTON) and in the plain one (ZR_4GLWINMESSAGE), each closed as soon as it shows:
// each is answered (the word held the box for half a minute on the release build, the toolkit
// laying the whole text out and looking for the word's end at every row). Only what a box shows
// goes to its label: the 4GL box's rows each within the window bound (the word broken anywhere
// into rows of what the bound holds, as many rows as it holds), the plain box's text no word wider
// than its label's widest row (1,000 pixels) and no more characters than such rows fill a window.
TEST(FourGLExtremes, AMillionCharactersInAMessageBoxShowAtOnce) {
    registerEveryHook();
    constexpr int kCharacters = 1000000, kCharPixels = 7, kRowPixels = 19;
    const std::string word(size_t(kCharacters), 'w');
    const std::string words = [] {
        std::string text;
        while (text.size() < size_t(kCharacters)) text += "wwww ";
        return text;
    }();
    Steps steps;
    for (const std::string* text : {&word, &words}) {
        steps.add({{kMain,
                    wire::ZR_4GLWINBUTTON,
                    {f::String("Aviso"), f::String(*text), f::String("Ok"), f::StringList({"Ok"}),
                     f::String("INFO"), f::Int(0)}}},
                  text == &word ? "the box with a word:" : "the box with words:");
        steps.add(
            {{kMain, wire::ZR_4GLWINMESSAGE, {f::String("Aviso"), f::String(*text), f::String("INFO")}}},
            text == &word ? "the plain box with a word:" : "the plain box with words:");
    }
    BoxWatch boxes;
    runSteps(steps, "a million characters in a box", [&](HostileClient&, const std::vector<double>& times) {
        ASSERT_EQ(times.size(), steps.packs.size());
        for (size_t i = 0; i < times.size(); ++i) std::printf("  %.3f s: %s\n", times[i], steps.describe(i).c_str());
        ASSERT_EQ(boxes.seen.size(), 4u);
        for (const BoxSeen& box : boxes.seen) {
            EXPECT_LE(box.size.width(), lfbounds::kMaxWindowExtent);
            if (box.plain) {
                EXPECT_LE(box.size.height(), lfbounds::kMaxWindowExtent);
                EXPECT_LE(box.text.size(),
                          qsizetype(1000 / kCharPixels + 1) * (lfbounds::kMaxWindowExtent / kRowPixels));
                qsizetype run = 0, longest = 0;
                for (const QChar ch : box.text) longest = std::max(longest, run = ch.isSpace() ? 0 : run + 1);
                EXPECT_LE(longest, 1000 / kCharPixels);
                EXPECT_TRUE(box.text.startsWith("wwww")) << box.text.left(20).toStdString();
                continue;
            }
            const QStringList rows = box.text.split("\r\n");
            EXPECT_GT(rows.size(), 3) << "the text goes on over the rows after the first";
            EXPECT_LE(qsizetype(rows.size()) * kRowPixels, lfbounds::kMaxWindowExtent);
            for (const QString& row : rows) EXPECT_LE(qsizetype(row.size()) * kCharPixels, lfbounds::kMaxWindowExtent);
            // The rows are the text's beginning, whole.
            const std::string& sent = &box == &boxes.seen.front() ? word : words;
            EXPECT_EQ(rows.join(QString()).toStdString(), sent.substr(0, size_t(rows.join(QString()).size())));
        }
    }, &boxes);
}


// One display-array line (ZR_4GLARRAYIDSINPUTS) of a million ids naming in turn each of the 5,000
// fields of a form (the most a main window holds); an input order (ZR_4GLINPUTORDER) naming every id
// there is, and twenty orders after it; then a window given 100,000 forms (ZR_4GLINITFORM), an order
// on it, and the end of the session. Each is answered, and the end comes (a field was looked for
// among the form's fields for each id: the line took 175 s; every form's order was looked up that
// way at each order, the later ones 4-30 s each; and a form's double click was looked for among the
// window's connections, one a form: 97 s for the order and 57 s for the end with 100,000 forms).
// The line holds each field once, the order its bound, the window its forms' bound; the times are
// printed.
TEST(FourGLExtremes, AMillionIdsOfAnArrayLineAndTheOrdersOfManyFormsAreAnswered) {
    registerEveryHook();
    constexpr uint16_t kFormsWindow = 614, kArray = 902, kFieldsFrom = 10000;
    constexpr int kFields = lfbounds::kMax4GLFields, kForms = 100000, kLaterOrders = 20;
    Steps steps;
    steps.add({createWindow(kSane, 2, 3, 12, 60, false, false), initForm(kSane, "sane")}, "the window:");
    std::vector<ts::Message> m;
    for (int i = 0; i < kFields; ++i)
        m.push_back(createField(uint16_t(kFieldsFrom + i), kSane, 1 + i % 10, 1 + (i / 10) % 50, 1, "", "", 1));
    steps.add(std::move(m), "the fields:", kTotalsPack);
    steps.add({{1, wire::ZR_4GLCREATEDISPLAYARRAY, {f::HandleC(kArray), f::HandleC(kSane)}}}, "the array:");
    std::vector<std::string> ids;
    ids.reserve(size_t(kMillion));
    for (int i = 0; i < kMillion; ++i) ids.push_back(std::to_string(kFieldsFrom + i % kFields));
    std::vector<ts::Message> one;  // (a braced list would be copied)
    one.push_back({kArray, wire::ZR_4GLARRAYIDSINPUTS, {f::StringList(std::move(ids))}});
    const size_t line = steps.packs.size();
    steps.add(std::move(one), "an array line of a million ids:");
    steps.add({{kArray, wire::ZR_4GLENDARRAYIDSINPUTS, {}}}, "the array's end:");
    std::vector<std::string> every;
    for (int id = 0; id <= 0xFFFF; ++id) every.push_back(std::to_string(id));
    one.clear();
    one.push_back({kSane, wire::ZR_4GLINPUTORDER, {f::StringList(std::move(every))}});
    const size_t firstOrder = steps.packs.size();
    steps.add(std::move(one), "an input order of every id:");
    for (int i = 0; i < kLaterOrders; ++i)
        steps.add({{kSane,
                    wire::ZR_4GLINPUTORDER,
                    {f::StringList({std::to_string(kFieldsFrom + kFields - 1 - i)})}}},
                  "a later input order:");
    const size_t lastOrder = steps.packs.size() - 1;
    m.clear();
    m.push_back(createWindow(kFormsWindow, 3, 3, 10, 40, false, false));
    for (int i = 0; i < kForms; ++i) m.push_back(initForm(kFormsWindow, "f" + std::to_string(i)));
    steps.add(std::move(m), "forms of one window:", kTotalsPack);
    const size_t formsOrder = steps.packs.size();
    steps.add({{kFormsWindow, wire::ZR_4GLINPUTORDER, {f::StringList({"1", "2", "3"})}}},
              "an order on the window of many forms:");
    runSteps(steps, "a million ids and many forms", [&](HostileClient& c, const std::vector<double>& times) {
        ASSERT_EQ(times.size(), steps.packs.size());
        std::printf("the array line %.3f s; the first order %.3f s, the next %.3f s, the last %.3f s; the order "
                    "over many forms %.3f s\n",
                    times[line], times[firstOrder], times[firstOrder + 1], times[lastOrder], times[formsOrder]);
        auto* arrayHook = qobject_cast<t4JSDisplayArrayHook*>(c->session->findObjectHook(kArray));
        ASSERT_TRUE(arrayHook && arrayHook->array());
        ASSERT_EQ(arrayHook->array()->lines().size(), 1u);
        const std::vector<t4JSInputAbs*> fields = arrayHook->array()->lines().front().fields();
        EXPECT_EQ(fields.size(), size_t(kFields));
        EXPECT_EQ(std::set<t4JSInputAbs*>(fields.begin(), fields.end()).size(), fields.size());
        auto* sane = qobject_cast<t4JSWindowHook*>(c->session->findObjectHook(kSane));
        ASSERT_TRUE(sane && sane->window() && sane->window()->currentForm());
        const std::vector<uint16_t>& order = sane->window()->currentForm()->inputOrder();
        EXPECT_EQ(order.size(), size_t(lfbounds::kMax4GLInputOrder));
        EXPECT_EQ(order.front(), 0);
        auto* many = qobject_cast<t4JSWindowHook*>(c->session->findObjectHook(kFormsWindow));
        ASSERT_TRUE(many && many->window());
        EXPECT_EQ(many->window()->forms().forms().size(), size_t(lfbounds::kMax4GLForms));
        ASSERT_TRUE(many->window()->currentForm());
        EXPECT_EQ(many->window()->currentForm()->name(), QString("f%1").arg(lfbounds::kMax4GLForms - 1));
    });
}

// 5,000 keys registered (the most a main window defines, each an option of the menu), then the key
// stack pushed to its bound and popped back, in packs of 15: a push hides every key of the context
// it covers and a pop shows them again, the toolbar laid out once for each (it was laid out again
// for every key hidden or shown: 0.23 s a push with 5,000 keys, and pushes cost more the deeper the
// stack, every move inside the main window walking its children, the actions among them). Every
// pack is answered; the stack is back at its base, its keys shown again, and the main window's
// children are its own parts. The first and last packs' times are printed
// (bench/fourgl/totals_bench.cpp compares a push over 5,000 keys with one over none, and deep with
// shallow).
TEST(FourGLExtremes, PushesOverFiveThousandKeysAreAnswered) {
    registerEveryHook();
    constexpr int kKeys = lfbounds::kMax4GLActions, kPushes = lfbounds::kMax4GLKeyStack - 1;
    constexpr size_t kPerPack = 15;
    Steps steps;
    std::vector<ts::Message> m;
    for (int i = 0; i < kKeys; ++i)
        m.push_back({kMain,
                     wire::ZR_4GLREGISTERKEY,
                     {f::String("K" + std::to_string(i)), f::Boolean(true), f::HandleC(0)}});
    steps.add(std::move(m), "keys:", kTotalsPack);
    m.assign(size_t(kPushes), {kMain, wire::ZR_4GLKEYSTACKPUSH, {}});
    const size_t pushes = steps.packs.size();
    steps.add(std::move(m), "pushes:", kPerPack);
    const size_t pops = steps.packs.size();
    m.assign(size_t(kPushes), {kMain, wire::ZR_4GLKEYSTACKPOP, {}});
    steps.add(std::move(m), "pops:", kPerPack);
    runSteps(steps, "pushes over many keys", [&](HostileClient& c, const std::vector<double>& times) {
        ASSERT_EQ(times.size(), steps.packs.size());
        std::printf("pushes: first pack %.3f s, last pack %.3f s; pops: first pack %.3f s, last pack %.3f s\n",
                    times[pushes], times[pops - 1], times[pops], times.back());
        auto* mainHook = qobject_cast<t4JSMainWindowHook*>(c->session->findObjectHook(kMain));
        t4JSMainWindow* w = mainHook ? mainHook->mainWindow() : nullptr;
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->actionStack().depth(), 1);
        t4JSActionManager* top = w->topManager();
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->definedCount(), kKeys);
        for (const char* key : {"K0", "K4999"}) {
            t4JSAction* action = top->findByName(key);
            ASSERT_NE(action, nullptr) << key;
            EXPECT_TRUE(action->isVisible()) << key;
        }
        // The toolkit walks the main window's children at every move or show of a widget inside it:
        // they do not grow with the keys (its parts and its base context's bars).
        EXPECT_LT(w->children().size(), 100);
    });
}

}  // namespace

}  // namespace fourgl_extremes_session_test
