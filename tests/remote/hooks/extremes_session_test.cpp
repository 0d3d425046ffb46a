// Every received message of the catalogue, sent to one control of every create code the component
// factory builds, with every field at 0, -1, INT_MIN, INT_MAX and, for texts, a 64 KiB text, through
// a real session against the test server. Each pack of at most kPerQuestion messages is followed by a
// waited question (ZR_GETWHANDLE of the form) that the client must answer before the next pack goes:
// a message that crashed, hung or ran for long would show there (the slowest answer is printed). The
// sanitizers watch every message. Menus, dialogs and boxes a message opens are closed at once, as a
// user would. The tests after it pile up what one message or many may carry in a control (a tree's
// children, a long word in the simple editor, buttons placed in no window, a memo at its limit) and
// print what each step cost.
#include "hostilesession.h"

#include "lib_base/bounds.h"
#include "lib_base/logging.h"
#include "remote/controls/radiobuttons.h"
#include "remote/controls/tabs.h"
#include "remote/controls/treehook.h"
#include "remote/controls/ttree.h"
#include "remote/entry/multiget.h"
#include "remote/entry/simpleeditor.h"
#include "remote/entry/tlistboxex.h"
#include "remote/hooks/componentfactory.h"
#include "remote/hooks/controlhook.h"
#include "remote/messages/message.h"
#include "remote/messages/message_codes.h"
#include "remote/windows/messagebox.h"
#include "remote/windows/registration.h"
#include "remote/windows/tcombobox.h"
#include "tests/support/closeopened.h"
#include "tests/support/wirecodes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>

#include <climits>
#include <cstring>
#include <set>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

// The browser and the media player are among the controls: the web engine frees some of its own
// objects with a sized delete of a base class, and it, the sound server's and the bus's libraries
// keep a few buffers for the life of the process (their code, not this program's).
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libpulse.so\nleak:libQt6WebEngineCore.so\nleak:libfontconfig.so\nleak:swrast_dri.so\n";
}

namespace {

using namespace hostile;

constexpr size_t kPerQuestion = 48;
constexpr int kShards = 8;
constexpr uint16_t kFirstControl = 200;
// An answer slower than this is listed with its messages (the goal is well under it).
constexpr double kSlow = 1.0;

struct Code {
    uint16_t code;
    std::vector<ts::Kind> kinds;
    bool answered;  // the client answers it: it ends its pack
};

// The messages a control is sent: every received one with fields the server's codec writes, but
// not the create codes (those go to the session) nor ZR_FREE (the control would go before the rest).
std::vector<Code> propertyMessages() {
    std::vector<Code> out;
    for (const MessageCatalogueEntry& e : messageCatalogue()) {
        // Hand-written classes read fields the catalogue does not list: left to their own tests.
        if (e.kind != MessageKind::Receive || e.requestFields == 0 || e.code == wire::ZR_FREE || e.irregular)
            continue;
        // The local services the session thread runs whatever the object (files, the line reader,
        // libraries) are no control's properties: they would act on this machine's files.
        const std::string name = e.name ? e.name : "";
        if ((e.group && std::string(e.group) == "local_files") || name.rfind("ZR_NANFOR", 0) == 0 ||
            name.rfind("ZR_EXECINDLL", 0) == 0)
            continue;
        // The modal requests wait for the user (a form's end, a file chosen, a 4GL submit): no
        // question can follow them.
        if (isModalCode(e.code)) continue;
        if (TComponentFactoryHook::hasCreator(e.code)) continue;
        bool ok = false;
        std::vector<ts::Kind> kinds = ts::kindsOfFieldList(e.request ? e.request : "", &ok);
        if (ok) out.push_back({e.code, std::move(kinds), clientAnswers(e.code)});
    }
    return out;
}

std::vector<uint16_t> createCodes() {
    std::vector<uint16_t> out;
    // LF_EXTREMES_CONTROL=<create code> drives that control alone (in shard 0), to look at one.
    const char* only = std::getenv("LF_EXTREMES_CONTROL");
    const long onlyCode = only ? std::strtol(only, nullptr, 0) : 0;
    for (const MessageCatalogueEntry& e : messageCatalogue())
        if (e.kind == MessageKind::Receive && TComponentFactoryHook::hasCreator(e.code) &&
            e.code != wire::ZR_CREATEFORM && (!only || e.code == onlyCode))
            out.push_back(e.code);
    return out;
}

// The create message of a control: its id and the form as the two handles, other fields empty.
ts::Message createMessage(uint16_t code, uint16_t id) {
    for (const MessageCatalogueEntry& e : messageCatalogue()) {
        if (e.code != code) continue;
        bool ok = false;
        std::vector<ts::Field> fields;
        int handles = 0;
        for (ts::Kind k : ts::kindsOfFieldList(e.request ? e.request : "", &ok)) {
            if (k == ts::Kind::HandleC && handles < 2) fields.push_back(f::HandleC(handles++ == 0 ? id : kForm));
            else fields.push_back(fieldOf(k, {"", 0, false}));
        }
        return {1, code, fields};
    }
    return {1, code, {}};
}

class Extremes : public ::testing::TestWithParam<int> {};

TEST_P(Extremes, EveryPropertyMessageOfEveryControlAtEveryExtremeIsAnswered) {
    registerCoreSubHooks();
    registerWindowHooks();
    registerEveryHook();
    const std::vector<uint16_t> codes = createCodes();
    const std::vector<Code> messages = propertyMessages();
    if (!std::getenv("LF_EXTREMES_CONTROL")) ASSERT_GT(codes.size(), 50u);
    ASSERT_GT(messages.size(), 300u);

    // This shard's controls: every kShards-th create code.
    std::vector<std::pair<uint16_t, uint16_t>> controls;  // id, create code
    for (size_t i = size_t(GetParam()); i < codes.size(); i += kShards)
        controls.emplace_back(uint16_t(kFirstControl + i), codes[i]);
    Pack setup = form({});
    // A control whose create message the client answers is made in steps of its own: the server
    // sends nothing after such a message before its answer.
    std::vector<Pack> made;
    std::set<uint16_t> answeredCreates;
    for (const auto& [id, code] : controls) {
        const Pack placed{{id, wire::ZR_SETPARENTWINDOW, {f::HandleC(kForm)}},
                          bounds(id, 10, 10, 200, 100),
                          {id, wire::ZR_SHOW, {}}};
        if (clientAnswers(code)) {
            answeredCreates.insert(code);
            made.push_back({createMessage(code, id)});
            made.push_back(placed);
            continue;
        }
        setup.push_back(createMessage(code, id));
        setup.insert(setup.end(), placed.begin(), placed.end());
    }
    // LF_EXTREMES_PER_QUESTION=1 asks after every message (to find the one that fails).
    const char* per = std::getenv("LF_EXTREMES_PER_QUESTION");
    const size_t perQuestion = per && std::atoi(per) > 0 ? size_t(std::atoi(per)) : kPerQuestion;
    std::vector<Pack> steps = made;
    std::vector<std::string> about(made.size(), "making the controls:");  // each step's control and value
    for (const auto& control : controls)
        for (const Value& value : kValues) {
            Pack pack;
            const std::string what = "control " + nameOf(control.second) + " at " + value.name + ":";
            for (const Code& m : messages) {
                std::vector<ts::Field> fields;
                for (ts::Kind k : m.kinds) fields.push_back(fieldOf(k, value));
                pack.push_back({control.first, m.code, std::move(fields)});
                // A message the client answers ends its pack: the server sends no more before its
                // answer (its answer is the step's question).
                if (pack.size() == perQuestion || m.answered)
                    steps.push_back(std::move(pack)), about.push_back(what), pack.clear();
            }
            if (!pack.empty()) steps.push_back(std::move(pack)), about.push_back(what);
        }
    auto describe = [&](size_t step) {
        std::string text = about[step];
        for (const ts::Message& m : steps[step]) text += " " + nameOf(m.code);
        return text;
    };

    std::set<uint16_t> answering = answeredCreates;
    for (const Code& m : messages)
        if (m.answered) answering.insert(m.code);
    // A step unanswered for four minutes is a stall: the test names it rather than waiting on. (The
    // slowest real answers take seconds on a loaded two-core machine, many times that beside a
    // whole test run on a machine loaded several times over; they are printed below.) The run as a
    // whole is bounded by its CTest time-out.
    constexpr auto kStall = std::chrono::seconds(240);
    HostileRun run(setup, steps, kStall);
    run.asks = [answering](const ts::Message& m) { return answering.count(m.code) != 0; };
    HostileClient c(run);
    // A menu, dialog or box a message opens is closed at once, as a user would close it.
    TClosesWhatOpens closer(20);
    const bool answered = run.wait(*c, std::chrono::hours(2), kStall);
    std::printf("shard %d: %zu controls, %zu packs of up to %zu messages, slowest answer %.3f s\n", GetParam(),
                controls.size(), steps.size(), perQuestion, run.slowest());
    const std::vector<double> times = run.stepSeconds();
    for (size_t i = 0; i < times.size() && i < steps.size(); ++i)
        if (times[i] > kSlow) std::printf("  %.3f s: %s\n", times[i], describe(i).c_str());
    ASSERT_TRUE(answered) << "answered " << run.answered.load() << " of " << steps.size() + 1 << " questions; "
                          << (run.pending() < steps.size() ? "unanswered: " + describe(run.pending()) : std::string())
                          << "\n" << run.server->wait(1s).text();
    EXPECT_TRUE(run.end(*c));
}

INSTANTIATE_TEST_SUITE_P(Shards, Extremes, ::testing::Range(0, kShards));

}  // namespace

