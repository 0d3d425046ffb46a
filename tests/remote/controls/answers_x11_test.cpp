// Answers while the server speaks on its own, on a real X server: a private Xvfb of 1280 x 1024
// with jwm, the client on the xcb platform, real clicks (xdotool) on the demonstration (the tree of
// the band's middle column, the folder of the form), whose server's own timer sends the meter's
// waited ZR_SETMETERPOSITION every 100 ms (the next one once the last has its answer) and which
// answers every request at once, in the order it reads them. The timer's request waits in the
// socket until the client's next exchange, so it arrives inside the exchange of what the user does.
// Each path twenty times: the first click on the expander of a node that is not the current one
// (its children show), a move of the selection to the node the server refuses ("Arquivo morto":
// the selection stays), a click in the tree's empty area and then on a folder tab (the page
// changes). No error box; the session goes on. And a click on a folder tab that the window holds
// back because the click before it (a focus move) is waiting for its answer: replayed whole
// once the wait is over, it changes the page - with the server's timer and without it. And quick
// changes of the tree's node and of the folder's page (two or three clicks, two keys) while the
// server thinks over its consent to the first (below). And clicks and keys on a tree and on a list
// box that the server fills in the exchange of every move, met by the person's input while they
// still hold the layout of their adds (below).
#include "formsession.h"

#include "remote/controls/meter.h"
#include "remote/controls/registration.h"
#include "remote/controls/treehook.h"
#include "remote/entry/registration.h"
#include "remote/entry/tlistbox.h"
#include "remote/windows/dialoghook.h"
#include "remote/windows/folder.h"
#include "remote/windows/tdialog.h"
#include "tests/server/demo.h"
#include "tests/support/desktop.h"
#include "tests/support/unavailable.h"

#include <QApplication>
#include <QPointer>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The xcb platform's D-Bus connection keeps a buffer the library never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

using namespace formsession;

constexpr int kRounds = 20;

QString idOf(QTreeWidgetItem* item) {
    auto* n = item && item->type() == TTreeNode::Type ? static_cast<TTreeNode*>(item) : nullptr;
    return n ? n->id() : QString();
}

bool openWithChildren(TTreeNode* node) {
    return node->isExpanded() && node->childCount() == 2 && idOf(node->child(0)) != "_NIL_NIL_";
}

// The demonstration on the desktop, its form shown and holding nothing back.
struct DemoOnDesktop {
    Desktop desktop{DesktopOptions{.clicksApart = true}};
    ts::Server server;
    std::unique_ptr<SessionClient> client;
    QPointer<TWindowHook> form;
    QPointer<TTree> tree;
    QPointer<TFolder> folder;
    // What the user's actions sent, as the widgets told their hooks.
    int validations = 0, pageRequests = 0;

    static ts::Script script(const ts::demo::Options& options) {
        ts::Script s;
        // The demonstration waits for the user: a loaded machine may leave the client quiet for
        // seconds between the window manager's events (and start it slowly).
        s.timeout(60s).expectHello({}, true).reply(ts::BrokerReply::accept());
        ts::demo::addDemo(s, options);
        return s;
    }
    // The server's timer speaks every `meterEveryMs` (0: never).
    explicit DemoOnDesktop(int meterEveryMs = 100) : DemoOnDesktop(ts::demo::Options{.meterEveryMs = meterEveryMs}) {}
    explicit DemoOnDesktop(const ts::demo::Options& options) : server(script(options), {.acceptWithin = 60s}) {}

    bool start() {
        if (!desktop.failure.empty()) return false;
        server.start();
        client = std::make_unique<SessionClient>(server.port());
        registerEntryHooks();
        registerControlHooks();
        const auto treeHook = [&] { return hookOf<TTreeHook>(*client, ts::demo::kDemoTree); };
        const auto folderHook = [&] { return hookOf<TFolderHook>(*client, ts::demo::kPages); };
        if (!pumpUntil(
                [&] {
                    if (client->ended()) return true;
                    auto* dialog = hookOf<TModalDialogHook>(*client, ts::demo::kFormId);
                    return dialog && dialog->dialog() && dialog->dialog()->isVisible() && treeHook() && treeHook()->tree() &&
                           treeHook()->tree()->topLevelItemCount() == 3 && folderHook() && folderHook()->folder() &&
                           folderHook()->folder()->isVisible();
                },
                60s) ||
            client->ended())
            return false;
        form = hookOf<TWindowHook>(*client, ts::demo::kFormId);
        tree = treeHook()->tree();
        folder = folderHook()->folder();
        QObject::connect(tree, &TCustomTree::validNode, tree, [this] { ++validations; });
        QObject::connect(folder, &TFolder::changeFolder, folder, [this] { ++pageRequests; });
        return desktop.activate(tree) && settled();
    }
    bool alive() const { return form && !client->ended() && client->boxes.boxes.empty(); }
    // The state wanted, with the session going on and no error box (bounded).
    bool until(const std::function<bool()>& wanted, std::chrono::milliseconds limit = 20s) {
        return pumpUntil([&] { return !alive() || wanted(); }, limit) && alive();
    }
    // Nothing held back (bounded).
    bool settled() {
        return pumpUntil([&] { return !alive() || form->blockCount() == 0; }, 30s) && alive();
    }
    // The server's timer has spoken since the client's last exchange (its request now waits in the
    // client's socket), so that what the user does next meets it. False when the session is gone.
    bool letTheTimerSpeak() {
        pumpFor(250ms);
        return alive();
    }
    std::string why() const {
        std::string out = client->ended() ? "the session ended; " : "";
        for (const auto& b : client->boxes.boxes) out += "box: " + b.text.toStdString() + "; ";
        // the session, its form and its tree go with the session's end
        if (!alive()) return out;
        const auto name = [](const QObject* o) { return o ? std::string(o->metaObject()->className()) : std::string("none"); };
        return out + "blocked " + std::to_string(form->blockCount()) + "; active " + name(QApplication::activeWindow()) +
               " focus " + name(QApplication::focusWidget()) + " current " + idOf(tree->currentItem()).toStdString();
    }
    // The middle of a top-level node's expander and of its caption, in the tree's viewport.
    QPoint expander(QTreeWidgetItem* item) const {
        const QRect r = tree->visualItemRect(item);
        return QPoint(r.x() - tree->indentation() / 2, r.center().y());
    }
    QPoint caption(QTreeWidgetItem* item) const {
        const QRect r = tree->visualItemRect(item);
        return QPoint(r.x() + 12, r.center().y());
    }
    // Ends the form and the session through the server; the server's log afterwards.
    std::vector<std::string> end() {
        std::vector<std::string> log;
        if (!alive()) return log;
        EXPECT_TRUE(settled()) << why();
        auto* dialog = hookOf<TModalDialogHook>(*client, ts::demo::kFormId);
        if (dialog && dialog->dialog()) dialog->dialog()->close();
        EXPECT_TRUE(pumpUntil([&] { return client->ended(); }, 30s));
        EXPECT_TRUE(client->boxes.boxes.empty()) << why();
        ts::Result r = server.wait(20s);
        EXPECT_TRUE(r.ok) << r.text();
        return r.log;
    }
};

// How many lines of the server's log hold the text.
int linesWith(const std::vector<std::string>& log, const std::string& text) {
    int n = 0;
    for (const std::string& line : log) n += line.find(text) != std::string::npos;
    return n;
}

// The lines of the server's log that hold the text, from the text on.
std::vector<std::string> linesFrom(const std::vector<std::string>& log, const std::string& text) {
    std::vector<std::string> out;
    for (const std::string& line : log)
        if (const size_t at = line.find(text); at != std::string::npos) out.push_back(line.substr(at));
    return out;
}

// The meter's answers the server read: its timer spoke throughout.
int meterAnswers(const std::vector<std::string>& log) {
    return linesWith(log, "received O " + std::to_string(ts::demo::kMeter) + " code 0xC16E");
}

}  // namespace

// The first click on the expander of a node that is not the current one: the node becomes current
// (approved) and opens with its children.
TEST(AnswersOnTheDesktop, TheFirstClickOnTheExpanderOfANodeNotCurrent) {
    DemoOnDesktop d;
    if (!d.desktop.failure.empty()) LF_UNAVAILABLE(d.desktop.failure);
    ASSERT_TRUE(d.start()) << d.why() << d.server.wait(1s).text();
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        TTreeNode* node = d.tree->findNode(round % 2 == 0 ? "PRO" : "CLI");
        ASSERT_NE(idOf(d.tree->currentItem()), node->id());
        if (node->isExpanded()) {  // opened two rounds ago: closed first, with a click as well
            d.desktop.click(d.tree->viewport(), d.expander(node));
            ASSERT_TRUE(d.until([&] { return !node->isExpanded(); }) && d.settled()) << d.why();
        }
        ASSERT_TRUE(d.letTheTimerSpeak()) << d.why();
        const int validations = d.validations;
        d.desktop.click(d.tree->viewport(), d.expander(node));
        ASSERT_TRUE(d.until([&] { return openWithChildren(node) && idOf(d.tree->currentItem()) == node->id(); })) << d.why();
        ASSERT_TRUE(d.settled()) << d.why();
        EXPECT_EQ(d.validations, validations + 1);
    }
    const std::vector<std::string> log = d.end();
    EXPECT_EQ(linesWith(log, " approved"), kRounds);
    EXPECT_GE(meterAnswers(log), kRounds);
}

// A move of the selection to the node the server refuses: the selection goes back, every time.
TEST(AnswersOnTheDesktop, AMoveToTheNodeTheServerRefuses) {
    DemoOnDesktop d;
    if (!d.desktop.failure.empty()) LF_UNAVAILABLE(d.desktop.failure);
    ASSERT_TRUE(d.start()) << d.why() << d.server.wait(1s).text();
    const QString current = idOf(d.tree->currentItem());
    TTreeNode* refused = d.tree->findNode("ARQ");
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(d.letTheTimerSpeak()) << d.why();
        d.desktop.click(d.tree->viewport(), d.caption(refused));
        ASSERT_TRUE(d.until([&] {
            return d.validations > round && !(d.tree->treeState().flags & TTreeState::Validating) &&
                   idOf(d.tree->currentItem()) == current && d.form->blockCount() == 0;
        })) << d.why();
    }
    const std::vector<std::string> log = d.end();
    EXPECT_EQ(linesWith(log, "demo: tree move to ARQ refused"), kRounds);
    EXPECT_GE(meterAnswers(log), kRounds);
}

// A click in the tree's empty area, then on a folder tab: the page changes, every time.
TEST(AnswersOnTheDesktop, AClickInTheTreesEmptyAreaThenOnAFolderTab) {
    DemoOnDesktop d;
    if (!d.desktop.failure.empty()) LF_UNAVAILABLE(d.desktop.failure);
    ASSERT_TRUE(d.start()) << d.why() << d.server.wait(1s).text();
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const int tab = round % 2 == 0 ? 1 : 0;
        QWidget* viewport = d.tree->viewport();
        d.desktop.click(viewport, QPoint(viewport->width() / 2, viewport->height() - 12));
        pumpFor(100ms);
        ASSERT_TRUE(d.settled()) << d.why();
        ASSERT_TRUE(d.letTheTimerSpeak()) << d.why();
        const int requests = d.pageRequests;
        d.desktop.click(d.folder->tabBar(), d.folder->tabBar()->tabRect(tab).center());
        ASSERT_TRUE(d.until([&] { return d.folder->currentTab() == tab && d.form->blockCount() == 0; }))
            << d.why() << " tab " << (d.alive() ? d.folder->currentTab() : -1);
        EXPECT_EQ(d.pageRequests, requests + 1);
    }
    const std::vector<std::string> log = d.end();
    EXPECT_EQ(linesWith(log, "demo: page change"), kRounds);
    EXPECT_GE(meterAnswers(log), kRounds);
}