// ---- totals and long texts in the controls ----

// Each test below sends steps of messages, each followed by the question (or ending in a message the
// client answers), and prints what each step cost; no step may go unanswered for a minute.
namespace control_totals {

using namespace hostile;

struct Steps {
    std::vector<Pack> packs;
    std::vector<std::string> about;
    std::set<uint16_t> asking;  // the codes the client answers (they end their steps)

    void add(Pack pack, const std::string& what) {
        for (const ts::Message& m : pack)
            if (clientAnswers(m.code)) asking.insert(m.code);
        packs.push_back(std::move(pack));
        about.push_back(what);
    }
};

// Runs the steps after the set-up (the form with `controls`, shown when `shown`); `look` sees the
// client and each step's answer time before the session ends, and the time the end took is printed.
// `cpu`, when given, holds each step's processor time on the client's GUI thread before `look` runs.
// `started`, when given, runs once the client (and its application) is made.
void run(const std::string& name, std::vector<Pack> controls, bool shown, Steps steps,
         const std::function<void(HostileClient&, const std::vector<double>&)>& look,
         std::vector<double>* cpu = nullptr, const std::function<void()>& started = {}) {
    registerCoreSubHooks();
    registerWindowHooks();
    registerEveryHook();
    Pack setup = form(controls);
    if (shown) setup.push_back({kForm, wire::ZR_SHOWWINDOW, {f::Int(5)}});
    const std::vector<std::string> about = steps.about;
    // A step of a million texts takes a sanitizer build seconds alone and over a minute on a machine
    // loaded three times over (a whole test run beside a busy one): a step is a stall only after
    // four minutes, still within the program's limit.
    constexpr auto kStall = std::chrono::seconds(240);
    HostileRun run(setup, std::move(steps.packs), kStall);
    const std::set<uint16_t> asking = steps.asking;
    run.asks = [asking](const ts::Message& m) { return asking.count(m.code) != 0; };
    HostileClient c(run);
    if (started) started();
    TClosesWhatOpens closer(20);
    const bool answered = run.wait(*c, std::chrono::hours(2), kStall);
    const std::vector<double> times = run.stepSeconds();
    std::printf("%s: %zu steps, slowest answer %.3f s\n", name.c_str(), about.size(), run.slowest());
    ASSERT_TRUE(answered) << "answered " << run.answered.load() << " of " << about.size() + 1 << " questions"
                          << (run.pending() < about.size() ? "; unanswered: " + about[run.pending()] : std::string())
                          << "\n" << run.server->wait(1s).text();
    if (cpu) *cpu = run.stepCpuSeconds();
    look(c, times);
    QElapsedTimer ending;
    ending.start();
    EXPECT_TRUE(run.end(*c));
    std::printf("%s: the form freed and the session ended in %.3f s\n", name.c_str(), double(ending.elapsed()) / 1000);
}

// One ZR_TREEADDTREE (or ZR_TREEADDTREE2) of many children under one new node of an emptied tree,
// in three shapes, at 1,000 to 99,999 children (with their parent, the most nodes a tree holds):
// distinct ids; every child with the id of its parent, whose node comes after all the earlier ones
// (each record looks its parent up among the nodes of that id: a walk of the whole tree per record,
// 16,000 children took seconds and a million texts no answer in minutes); an outline whose levels go
// 1, 2, 1, 2... (each record's parent the most recent node of a lower level: a walk back per
// record). Then a move to the last child, its caption, the count of nodes and the tree reset. The
// time per child is printed for each list: it must not grow with the list (the last about the
// first).
TEST(ControlTotals, ATreesChildrenInOneMessageCostWhatTheyAdd) {
    constexpr uint16_t kTree = 300;
    const int sizes[] = {1000, 16000, lfbounds::kMaxTreeNodes - 1};
    const char* const shapes[] = {"distinct ids", "the parent's id", "outline 1, 2, 1, 2"};
    Steps steps;
    std::vector<std::pair<size_t, int>> lists;  // step, children
    for (int shape = 0; shape < 3; ++shape)
        for (int children : sizes) {
            const std::string parent = "P" + std::to_string(shape) + "_" + std::to_string(children);
            std::vector<std::string> list;
            list.reserve(size_t(children + 1) * 6);
            if (shape == 2) {
                list.insert(list.end(), {"0", parent, "", "Pai", "", ""});
                for (int i = 0; i < children; ++i)
                    list.insert(list.end(), {std::to_string(1 + i % 2), parent + "_" + std::to_string(i), "",
                                             "Filho " + std::to_string(i), "", ""});
            } else {
                list.insert(list.end(), {"0000000", parent, "S", "Pai", "", ""});
                for (int i = 0; i < children; ++i)
                    list.insert(list.end(), {parent, shape == 1 ? parent : parent + "_" + std::to_string(i), "N",
                                             "Filho " + std::to_string(i), "", ""});
            }
            steps.add({{kTree, wire::ZR_TREERESET, {}}}, "the reset before the list");
            lists.emplace_back(steps.packs.size(), children);
            Pack one;
            one.push_back({kTree,
                           shape == 2 ? wire::ZR_TREEADDTREE2 : wire::ZR_TREEADDTREE,
                           {f::StringList(std::move(list))}});
            steps.add(std::move(one), std::string(shapes[shape]) + ", " + std::to_string(children) + " children");
        }
    const std::string last = "P2_" + std::to_string(sizes[2]) + "_" + std::to_string(sizes[2] - 1);
    steps.add({{kTree, wire::ZR_TREEGOTONODE, {f::String(last)}}}, "a move to the last child");
    steps.add({{kTree, wire::ZR_TREECHANGEPROMPT, {f::String("Outro texto"), f::String(last)}}},
              "its caption");
    steps.add({{kTree, wire::ZR_TREEGETNODECOUNT, {}}}, "the count of nodes");
    const size_t reset = steps.packs.size();
    steps.add({{kTree, wire::ZR_TREERESET, {}}}, "the reset");
    run("tree", {control(wire::ZR_CREATETREE, kTree, kForm, kForm, QRect(10, 10, 300, 300))}, true,
        std::move(steps), [&](HostileClient& c, const std::vector<double>& times) {
            ASSERT_GT(times.size(), reset);
            for (size_t i = 0; i < lists.size(); ++i) {
                const auto [step, children] = lists[i];
                std::printf("  %s, %d children: %.3f s, %.2f us a child\n", shapes[i / std::size(sizes)], children,
                            times[step], times[step] * 1e6 / children);
            }
            std::printf("  the move %.3f s, the caption %.3f s, the count %.3f s, the reset %.3f s\n",
                        times[reset - 3], times[reset - 2], times[reset - 1], times[reset]);
            auto* hook = qobject_cast<TTreeHook*>(c->session->findObjectHook(kTree));
            ASSERT_TRUE(hook && hook->tree());
            EXPECT_EQ(hook->tree()->topLevelItemCount(), 0);  // reset
            EXPECT_EQ(hook->tree()->treeState().nodeCount, 0);
        });
}

// ZR_SE_LOAD of a word of 100,000 and of 1,000,000 characters, as plain text and as HTML, into a
// simple editor of a shown form (the word-first layout looked for the word's end again at every
// line: 100,000 took seconds, a million no answer in minutes); then the same length in words. Each
// load's answer time is printed; the editor shows the whole text and paints.
TEST(ControlTotals, ALongWordLoadedInTheSimpleEditorIsLaidOutAtOnce) {
    constexpr uint16_t kEditor = 310;
    struct Load {
        int format;  // 2: plain text, 1: HTML
        size_t length;
        bool words;
    };
    const Load loads[] = {{2, 100000, false}, {2, 1000000, false}, {1, 100000, false},
                          {1, 1000000, false}, {2, 1000000, true},  {1, 1000000, true}};
    Steps steps;
    std::vector<size_t> at;
    for (const Load& l : loads) {
        std::string text(l.length, 'w');
        if (l.words)
            for (size_t i = 5; i < text.size(); i += 6) text[i] = ' ';
        steps.add({{kEditor, wire::ZR_SE_TEXTFORMAT, {f::Int(l.format)}}}, "the format");
        at.push_back(steps.packs.size());
        steps.add({{kEditor, wire::ZR_SE_LOAD, {f::String(text)}}},
                  std::string(l.format == 2 ? "plain" : "HTML") + ", " + std::to_string(l.length) +
                      (l.words ? " in words" : " in one word"));
    }
    run("simple editor",
        {control(wire::ZR_CREATESIMPLEEDITOR, kEditor, kForm, kForm, QRect(10, 10, 300, 200))}, true,
        std::move(steps), [&](HostileClient& c, const std::vector<double>& times) {
            for (size_t i = 0; i < std::size(loads) && at[i] < times.size(); ++i)
                std::printf("  %s, %zu characters %s: %.3f s\n", loads[i].format == 2 ? "plain" : "HTML", loads[i].length,
                            loads[i].words ? "in words" : "in one word", times[at[i]]);
            auto* hook = qobject_cast<TSimpleEditorHook*>(c->session->findObjectHook(kEditor));
            ASSERT_TRUE(hook && hook->editor());
            EXPECT_EQ(hook->editor()->toPlainText().size(), 1000000);
            QElapsedTimer painting;
            painting.start();
            EXPECT_FALSE(hook->editor()->grab().isNull());
            std::printf("  painted in %.3f s\n", double(painting.elapsed()) / 1000);
        });
}

// 30,000 push buttons the server places in no window (window 0, in a session without a host
// widget) and 2,000 in the form, each with a caption and bounds and shown, in packs of 2,000: none
// is a window of its own (each was, on the X server one window made, mapped and destroyed in round
// trips: 10,000 buttons took 83 s to go; offscreen the packs slowed from 2.6 to 22 s and the end did
// not come in minutes). The first and last pack's times and the end's are printed.
TEST(ControlTotals, ButtonsInNoWindowAreNoWindowsOfTheirOwn) {
    constexpr uint16_t kFirst = 1000;
    constexpr int kWindowless = 30000, kInForm = 2000, kPack = 2000;
    Steps steps;
    Pack pack;
    for (int i = 0; i < kWindowless + kInForm; ++i) {
        const auto id = uint16_t(kFirst + i);
        const uint16_t window = i < kWindowless ? 0 : kForm;
        Pack b =
            control(wire::ZR_CREATEPUSHBUTTON, id, kForm, window, QRect(5 + i % 500, 10 + i % 300, 90, 24));
        b.insert(b.begin() + 2, {id, wire::ZR_SETTEXT, {f::String("Bot\xE3o " + std::to_string(i))}});
        pack.insert(pack.end(), b.begin(), b.end());
        if ((i + 1) % kPack == 0) steps.add(std::move(pack), i < kWindowless ? "buttons in no window" : "buttons in the form"), pack.clear();
    }
    run("push buttons", {}, true, std::move(steps), [&](HostileClient& c, const std::vector<double>& times) {
        ASSERT_EQ(times.size(), size_t((kWindowless + kInForm) / kPack));
        std::printf("  buttons in no window: first pack %.3f s, last pack %.3f s; in the form %.3f s\n", times.front(),
                    times[kWindowless / kPack - 1], times.back());
        int windows = 0, natives = 0, checked = 0;
        for (int i = 0; i < kWindowless + kInForm; ++i) {
            auto* hook = qobject_cast<TControlHook*>(c->session->findObjectHook(uint16_t(kFirst + i)));
            QWidget* w = hook ? hook->widget() : nullptr;
            if (!w) continue;
            ++checked;
            windows += w->isWindow();
            natives += w->internalWinId() != 0;
        }
        EXPECT_EQ(checked, kWindowless + kInForm);
        EXPECT_EQ(windows, 0);
        EXPECT_EQ(natives, 0);
        int shownWindows = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) shownWindows += w->isVisible();
        EXPECT_LE(shownWindows, 3);  // the form (and what the session shows), not the buttons
    });
}