namespace {

// The presses and releases a widget gets: P and R from the X server, p and r replayed by the
// window's input hold.
struct MouseTrail : QObject {
    std::string kinds;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress) kinds += e->spontaneous() ? 'P' : 'p';
        if (e->type() == QEvent::MouseButtonRelease) kinds += e->spontaneous() ? 'R' : 'r';
        return false;
    }
};

// A click that moves the focus (to the name field, to the tree: the window reports the move and
// waits for the answer) and, straight after it, a click on a folder tab: the two reach the client
// together, so the tab's click comes while the window waits and is held back. Once the wait is
// over it is replayed - its press and then its release - and asks for the page, which changes.
// `answerDelayMs`: a server at a distance, whose answers to the messages that wait come that late.
void heldTabClicks(int meterEveryMs, int answerDelayMs = 0) {
    DemoOnDesktop d(ts::demo::Options{.meterEveryMs = meterEveryMs, .answerDelayMs = answerDelayMs});
    if (!d.desktop.failure.empty()) LF_UNAVAILABLE(d.desktop.failure);
    ASSERT_TRUE(d.start()) << d.why() << d.server.wait(1s).text();
    MouseTrail trail;
    d.folder->tabBar()->installEventFilter(&trail);
    QWidget* field = hookOf<TObjectHook>(*d.client, ts::demo::kNameField)->widget();
    int held = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const int tab = round % 2 == 0 ? 1 : 0;
        QWidget* viewport = d.tree->viewport();
        trail.kinds.clear();
        const int requests = d.pageRequests;
        if (round % 2 == 0) d.desktop.click(field, QPoint(6, field->height() / 2));
        else d.desktop.click(viewport, QPoint(viewport->width() / 2, viewport->height() - 12));
        d.desktop.click(d.folder->tabBar(), d.folder->tabBar()->tabRect(tab).center());
        ASSERT_TRUE(d.until([&] { return d.folder->currentTab() == tab && d.form->blockCount() == 0; }))
            << d.why() << " tab " << (d.alive() ? d.folder->currentTab() : -1) << " trail " << trail.kinds;
        ASSERT_TRUE(d.settled()) << d.why();
        EXPECT_EQ(d.pageRequests, requests + 1);
        // one press, then its release (a release first would leave the tab bar's button down)
        EXPECT_TRUE(trail.kinds == "PR" || trail.kinds == "pr" || trail.kinds == "pR") << trail.kinds;
        held += trail.kinds.front() == 'p';
    }
    // the tab clicks came while the focus move waited (not the first: the form reports no focus
    // move before a control has lost the focus once; and a fast answer may come first)
    EXPECT_GE(held, kRounds / 2);
    const std::vector<std::string> log = d.end();
    EXPECT_EQ(linesWith(log, "demo: page change"), kRounds);
}

}  // namespace

TEST(AnswersOnTheDesktop, AHeldClickOnAFolderTabChangesThePage) { heldTabClicks(0); }

TEST(AnswersOnTheDesktop, AHeldClickOnAFolderTabChangesThePageWhileTheServersTimerSpeaks) { heldTabClicks(100); }

TEST(AnswersOnTheDesktop, AHeldClickOnAFolderTabChangesThePageWithTheServerAtADistance) { heldTabClicks(0, 150); }

// Quick changes that wait for the server's consent, the later ones made while the server still
// thinks over the first: the server holds its verdict on every such request back for a while and
// lets its meter speak meanwhile, inside the request's exchange (the meter's request replays a
// click the window held back, one click each time, so a later click reaches the control before
// the first verdict). The user's last change wins: once the first verdict is in, it is put to the
// server in its turn (a change in between that reached the control meanwhile is never asked for),
// a refused one goes off the screen, and the control ends where the server's last verdict left
// it. Keys are held back as well; a key replayed inside the exchange is held again (the order
// typed is kept), so the second key reaches the tree once the first verdict is in, and moves on
// from where that verdict left the tree.
namespace {

constexpr int kConsentRounds = 12;
const ts::demo::Options kThinkingServer{.consentDelayMs = 300, .refusedPage = 3};
// Its meter speaks twice while it thinks: two clicks held back reach the control before the verdict.
const ts::demo::Options kThinkingLongerServer{.consentDelayMs = 300, .consentMeters = 2, .refusedPage = 3};

// A gesture of a round: a key pressed (its X name), or a click on a node of the tree or on a tab
// of the folder.
struct Gesture {
    const char* key = nullptr;
    QString node;
    int tab = -1;
};
Gesture press(const char* key) { return {.key = key}; }
Gesture clickOn(const QString& node) { return {.node = node}; }
Gesture clickOnTab(int tab) { return {.tab = tab}; }

// A row: the server, and the gestures of a round from what was current before it (`refused`: the
// last one goes where the server refuses, every other round); the tree's rows may start every
// round with a click on a node (which gives the tree the focus).
struct Row {
    const char* name;
    ts::demo::Options server;
    std::function<std::vector<Gesture>(const QString& before, int tabBefore, bool refused)> gestures;
    QString start{};
};
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }
std::string rowName(const testing::TestParamInfo<Row>& info) { return info.param.name; }

// The key presses the tree gets: K from the X server, k replayed by the window's input hold.
struct KeyTrail : QObject {
    std::string kinds;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) kinds += e->spontaneous() ? 'K' : 'k';
        return false;
    }
};

// What the server is asked and where the control ends, for moves to `targets` from `before`: what
// the same gestures ask made slowly against a server that answers at once. A gesture made while a
// move waits for its verdict is held and reaches the control once the verdict is in, so every move
// is asked in turn from where the last verdict left the control (a move to where it stands asks
// nothing).
template <typename T>
struct Verdicts {
    std::vector<std::pair<T, bool>> asked;  // the target and the verdict, in order
    T after;
    Verdicts(const T& before, const std::vector<T>& targets, const std::function<bool(const T&)>& ok) {
        after = before;
        for (const T& target : targets) {
            if (target == after) continue;
            asked.emplace_back(target, ok(target));
            if (ok(target)) after = target;
        }
    }
};

// Three clicks: the middle one on the node (tab) the last one does not go to.
std::vector<Gesture> threeClicksOnNodes(const QString& before, int, bool refused) {
    const QString first = before == "PRO" ? "CLI" : "PRO";
    return {clickOn(first), clickOn(refused ? before : "ARQ"), clickOn(refused ? "ARQ" : before)};
}
std::vector<Gesture> threeClicksOnTabs(const QString&, int before, bool refused) {
    const int first = before == 1 ? 0 : 1;
    return {clickOnTab(first), clickOnTab(3), clickOnTab(refused ? kThinkingServer.refusedPage - 1 : before)};
}

const Row kTreeRows[] = {
    // a click on one node and at once on another, the second one alternately "Arquivo morto"
    // (refused) and the node that was current before the first (approved)
    {"TwoClicks", kThinkingServer,
     [](const QString& before, int, bool refused) {
         const QString first = before == "PRO" ? "CLI" : "PRO";
         return std::vector<Gesture>{clickOn(first), clickOn(refused ? "ARQ" : before)};
     }},
    {"ThreeClicks", kThinkingLongerServer, threeClicksOnNodes},
    // from "Clientes", Down twice (on to "Arquivo morto": refused) or Down and Up (back: approved)
    {"TwoKeys", kThinkingServer,
     [](const QString&, int, bool refused) {
         return std::vector<Gesture>{press("Down"), press(refused ? "Down" : "Up")};
     },
     "CLI"},
};

const Row kFolderRows[] = {
    // a click on one tab and at once on another, the second one alternately "Agenda" (refused)
    // and the tab that was current before the first (approved)
    {"TwoClicks", kThinkingServer,
     [](const QString&, int before, bool refused) {
         const int first = before == 1 ? 0 : 1;
         return std::vector<Gesture>{clickOnTab(first), clickOnTab(refused ? kThinkingServer.refusedPage - 1 : before)};
     }},
    // three clicks, the middle one on "Painéis"
    {"ThreeClicks", kThinkingLongerServer, threeClicksOnTabs},
};

class QuickMovesOfTheTreesSelection : public testing::TestWithParam<Row> {};
class QuickChangesOfTheFoldersPage : public testing::TestWithParam<Row> {};

}  // namespace

// The tree: after the round's gestures, a click on the name field, which takes the focus from the
// tree: the tree reports the node the server approved.
TEST_P(QuickMovesOfTheTreesSelection, EndWhereTheServersLastVerdictLeftTheTree) {
    const Row& row = GetParam();
    DemoOnDesktop d(row.server);
    if (!d.desktop.failure.empty()) LF_UNAVAILABLE(d.desktop.failure);
    ASSERT_TRUE(d.start()) << d.why() << d.server.wait(1s).text();
    QWidget* field = hookOf<TObjectHook>(*d.client, ts::demo::kNameField)->widget();
    KeyTrail keys;
    d.tree->installEventFilter(&keys);
    // a click made while the first move waited reached the tree before its verdict (it must be held)
    QString last;
    bool clicks = false;
    int firstOut = -1, hits = 0;
    QObject watch;  // goes first, before the variables it reads and before the tree
    QObject::connect(d.tree, &QTreeWidget::itemSelectionChanged, &watch, [&] {
        if (clicks && idOf(d.tree->currentItem()) == last && d.validations == firstOut && d.form->blockCount() > 0)
            ++hits;
    });
    const auto ok = [](const QString& node) { return node != "ARQ"; };
    std::vector<std::string> expected;
    QString approved;  // the server's last approval, in the form's title
    const auto ask = [&](const QString& from, const QString& to) {
        const std::string t = to.toStdString();
        expected.push_back("demo: tree move to " + t + (ok(to) ? " approved" : " refused") + " (from " +
                           from.toStdString() + ")");
        if (ok(to)) {
            expected.push_back("demo: tree changed to " + t);
            approved = to;
        }
    };
    for (int round = 0; round < kConsentRounds; ++round) {
        SCOPED_TRACE(round);
        if (!row.start.isEmpty()) {
            const QString was = d.tree->currentNodeId();
            d.desktop.click(d.tree->viewport(), d.caption(d.tree->findNode(row.start)));
            ASSERT_TRUE(d.until([&] {
                return d.tree->hasFocus() && !(d.tree->treeState().flags & TTreeState::Validating) &&
                       d.form->blockCount() == 0 && d.tree->currentNodeId() == row.start;
            })) << d.why();
            ASSERT_TRUE(d.settled()) << d.why();
            if (was != row.start) ask(was, row.start);
        }
        const QString before = d.tree->currentNodeId();
        const bool refused = round % 2 == 0;
        const std::vector<Gesture> gestures = row.gestures(before, -1, refused);
        // where each gesture takes the selection
        std::vector<QString> targets;
        for (const Gesture& g : gestures) {
            if (!g.key) {
                targets.push_back(g.node);
                continue;
            }
            QTreeWidgetItem* from = d.tree->findNode(targets.empty() ? before : targets.back());
            const bool down = std::string(g.key) == "Down";
            targets.push_back(idOf(down ? d.tree->itemBelow(from) : d.tree->itemAbove(from)));
        }
        const Verdicts<QString> verdicts(before, targets, ok);
        const QString after = verdicts.after;
        last = targets.back();
        clicks = !gestures.back().key;
        const int validations = d.validations;
        firstOut = validations + 1;
        keys.kinds.clear();
        for (const Gesture& g : gestures) {
            if (g.key) d.desktop.key(g.key);
            else d.desktop.click(d.tree->viewport(), d.caption(d.tree->findNode(g.node)));
        }
        QString from = before;
        for (const auto& [to, verdict] : verdicts.asked) {
            ask(from, to);
            if (verdict) from = to;
        }
        const QString title = QString::fromUtf8("\u00C1rvore: ") + approved;
        const auto state = [&] {
            if (!d.alive()) return std::string();
            return " asked " + std::to_string(d.validations - validations) + " approved " +
                   d.tree->currentNodeId().toStdString() + " title " + d.form->widget()->windowTitle().toStdString() +
                   " keys " + keys.kinds;
        };
        // the moves asked about, the answers in
        ASSERT_TRUE(d.until([&] {
            return d.validations == validations + int(verdicts.asked.size()) &&
                   !(d.tree->treeState().flags & TTreeState::Validating) && d.form->blockCount() == 0 &&
                   idOf(d.tree->currentItem()) == after && d.tree->currentNodeId() == after &&
                   d.form->widget()->windowTitle().endsWith(title);
        })) << d.why() << state();
        // the second key was held back while the first move waited
        if (!clicks) EXPECT_EQ(keys.kinds, "Kk");
        d.desktop.click(field, QPoint(6, field->height() / 2));
        ASSERT_TRUE(d.until([&] { return field->hasFocus() && d.form->blockCount() == 0; })) << d.why();
        ASSERT_TRUE(d.settled()) << d.why();
        expected.push_back("demo: tree current " + after.toStdString());
    }
    EXPECT_EQ(hits, 0);
    QObject::disconnect(d.tree, nullptr, &watch, nullptr);  // the tree's end clears its selection
    d.tree->removeEventFilter(&keys);
    const std::vector<std::string> log = d.end();
    EXPECT_EQ(linesFrom(log, "demo: tree "), expected);
}