// Texts of the server's at and past what a string of the client's holds (a mebibyte less its NUL):
// a window's title, a label's text and an edit field's value of 1,000,000, 1,048,575 and 1,048,600
// characters (a label and a field for each size; the window's title in turn, the longest last).
// Every question is answered and the session goes on; the label and the title hold the text, the
// longest cut to the bound, the field the start its own length allows, and each cut is one line
// in the client log. (A text past the bound overflowed
// the string it was read into, and the session ended with a sync error.)
TEST(ControlTotals, ServerTextsPastTheStringBoundAreCutAndTheSessionGoesOn) {
    constexpr uint16_t kLabel = 330, kEdit = 335;
    const size_t sizes[] = {1000000, size_t(lfbounds::kMaxTextBytes), size_t(lfbounds::kMaxTextBytes) + 25};
    std::vector<Pack> controls;
    Steps steps;
    for (uint16_t i = 0; i < std::size(sizes); ++i) {
        const uint16_t label = uint16_t(kLabel + i), edit = uint16_t(kEdit + i);
        controls.push_back(control(wire::ZR_CREATESAY, label, kForm, kForm, QRect(10, 10 + 30 * i, 300, 20)));
        controls.push_back(control(wire::ZR_CREATEGET, edit, kForm, kForm, QRect(10, 100 + 30 * i, 300, 24)));
        const std::string text = std::string(sizes[i] - 1, 'a') + 'z';
        const std::string size = std::to_string(sizes[i]);
        steps.add({{kForm, wire::ZR_SETTEXT, {f::String(text)}}}, "a window's title of " + size);
        steps.add({{label, wire::ZR_SETTEXT, {f::String(text)}}}, "a label's text of " + size);
        steps.add({{edit, wire::ZR_UPDATECLIENTVALUE, {f::Value(ts::v::C(text))}}},
                  "an edit field's value of " + size);
    }
    registerCoreSubHooks();
    registerWindowHooks();
    registerEveryHook();
    Pack setup = form(controls);
    setup.push_back({kForm, wire::ZR_SHOWWINDOW, {f::Int(5)}});
    const size_t stepCount = steps.packs.size();
    HostileRun run(setup, std::move(steps.packs), std::chrono::seconds(240));
    HostileClient c(run, "[config]\nlocallog=1\n");
    TClosesWhatOpens closer(20);
    const bool answered = run.wait(*c, std::chrono::hours(2), std::chrono::seconds(240));
    ASSERT_TRUE(answered) << "answered " << run.answered.load() << " of " << stepCount + 1 << " questions\n"
                          << run.server->wait(1s).text();
    EXPECT_TRUE(c->boxes.boxes.empty()) << c->boxes.boxes.front().text.toStdString();
    for (uint16_t i = 0; i < std::size(sizes); ++i) {
        const bool whole = sizes[i] <= size_t(lfbounds::kMaxTextBytes);
        const size_t kept = whole ? sizes[i] : size_t(lfbounds::kMaxTextBytes);
        const QChar last = whole ? QLatin1Char('z') : QLatin1Char('a');
        auto* label = qobject_cast<TControlHook*>(c->session->findObjectHook(uint16_t(kLabel + i)));
        auto* edit = qobject_cast<TControlHook*>(c->session->findObjectHook(uint16_t(kEdit + i)));
        ASSERT_TRUE(label && edit);
        auto* say = qobject_cast<QLabel*>(label->widget());
        ASSERT_TRUE(say);
        ASSERT_EQ(edit->serverValue().type(), 'C');
        const std::string value = edit->serverValue().asString();
        std::printf("  %zu characters: label %lld, value %zu\n", sizes[i], (long long)say->text().size(), value.size());
        EXPECT_EQ(say->text().size(), qsizetype(kept)) << sizes[i];
        EXPECT_TRUE(say->text().endsWith(last)) << sizes[i];
        // (the field keeps the start its own length allows)
        EXPECT_FALSE(value.empty());
        EXPECT_EQ(value, std::string(value.size(), 'a')) << sizes[i];
    }
    // The title the window holds is the last one, cut.
    auto* window = qobject_cast<TObjectHook*>(c->session->findObjectHook(kForm));
    ASSERT_TRUE(window && window->widget());
    const QString title = window->widget()->windowTitle();
    std::printf("  the title: %lld characters\n", (long long)title.size());
    EXPECT_TRUE(title.endsWith(QString(lfbounds::kMaxTextBytes, QLatin1Char('a'))));
    EXPECT_LT(title.size(), lfbounds::kMaxTextBytes + 100);
    (*c->app)->clientLog()->Close();
    const std::string log = readAll((*c->app)->clientLog()->FilePath());
    const std::string line = "TMemoryStream: text length in bytes of " + std::to_string(sizes[2]) + " bounded to " +
                             std::to_string(lfbounds::kMaxTextBytes) + "\n";
    size_t lines = 0, anyCut = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++lines;
    for (size_t at = log.find("text length in bytes"); at != std::string::npos;
         at = log.find("text length in bytes", at + 1))
        ++anyCut;
    EXPECT_EQ(lines, 3u) << "one line for each text cut";
    EXPECT_EQ(anyCut, 3u) << "no line for a text within the bound";
    EXPECT_TRUE(run.end(*c));
}