INSTANTIATE_TEST_SUITE_P(AnswersOnTheDesktop, QuickMovesOfTheTreesSelection, testing::ValuesIn(kTreeRows), rowName);

// The folder: the page shown, the tab bar's tab and the folder's own idea of its page end on what
// the server approved last. (Its tab bar takes no focus: no key moves it.)
TEST_P(QuickChangesOfTheFoldersPage, EndWhereTheServersLastVerdictLeftTheFolder) {
    const Row& row = GetParam();
    DemoOnDesktop d(row.server);
    if (!d.desktop.failure.empty()) LF_UNAVAILABLE(d.desktop.failure);
    ASSERT_TRUE(d.start()) << d.why() << d.server.wait(1s).text();
    QTabBar* bar = d.folder->tabBar();
    ASSERT_GE(bar->count(), 4);
    int last = -1, firstOut = -1, hits = 0;
    QObject watch;  // goes first, before the variables it reads and before the folder
    QObject::connect(bar, &QTabBar::currentChanged, &watch, [&](int tab) {
        if (tab == last && d.pageRequests == firstOut && d.form->blockCount() > 0) ++hits;
    });
    const auto ok = [&](const int& tab) { return tab + 1 != row.server.refusedPage; };
    std::vector<std::string> expected;
    for (int round = 0; round < kConsentRounds; ++round) {
        SCOPED_TRACE(round);
        const int before = d.folder->currentTab();
        const bool refused = round % 2 == 0;
        const std::vector<Gesture> gestures = row.gestures(QString(), before, refused);
        std::vector<int> targets;
        for (const Gesture& g : gestures) targets.push_back(g.tab);
        const Verdicts<int> verdicts(before, targets, ok);
        const int after = verdicts.after;
        last = targets.back();
        const int requests = d.pageRequests;
        firstOut = requests + 1;
        for (const Gesture& g : gestures) d.desktop.click(bar, bar->tabRect(g.tab).center());
        const auto state = [&] {
            if (!d.alive()) return std::string();
            return " asked " + std::to_string(d.pageRequests - requests) + " page " +
                   std::to_string(d.folder->currentTab()) + " tab " + std::to_string(bar->currentIndex()) +
                   " stack " + std::to_string(d.folder->pageStack()->currentIndex());
        };
        // the changes asked for, the answers in
        ASSERT_TRUE(d.until([&] {
            return d.pageRequests == requests + int(verdicts.asked.size()) && d.form->blockCount() == 0 &&
                   d.folder->currentTab() == after && bar->currentIndex() == after &&
                   d.folder->pageStack()->currentIndex() == bar->tabData(after).toInt();
        })) << d.why() << state();
        ASSERT_TRUE(d.settled()) << d.why();
        // nothing further comes: the state holds
        pumpFor(200ms);
        ASSERT_TRUE(d.alive()) << d.why();
        EXPECT_EQ(d.folder->currentTab(), after) << state();
        EXPECT_EQ(bar->currentIndex(), after) << state();
        for (const auto& [tab, granted] : verdicts.asked) {
            expected.push_back("demo: page " + std::to_string(tab + 1) + (granted ? " granted" : " refused"));
            if (granted) expected.push_back("demo: page change");
        }
    }
    EXPECT_EQ(hits, 0);
    QObject::disconnect(bar, nullptr, &watch, nullptr);
    const std::vector<std::string> log = d.end();
    EXPECT_EQ(linesFrom(log, "demo: page "), expected);
}

INSTANTIATE_TEST_SUITE_P(AnswersOnTheDesktop, QuickChangesOfTheFoldersPage, testing::ValuesIn(kFolderRows), rowName);

namespace {

// A tree the server fills in the exchange of every move of its selection: before its consent it
// sends packs of top-level nodes ("N<k>" at row k), a little apart, so that the tree holds the
// layout of its adds (laid out, fitted and painted once the adds pause, or at what reads them).
// The person's input meanwhile is held back by the waiting form and replayed once the consent has
// come: it meets the tree right after its last pack, while it still holds its adds.
constexpr uint16_t kFilledTree = 281;
constexpr int kFirstNodes = 3, kPacksPerMove = 8;

ts::Message topLevelNode(int k) {
    const std::string id = "N" + std::to_string(k);
    return {kFilledTree, wire::ZR_TREEADDTREE,
            {ts::f::StringList({"0000000", id, "N", "N\xF3 " + std::to_string(k), "", ""})}};
}

// Whether the view held the server's adds when the person's press or key reached it (seen before
// the view's own handling).
struct HeldAtInput : QObject {
    std::function<bool()> holding;
    int presses = 0, keys = 0, heldPresses = 0, heldKeys = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress) {
            ++presses;
            heldPresses += holding();
        } else if (e->type() == QEvent::KeyPress) {
            ++keys;
            heldKeys += holding();
        }
        return false;
    }
};

}  // namespace