// A memo at its limit through the server's messages: a value that fills what a value holds, an
// addition beyond it (cut with the message, the value holding what stayed), the cursor's position
// asked for. Every question is answered, no string overflow reaches the user.
TEST(ControlTotals, AMemoAtItsLimitCutsAndGoesOn) {
    constexpr uint16_t kMemo = 320;
    std::string full;
    while (full.size() + 1000 <= size_t(lfbounds::kMaxTextBytes)) full += std::string(998, 'm') + "\r\n";
    Steps steps;
    steps.add({{kMemo, wire::ZR_UPDATECLIENTVALUE, {f::Value(ts::v::C(full))}}},
              "a value near what a value holds");
    for (int i = 0; i < 4; ++i)
        steps.add({{kMemo, wire::ZR_MEMOAPPENDTEXT, {f::String(std::string(500, 'a') + "\r\n")}}},
                  "an addition");
    steps.add({{kMemo, wire::ZR_GETSELSTART, {}}}, "the cursor's position");
    run("memo", {control(wire::ZR_CREATEMULTIGET, kMemo, kForm, kForm, QRect(10, 10, 300, 200))}, true,
        std::move(steps), [&](HostileClient& c, const std::vector<double>& times) {
            for (double t : times)
                std::printf("  %.3f s", t);
            std::printf("\n");
            auto* hook = qobject_cast<TMultiGetHook*>(c->session->findObjectHook(kMemo));
            ASSERT_TRUE(hook && hook->editor());
            const char* value = hook->serverValue().type() == 'C' ? hook->serverValue().asString() : nullptr;
            ASSERT_TRUE(value);
            EXPECT_LE(std::strlen(value), size_t(lfbounds::kMaxTextBytes));
            EXPECT_EQ(std::string(value).substr(0, full.size()), full);
            ASSERT_FALSE(c->boxes.boxes.empty());
            EXPECT_TRUE(c->boxes.boxes.front().text.startsWith(QStringLiteral("O texto a ser inserido ultrapassa")));
        });
}

// Nodes added beside many others: 20,000 children under a tree's only node, then the same children
// under the first of 40,000 top-level nodes (an outline list), one ZR_TREEADDTREE each (each change of
// a node already in the tree made the view look for it among every row it showed: a child cost more
// for every node beside it, and a million texts after a long list got no answer in minutes); then
// 40,000 children under the first of 60,000 nodes (the tree then holds its bound of nodes). Each
// list's processor time on the client's GUI thread is printed; a child costs about the same beside
// many nodes as beside one.
TEST(ControlTotals, ATreesNodesCostTheSameBesideManyNodes) {
    constexpr uint16_t kTree = 300;
    struct Shape {
        int nodes, children;
    };
    const Shape shapes[] = {{1, 20000}, {40000, 20000}, {60000, lfbounds::kMaxTreeNodes - 60000}};
    Steps steps;
    std::vector<size_t> childrenAt;
    for (const Shape& shape : shapes) {
        std::vector<std::string> outline;
        outline.reserve(size_t(shape.nodes) * 6);
        for (int i = 0; i < shape.nodes; ++i)
            outline.insert(outline.end(), {"0", "T" + std::to_string(i), "", "N\xF3 " + std::to_string(i), "", ""});
        steps.add({{kTree, wire::ZR_TREEADDTREE2, {f::StringList(std::move(outline))}}},
                  std::to_string(shape.nodes) + " top-level nodes");
        std::vector<std::string> list;
        list.reserve(size_t(shape.children) * 6);
        for (int i = 0; i < shape.children; ++i)
            list.insert(list.end(), {"T0", "C" + std::to_string(i), "N", "Filho " + std::to_string(i), "", ""});
        childrenAt.push_back(steps.packs.size());
        steps.add({{kTree, wire::ZR_TREEADDTREE, {f::StringList(std::move(list))}}},
                  std::to_string(shape.children) + " children beside them");
        steps.add({{kTree, wire::ZR_TREEGETNODECOUNT, {}}}, "the count of nodes");
        if (&shape != &shapes[std::size(shapes) - 1])
            steps.add({{kTree, wire::ZR_TREERESET, {}}}, "the reset");
    }
    std::vector<double> cpu;
    run(
        "tree beside many nodes",
        {control(wire::ZR_CREATETREE, kTree, kForm, kForm, QRect(10, 10, 300, 300))}, true, std::move(steps),
        [&](HostileClient& c, const std::vector<double>& times) {
            ASSERT_GT(cpu.size(), childrenAt.back());
            double perChild[std::size(shapes)] = {};
            for (size_t i = 0; i < std::size(shapes); ++i) {
                perChild[i] = cpu[childrenAt[i]] / shapes[i].children;
                std::printf("  %d children beside %d nodes: %.3f s processor time (%.3f s answer), %.2f us a child\n",
                            shapes[i].children, shapes[i].nodes, cpu[childrenAt[i]], times[childrenAt[i]],
                            perChild[i] * 1e6);
            }
            // A child costs what it adds, beside one node or many (a walk of the rows for each was
            // five times as much beside 40,000).
            EXPECT_LT(perChild[1], 2 * perChild[0] + 5e-6);
            EXPECT_LT(perChild[2], 2 * perChild[0] + 5e-6);
            auto* hook = qobject_cast<TTreeHook*>(c->session->findObjectHook(kTree));
            ASSERT_TRUE(hook && hook->tree());
            EXPECT_EQ(hook->tree()->topLevelItemCount(), 60000);
            EXPECT_EQ(hook->tree()->topLevelItem(0)->childCount(), lfbounds::kMaxTreeNodes - 60000);
            EXPECT_EQ(hook->tree()->treeState().nodeCount, lfbounds::kMaxTreeNodes);
        },
        &cpu);
}