// Clicks on rows and keys, one after another, on a tree the server fills at every move: each click
// and key is held back while the server fills and decides, and replayed right after the server's
// last pack, on a tree whose newest rows are not laid out yet. What reaches the server is the row
// clicked, then the row above it (the key), every time; once the fill pauses the tree is laid out
// and fitted as a fresh layout and fit would leave it.
TEST(AnswersOnTheDesktop, AClickAndAKeyOnATreeTheServerIsFillingMeetTheRowsAsLaidOut) {
    Desktop desktop{DesktopOptions{.clicksApart = true}};
    if (!desktop.failure.empty()) LF_UNAVAILABLE(desktop.failure);
    registerControlHooks();
    registerEntryHooks();
    std::vector<std::string> texts;
    for (int k = 0; k < kFirstNodes; ++k)
        for (const std::string& t : {std::string("0000000"), "N" + std::to_string(k), std::string("N"),
                                     "N\xF3 " + std::to_string(k), std::string(), std::string()})
            texts.push_back(t);
    std::vector<ts::Message> theForm = form({placed(wire::ZR_CREATETREE, kFilledTree, kForm, kForm, QRect(10, 10, 300, 460),
                                                    {{kFilledTree, wire::ZR_TREEADDTREE, {ts::f::StringList(texts)}}})});
    theForm.insert(theForm.begin() + 3, {kForm, wire::ZR_SETBOUNDS,
                                         {ts::f::Boolean(false), ts::f::Coords(40), ts::f::Coords(40),
                                          ts::f::Coords(360), ts::f::Coords(520)}});
    std::atomic<int> nodes{kFirstNodes};
    Responder responder;
    ts::Server server(responder.script(theForm, [&](ts::Session& s, const ts::Message& m, bool& done) {
        if (m.objectId == kFilledTree && m.code == wire::ZR_VALID) {
            for (int i = 0; i < kPacksPerMove; ++i) {
                std::this_thread::sleep_for(30ms);  // within the pause that settles a run of adds
                s.sendPack({topLevelNode(nodes)});
                ++nodes;
            }
            s.sendPack({{kFilledTree, wire::ZR_RETURN, {ts::f::Boolean(true)}}});
            return true;
        }
        return answer(s, m, done);
    }));
    server.start();
    SessionClient client(server.port());
    QPointer<TTree> tree;
    TWindowHook* hook = activeForm(client, [&] {
        auto* h = hookOf<TTreeHook>(client, kFilledTree);
        if (h && h->tree()) tree = h->tree();
        return tree && tree->topLevelItemCount() == kFirstNodes;
    });
    ASSERT_NE(hook, nullptr) << server.wait(1s).text();
    QPointer<QWidget> window = hook->widget();
    ASSERT_TRUE(desktop.activate(tree));
    // One row's height, read before any hold: row k lies k rows from the top (no header, no
    // scrolling: the tree is not scrolled by adds).
    const int rowHeight = tree->visualItemRect(tree->topLevelItem(0)).height();
    ASSERT_GT(rowHeight, 0);
    const int rowsShown = tree->viewport()->height() / rowHeight - 1;
    HeldAtInput probe;
    probe.holding = [&] { return tree && tree->holdingAdds(); };
    // installed after the tree's own filters: it sees the input first
    tree->viewport()->installEventFilter(&probe);
    tree->installEventFilter(&probe);
    // A move of the current node the tree makes while it still holds adds or paints nothing: the
    // input reached the tree's handling before it settled.
    int moves = 0, heldMoves = 0;
    // heard until the checks (the tree may outlive the counts, and its end moves its current row)
    auto movesSeen = std::make_unique<QObject>();
    QObject::connect(tree, &QTreeWidget::currentItemChanged, movesSeen.get(), [&] {
        ++moves;
        heldMoves += tree->holdingAdds() || !tree->updatesEnabled();
    });
    const Transcript& t = responder.transcript;
    auto validMoves = [&] {
        std::vector<std::string> to;
        const std::vector<ts::Message> all = t.messages();
        for (int i = 0; i < int(all.size()); ++i)
            if (all[i].code == wire::ZR_VALID && all[i].objectId == kFilledTree)
                to.push_back(t.fields(i, "String String").at(1).bytes);
        return to;
    };
    // Rows 1, 7, 13 and 19, each clicked once the moves before have had their fills (each move
    // adds kPacksPerMove rows), then Up; all given at once, one after another.
    const std::vector<int> clicked{1, 7, 13, 19};
    ASSERT_LT(clicked.back(), rowsShown);
    std::vector<std::string> wanted;
    for (int row : clicked) {
        desktop.click(tree->viewport(), QPoint(40, row * rowHeight + rowHeight / 2));
        desktop.key("Up");
        wanted.push_back("N" + std::to_string(row));
        wanted.push_back("N" + std::to_string(row - 1));
    }
    ASSERT_TRUE(pumpUntil([&] { return client.ended() || validMoves().size() >= wanted.size(); }, 60s))
        << validMoves().size() << " moves; presses " << probe.presses << ", keys " << probe.keys;
    // The last fill is carried out and settles: nothing waits.
    ASSERT_TRUE(pumpUntil(
        [&] {
            return client.ended() || !tree ||
                   (tree->topLevelItemCount() == nodes && !tree->holdingAdds() && hook->blockCount() == 0);
        },
        30s));
    ASSERT_TRUE(tree && !client.ended());
    EXPECT_EQ(validMoves(), wanted);
    EXPECT_EQ(tree->currentNodeId(), QString::fromStdString(wanted.back()));
    EXPECT_EQ(tree->topLevelItemCount(), kFirstNodes + int(wanted.size()) * kPacksPerMove);
    std::printf("presses %d (%d on a tree holding its adds), keys %d (%d)\n", probe.presses, probe.heldPresses,
                probe.keys, probe.heldKeys);
    // The input met the tree while it held its adds (else this tested nothing of the hold),
    EXPECT_GT(probe.heldPresses, 0) << "of " << probe.presses;
    EXPECT_GT(probe.heldKeys, 0) << "of " << probe.keys;
    // and the tree settled them before it handled the input
    EXPECT_GT(moves, 0);
    EXPECT_EQ(heldMoves, 0) << "of " << moves;
    movesSeen.reset();
    // What the settling left is what a fresh layout and fit leave.
    const int range = tree->verticalScrollBar()->maximum(), width = tree->columnWidth(0);
    EXPECT_GT(range, 0);
    tree->doItemsLayout();
    tree->resizeColumnToContents(0);
    EXPECT_EQ(tree->verticalScrollBar()->maximum(), range);
    EXPECT_EQ(tree->columnWidth(0), width);
    tree->viewport()->removeEventFilter(&probe);
    tree->removeEventFilter(&probe);
    if (window) window->close();
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }, 30s));
    ts::Result r = server.wait(20s);
    EXPECT_TRUE(r.ok) << r.text();
}