// 20,000 labels in one window, each made, placed, given a text and shown, in packs of 1,000, some
// over the window's buttons (each label stacked itself under the controls it overlaps by walking
// every child of its window, and was painted at once: the first pack took a second, the last
// fifteen). The processor time of the first and the last pack is printed: the last is within a few
// times the first.
TEST(ControlTotals, LabelsCostTheSameInAWindowOfManyLabels) {
    constexpr uint16_t kFirst = 2000;
    constexpr int kLabels = 20000, kPack = 1000, kButtons = 20;
    std::vector<Pack> buttons;
    for (int i = 0; i < kButtons; ++i) {
        const auto id = uint16_t(kFirst - 100 + i);
        buttons.push_back(control(wire::ZR_CREATEPUSHBUTTON, id, kForm, kForm,
                                  QRect(50 + (i % 5) * 120, 15 + (i / 5) * 100, 90, 24)));
    }
    Steps steps;
    Pack pack;
    for (int i = 0; i < kLabels; ++i) {
        const auto id = uint16_t(kFirst + i);
        Pack l = control(wire::ZR_CREATESAY, id, kForm, kForm,
                         QRect(10 + (i % 60) * 100, 10 + (i / 60) * 24, 80, 20));
        l.insert(l.begin() + 3, {id, wire::ZR_SETTEXT, {f::String("R\xF3tulo " + std::to_string(i))}});
        pack.insert(pack.end(), l.begin(), l.end());
        if ((i + 1) % kPack == 0) steps.add(std::move(pack), "labels"), pack.clear();
    }
    std::vector<double> cpu;
    run("labels in one window", buttons, true, std::move(steps),
        [&](HostileClient& c, const std::vector<double>& times) {
            ASSERT_EQ(cpu.size(), size_t(kLabels / kPack));
            // The median of three packs at each end: one pack's time on a busy machine can be twice
            // its neighbours'.
            const auto median3 = [](double a, double b, double c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); };
            const size_t n = cpu.size();
            const double first = median3(cpu[0], cpu[1], cpu[2]), last = median3(cpu[n - 3], cpu[n - 2], cpu[n - 1]);
            std::printf("  processor time of the first packs %.3f s, the last %.3f s (answers %.3f s, %.3f s)\n",
                        first, last, times.front(), times.back());
            // A pack costs what its labels add (each walk of the window made the last fifteen times
            // the first). What still grows is the toolkit's own: a widget shown while the pointer is
            // in its window looks for the widget under the pointer among its siblings (three to four
            // times from the first pack to the last here, with the pointer in the window).
            EXPECT_LT(last, 6 * first + 0.2);
            auto* lastLabel = c->session->findObjectHook(uint16_t(kFirst + kLabels - 1));
            ASSERT_TRUE(lastLabel);
        },
        &cpu);
}

// A tab strip's page changes with a caption at the caption bound's 4,096 characters, then with one
// of a million by ZR_TABSETPROMPT (the caption was taken whole, and every later change of page laid
// it out again: most of a second each). The long caption is cut to the bound, and the page changes
// after it cost about what those before it cost.
TEST(ControlTotals, ATabCaptionOfAMillionIsCutAndPageChangesStaySmall) {
    constexpr uint16_t kTab = 330;
    Steps steps;
    std::vector<size_t> changes[2];
    for (int phase = 0; phase < 2; ++phase) {
        const std::string caption(phase == 0 ? size_t(lfbounds::kMaxCaptionChars) : size_t(1000000), 'c');
        steps.add({{kTab, wire::ZR_TABSETPROMPT, {f::Int(1), f::String(caption)}},
                   {kTab, wire::ZR_TABSETPROMPT, {f::Int(2), f::String("Outra")}}},
                  phase == 0 ? "a caption at the bound" : "a caption of a million");
        for (int round = 0; round < 6; ++round) {
            changes[phase].push_back(steps.packs.size());
            steps.add({{kTab, wire::ZR_TABSETOPTION, {f::Int(2 - round % 2)}}}, "a change of page");
        }
    }
    std::vector<double> cpu;
    run(
        "tab captions", {control(wire::ZR_CREATETAB, kTab, kForm, kForm, QRect(10, 10, 300, 100))}, true,
        std::move(steps),
        [&](HostileClient& c, const std::vector<double>&) {
            // The median change of each phase: on a busy machine one pack's time now and then
            // doubles or more, while the fault made every change after the long caption cost most
            // of a second.
            double median[2] = {};
            for (int i = 0; i < 2; ++i) {
                std::vector<double> times;
                for (size_t step : changes[i]) times.push_back(cpu.at(step));
                std::sort(times.begin(), times.end());
                median[i] = (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
            }
            std::printf("  a page change: %.3f s processor time (median of six) with a caption at the bound, %.3f s "
                        "after one of a million\n",
                        median[0], median[1]);
            EXPECT_LT(median[1], 3 * median[0] + 0.05);
            auto* hook = qobject_cast<TTabHook*>(c->session->findObjectHook(kTab));
            ASSERT_TRUE(hook && hook->tabs());
            EXPECT_EQ(hook->tabs()->tabText(0).size(), lfbounds::kMaxCaptionChars);
            EXPECT_EQ(hook->tabs()->tabText(1), QStringLiteral("Outra"));
        },
        &cpu);
}

// A classic message box (ZR_MESSAGEBOX) with a text at the string's bound, a mebibyte of words,
// beside one with the text's first 100,000 characters (more than the box shows): its label laid
// out every line of the whole text to size the box (13,000 lines, 5 s of processor time on the
// release build). The box is closed as soon as it shows; it shows the text's beginning in lines of
// 80 characters at most, no higher than a window's bound, and costs about what the short one costs.
TEST(ControlTotals, AMessageBoxWithAMebibyteOfWordsShowsItsBeginningAtOnce) {
    constexpr uint16_t kMessageBox = wire::ZR_MESSAGEBOX;
    const std::string words = [] {
        std::string text;
        while (text.size() + 8 <= size_t(lfbounds::kMaxTextBytes)) text += "palavra ";
        return text;
    }();
    const std::string start = words.substr(0, 100000);
    Steps steps;
    for (const std::string* text : {&start, &words})
        steps.add({{1, kMessageBox, {f::String(*text), f::String("Aviso"), f::Int(0)}}}, "a message box");
    struct Seen {
        QString text;
        QSize size;
        int mostLines;
    };
    // Each box is looked at as it shows (the run closes it then).
    struct Watch : QObject {
        std::vector<Seen> seen;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Show)
                if (auto* box = qobject_cast<TMessageBox*>(o))
                    seen.push_back({box->textLabel()->text(), box->size(), box->mostLines()});
            return false;
        }
    };
    Watch watch;
    std::vector<Seen>& seen = watch.seen;
    std::vector<double> cpu;
    run("message boxes", {}, true, std::move(steps),
        [&](HostileClient&, const std::vector<double>& times) {
            ASSERT_EQ(cpu.size(), 2u);
            std::printf("  a box of %zu characters: %.3f s processor time (%.3f s answer); of %zu: %.3f s (%.3f s)\n",
                        start.size(), cpu[0], times[0], words.size(), cpu[1], times[1]);
            EXPECT_LT(cpu[1], 2 * cpu[0] + 0.1);
            ASSERT_EQ(seen.size(), 2u);
            for (const Seen& box : seen) {
                const QStringList lines = box.text.split(QStringLiteral("\r\n"));
                EXPECT_LE(lines.size(), box.mostLines);
                for (const QString& line : lines) EXPECT_LE(line.size(), 80);
                EXPECT_LE(box.size.height(), lfbounds::kMaxWindowExtent);
            }
            // The long one shows as much as the short one, its beginning.
            EXPECT_EQ(seen[1].text, seen[0].text);
            EXPECT_EQ(seen[1].text, wrapMessageText(QString::fromStdString(start), seen[1].mostLines));
            EXPECT_TRUE(seen[1].text.startsWith(QStringLiteral("palavra palavra")));
            qApp->removeEventFilter(&watch);
        },
        &cpu, [&] { qApp->installEventFilter(&watch); });
}