namespace {

// A list box the server fills in the exchange of every row the person selects: before its answer
// it sends packs a little apart, each a row inserted in the middle of the list ("Meio <k>", the
// rows below it move down) and rows appended ("Linha <k>"), so that the list holds the layout of
// its adds. The person's input meanwhile is held back by the waiting form and replayed once the
// answer has come: it meets the list right after its last pack, while it still holds its adds.
constexpr uint16_t kFilledList = 282;
constexpr int kFirstRows = 6, kListPacksPerMove = 6, kAddsPerPack = 3;

// The rows the server adds, pack by pack: the server and the test's own account of the list make
// them with the same steps.
struct ListFill {
    int count = kFirstRows, appended = kFirstRows, inserted = 0;
    // One pack: `insert(text, row)` (1-based) in the middle, then `add(text)` kAddsPerPack times.
    template <class Insert, class Add>
    void pack(Insert insert, Add add) {
        insert("Meio " + std::to_string(++inserted), count / 2 + 1);
        ++count;
        for (int i = 0; i < kAddsPerPack; ++i, ++count) add("Linha " + std::to_string(++appended));
    }
};

// The person's input on the list: a click on the row shown `shown` rows below the top, or a key.
struct ListInput {
    enum Kind { Click, End, Up } kind;
    int shown = 0;
};

// What the list should hold and show after the person's input and the server's fills: its rows,
// the current row and the first row shown (the list scrolls a whole row at a time).
struct ListAccount {
    std::vector<std::string> rows;
    int current = 0, top = 0;
    // Rows wholly shown in the viewport.
    int shownRows = 0;
    ListFill fill;
    ListAccount() {
        for (int k = 1; k <= kFirstRows; ++k) rows.push_back("Linha " + std::to_string(k));
    }
    // The value the input sends (the selected row, 1-based); the server's fill follows.
    int take(const ListInput& in) {
        const int count = int(rows.size());
        switch (in.kind) {
        case ListInput::Click: current = top + in.shown; break;
        case ListInput::End: current = count - 1; break;
        // the rows inserted above the current row moved it down, maybe out of view
        case ListInput::Up: current = std::max(0, current - 1); break;
        }
        // the new current row brought into view: at the top from above, at the bottom from below
        if (current < top) top = current;
        if (current >= top + shownRows) top = current - shownRows + 1;
        const int value = current + 1;
        for (int p = 0; p < kListPacksPerMove; ++p)
            fill.pack(
                [&](const std::string& text, int row) {
                    rows.insert(rows.begin() + (row - 1), text);
                    if (current >= row - 1) ++current;
                },
                [&](const std::string& text) { rows.push_back(text); });
        return value;
    }
};

std::vector<std::string> rowsOf(const QListWidget* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
    return out;
}

// The rows the list sent as its value, in order.
std::vector<int> valuesSent(const Transcript& t, uint16_t id) {
    std::vector<int> out;
    for (const ts::Variant& value : sentValues(t, id)) out.push_back(value.type == 'N' ? int(value.number) : -1);
    return out;
}

// Clicks on rows and keys (End, Up), one after another, on a list box the server fills at every
// row selected, the server answering at once or `answerDelay` after each value: each click and
// key after the first is held back while the server fills and replayed right after its last pack,
// on a list whose newest rows are not laid out yet. What reaches the server is the row under each
// click as the list shows it then, the last row (End, which scrolls it into view) and the row above
// the current one (Up), in order; the input settles the held adds before the list handles it; once
// the fill pauses the rows and the scroll range are those of a fresh layout.
void filledListClicks(std::chrono::milliseconds answerDelay) {
    Desktop desktop{DesktopOptions{.clicksApart = true}};
    if (!desktop.failure.empty()) LF_UNAVAILABLE(desktop.failure);
    registerControlHooks();
    registerEntryHooks();
    std::vector<ts::Message> setup;
    for (int k = 1; k <= kFirstRows; ++k)
        setup.push_back({kFilledList, wire::ZR_LB_ADDSTRING, {ts::f::String("Linha " + std::to_string(k))}});
    // the first row selected by the server (sent nowhere): the list's focus finds a current row
    setup.push_back({kFilledList, wire::ZR_LB_SETCURSEL, {ts::f::Int(1)}});
    std::vector<ts::Message> theForm =
        form({placed(wire::ZR_CREATELISTBOX, kFilledList, kForm, kForm, QRect(10, 10, 200, 300), setup)});
    theForm.insert(theForm.begin() + 3, {kForm, wire::ZR_SETBOUNDS,
                                         {ts::f::Boolean(false), ts::f::Coords(40), ts::f::Coords(40),
                                          ts::f::Coords(260), ts::f::Coords(360)}});
    ListFill served;  // the server's thread only
    std::atomic<int> rowsServed{kFirstRows};
    Responder responder;
    responder.answerDelay = answerDelay;
    ts::Server server(responder.script(theForm, [&](ts::Session& s, const ts::Message& m, bool& done) {
        if (m.objectId == kFilledList && m.code == wire::ZR_UPDATESERVERVALUE) {
            for (int i = 0; i < kListPacksPerMove; ++i) {
                std::this_thread::sleep_for(30ms);  // within the pause that settles a run of adds
                std::vector<ts::Message> pack;
                served.pack(
                    [&](const std::string& text, int row) {
                        pack.push_back({kFilledList, wire::ZR_LB_INSSTRING, {ts::f::String(text), ts::f::Int(row)}});
                    },
                    [&](const std::string& text) {
                        pack.push_back({kFilledList, wire::ZR_LB_ADDSTRING, {ts::f::String(text)}});
                    });
                s.sendPack(pack);
                rowsServed = served.count;
            }
            s.sendPack({{kFilledList, wire::ZR_RETURN, {}}});
            return true;
        }
        return answer(s, m, done);
    }));
    server.start();
    SessionClient client(server.port());
    QPointer<TListBox> list;
    TWindowHook* hook = activeForm(client, [&] {
        auto* h = hookOf<TListBoxHook>(client, kFilledList);
        if (h && h->list()) list = h->list();
        return list && list->count() == kFirstRows;
    });
    ASSERT_NE(hook, nullptr) << server.wait(1s).text();
    QPointer<QWidget> window = hook->widget();
    ASSERT_TRUE(desktop.activate(list));
    // The list scrolls a whole row at a time: the row `shown` rows below the top is the top row's
    // number plus `shown`, and End leaves the last row at the bottom of the rows wholly shown.
    ASSERT_EQ(list->verticalScrollMode(), QAbstractItemView::ScrollPerItem);
    const int rowHeight = list->visualItemRect(list->item(0)).height();
    ASSERT_GT(rowHeight, 0);
    ListAccount account;
    account.shownRows = list->viewport()->height() / rowHeight;
    HeldAtInput probe;
    probe.holding = [&] { return list && list->holdingAdds(); };
    // installed after the list's own filters: it sees the input first
    list->viewport()->installEventFilter(&probe);
    list->installEventFilter(&probe);
    // A move of the current row the list makes while it still holds adds or paints nothing: the
    // input reached the list's handling before it settled.
    int moves = 0, heldMoves = 0;
    // heard until the checks (the list may outlive the counts, and its end moves its current row)
    auto movesSeen = std::make_unique<QObject>();
    QObject::connect(list, &QListWidget::currentRowChanged, movesSeen.get(), [&] {
        ++moves;
        heldMoves += list->holdingAdds() || !list->updatesEnabled();
    });
    // Rows 2, 5 and 9 from the top (the first on the list as first shown, the others on the list
    // scrolled to its end), each followed by End and Up; all given at once, one after another.
    const std::vector<ListInput> inputs{{ListInput::Click, 2}, {ListInput::End},       {ListInput::Up},
                                        {ListInput::Click, 5}, {ListInput::End},       {ListInput::Up},
                                        {ListInput::Click, 9}, {ListInput::End},       {ListInput::Up}};
    ASSERT_LT(9, account.shownRows);
    std::vector<int> wanted;
    for (const ListInput& in : inputs) {
        if (in.kind == ListInput::Click)
            desktop.click(list->viewport(), QPoint(40, in.shown * rowHeight + rowHeight / 2));
        else
            desktop.key(in.kind == ListInput::End ? "End" : "Up");
        wanted.push_back(account.take(in));
    }
    const Transcript& t = responder.transcript;
    ASSERT_TRUE(
        pumpUntil([&] { return client.ended() || valuesSent(t, kFilledList).size() >= wanted.size(); }, 60s))
        << testing::PrintToString(valuesSent(t, kFilledList)) << " of " << testing::PrintToString(wanted)
        << "; presses " << probe.presses << ", keys " << probe.keys;
    // The last fill is carried out and settles: nothing waits.
    ASSERT_TRUE(pumpUntil(
        [&] {
            return client.ended() || !list ||
                   (list->count() == rowsServed && !list->holdingAdds() && hook->blockCount() == 0);
        },
        30s));
    ASSERT_TRUE(list && !client.ended());
    EXPECT_EQ(valuesSent(t, kFilledList), wanted);
    EXPECT_EQ(rowsOf(list), account.rows);
    EXPECT_EQ(list->currentRow(), account.current);
    EXPECT_EQ(list->verticalScrollBar()->value(), account.top);
    std::printf("presses %d (%d on a list holding its adds), keys %d (%d), moves %d\n", probe.presses,
                probe.heldPresses, probe.keys, probe.heldKeys, moves);
    // The input met the list while it held its adds (else this tested nothing of the hold), and
    // the list settled them before it handled the input.
    EXPECT_GT(probe.heldPresses, 0) << "of " << probe.presses;
    EXPECT_GT(probe.heldKeys, 0) << "of " << probe.keys;
    EXPECT_EQ(moves, int(inputs.size()));
    EXPECT_EQ(heldMoves, 0) << "of " << moves;
    movesSeen.reset();
    // What the settling left is what a fresh layout leaves.
    const int range = list->verticalScrollBar()->maximum(), top = list->verticalScrollBar()->value();
    const QRect current = list->visualItemRect(list->currentItem()),
                last = list->visualItemRect(list->item(list->count() - 1));
    EXPECT_GT(range, 0);
    list->doItemsLayout();
    EXPECT_EQ(list->verticalScrollBar()->maximum(), range);
    EXPECT_EQ(list->verticalScrollBar()->value(), top);
    EXPECT_EQ(list->visualItemRect(list->currentItem()), current);
    EXPECT_EQ(list->visualItemRect(list->item(list->count() - 1)), last);
    list->viewport()->removeEventFilter(&probe);
    list->removeEventFilter(&probe);
    if (window) window->close();
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }, 30s));
    ts::Result r = server.wait(20s);
    EXPECT_TRUE(r.ok) << r.text();
}

}  // namespace

TEST(AnswersOnTheDesktop, ClicksAndKeysOnAListBoxTheServerIsFillingMeetTheRowsAsLaidOut) { filledListClicks(0ms); }

TEST(AnswersOnTheDesktop, ClicksAndKeysOnAListBoxTheServerIsFillingMeetTheRowsAsLaidOutWithTheServerAtADistance) {
    filledListClicks(150ms);
}