// Lists a server can fill without end: ZR_SETCOMBOARRAY of the combo bound's entries and of a million
// (the box made a row of each: a million took seconds of the window and hundreds of megabytes), and
// 12,000 items added to an item-frame list in packs of 1,000 (each a push button of a few kilobytes,
// without bound, and each laid out the column again). The box keeps the bound's entries, its million
// costing about what the bound's entries cost; the list keeps its bound's items, its packs cost the
// same up to the bound, and the packs beyond it next to nothing.
TEST(ControlTotals, ListsAServerFillsWithoutEndAreBounded) {
    constexpr uint16_t kCombo = 340, kList = 341;
    constexpr int kItems = 12000, kPack = 1000;
    Steps steps;
    std::vector<size_t> combo;
    for (int entries : {lfbounds::kMaxComboEntries, 1000000}) {
        std::vector<std::string> texts;
        texts.reserve(size_t(entries));
        for (int i = 0; i < entries; ++i) texts.push_back(std::to_string(i) + "=Op\xE7\xE3o " + std::to_string(i));
        combo.push_back(steps.packs.size());
        steps.add({{kCombo, wire::ZR_SETCOMBOARRAY, {f::StringList(std::move(texts))}}}, "combo entries");
    }
    const size_t firstItems = steps.packs.size();
    Pack pack;
    for (int i = 0; i < kItems; ++i) {
        pack.push_back({kList,
                        wire::ZR_LISTBOXEX_ADDITEM,
                        {f::String("item" + std::to_string(i)), f::String("Item " + std::to_string(i))}});
        if ((i + 1) % kPack == 0) steps.add(std::move(pack), "list items"), pack.clear();
    }
    std::vector<double> cpu;
    run("long lists",
        {control(wire::ZR_CREATECOMBOBOX, kCombo, kForm, kForm, QRect(10, 10, 200, 22)),
         control(wire::ZR_CREATELISTBOXEX, kList, kForm, kForm, QRect(10, 50, 200, 300))},
        true, std::move(steps),
        [&](HostileClient& c, const std::vector<double>& times) {
            std::printf("  combo box: %.3f s processor time for %d entries (%.3f s answer), %.3f s for a million (%.3f s)\n",
                        cpu.at(combo[0]), lfbounds::kMaxComboEntries, times.at(combo[0]), cpu.at(combo[1]),
                        times.at(combo[1]));
            // (the million's message itself is still freed on this thread)
            EXPECT_LT(cpu.at(combo[1]), 3 * cpu.at(combo[0]) + 0.1);
            auto* box = qobject_cast<TComboBoxHook*>(c->session->findObjectHook(kCombo));
            ASSERT_TRUE(box && box->comboBox());
            EXPECT_EQ(box->comboBox()->count(), lfbounds::kMaxComboEntries);
            const size_t packs = size_t(kItems / kPack), within = size_t(lfbounds::kMaxFrameListItems / kPack);
            std::printf("  item-frame list: processor time of the first pack %.3f s, the last within the bound %.3f s, "
                        "the last %.3f s\n",
                        cpu.at(firstItems), cpu.at(firstItems + within - 1), cpu.at(firstItems + packs - 1));
            // Each item costs what it adds (a layout placed every item again at each one added: the
            // last pack within the bound took thirteen times the first), and beyond the bound nothing.
            EXPECT_LT(cpu.at(firstItems + within - 1), 4 * cpu.at(firstItems) + 0.1);
            EXPECT_LT(cpu.at(firstItems + packs - 1), cpu.at(firstItems) / 2 + 0.02);
            auto* list = qobject_cast<TListBoxExHook*>(c->session->findObjectHook(kList));
            ASSERT_TRUE(list && list->list());
            EXPECT_EQ(list->list()->findChildren<QPushButton*>().size(), lfbounds::kMaxFrameListItems);
            EXPECT_FALSE(list->list()->item(QStringLiteral("item%1").arg(lfbounds::kMaxFrameListItems)));
        },
        &cpu);
}

// A list of one entry more than a million in each message that carries a list to a control:
// ZR_SETCOMBOARRAY, ZR_SETRADIOITEMS and ZR_TREEADDTREE. A count the message holds is read
// whatever its size (a fixed million ended the session with a sync error); each control then keeps
// to its own bound - the box its entries, the radio group refuses a list longer than it shows, the
// tree takes whole records up to its bound of nodes - and the session goes on.
TEST(ControlTotals, AListOfAMillionAndOneEntriesIsReadAndEachControlKeepsItsBound) {
    constexpr uint16_t kCombo = 350, kRadio = 351, kTree = 352;
    constexpr int kEntries = 1000001;
    Steps steps;
    std::vector<std::string> texts;
    texts.reserve(size_t(kEntries));
    for (int i = 0; i < kEntries; ++i) texts.push_back("Op\xE7\xE3o " + std::to_string(i));
    steps.add({{kCombo, wire::ZR_SETCOMBOARRAY, {f::StringList(texts)}}}, "combo entries");
    steps.add({{kRadio, wire::ZR_SETRADIOITEMS, {f::StringList(std::move(texts))}}}, "radio options");
    // Records of six texts under one parent; the five texts after the last whole record make none.
    std::vector<std::string> nodes;
    nodes.reserve(size_t(kEntries));
    nodes.insert(nodes.end(), {"0000000", "P", "S", "Pai", "", ""});
    for (int i = 0; nodes.size() + 6 <= size_t(kEntries); ++i)
        nodes.insert(nodes.end(), {"P", "P_" + std::to_string(i), "N", "Filho " + std::to_string(i), "", ""});
    const int records = int(nodes.size() / 6);
    while (nodes.size() < size_t(kEntries)) nodes.push_back("resto");
    steps.add({{kTree, wire::ZR_TREEADDTREE, {f::StringList(std::move(nodes))}}}, "tree nodes");
    run("lists of a million and one",
        {control(wire::ZR_CREATECOMBOBOX, kCombo, kForm, kForm, QRect(10, 10, 200, 22)),
         control(wire::ZR_CREATERADIOBUTTON, kRadio, kForm, kForm, QRect(10, 40, 200, 100)),
         control(wire::ZR_CREATETREE, kTree, kForm, kForm, QRect(220, 10, 300, 300))},
        true, std::move(steps), [&](HostileClient& c, const std::vector<double>&) {
            auto* box = qobject_cast<TComboBoxHook*>(c->session->findObjectHook(kCombo));
            ASSERT_TRUE(box && box->comboBox());
            EXPECT_EQ(box->comboBox()->count(), lfbounds::kMaxComboEntries);
            auto* radio = qobject_cast<TRadioButtonHook*>(c->session->findObjectHook(kRadio));
            ASSERT_TRUE(radio && radio->menu());
            EXPECT_EQ(radio->menu()->count(), 0);
            auto* tree = qobject_cast<TTreeHook*>(c->session->findObjectHook(kTree));
            ASSERT_TRUE(tree && tree->tree());
            EXPECT_EQ(tree->tree()->treeState().nodeCount, std::min(records, lfbounds::kMaxTreeNodes));
        });
}

}  // namespace control_totals
