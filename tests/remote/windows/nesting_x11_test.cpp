// Dialogs inside requests, on a real X server with a window manager: the generator of the test
// server (tests/server/nesting.h) opens modal dialogs inside the client's waited requests, answers
// the requests in the orders the protocol allows and ends dialogs inside later requests, while the
// user tabs, types, clicks and closes in the window in front with real X input (xdotool). After every
// action, once the server waits for the client, the window in front takes input: it holds nothing
// back, it is not ended, and an action that reaches the server (a click on a server button, a close,
// a box's answer) does; no window the server ended stays on the screen; no error box. At the end the
// server ends every dialog, then the form and the session, and the client follows it to the end.
// A server that breaks the protocol makes the client say so and end the session; one that stops
// answering gives the user the question to end the session at the next close.
//
// The fixed seeds run in CI; LF_NESTING_SEED (and LF_NESTING_STEPS) run another seed by hand with
// `--gtest_filter='*SeedOfTheEnvironment*'` (docs/design.md, "Build and test").
#include "robot.h"
#include "sessiontest.h"

#include "remote/controls/registration.h"
#include "remote/entry/registration.h"
#include "remote/session/connection_socket.h"
#include "remote/windows/dialoghook.h"
#include "remote/windows/messagebox.h"
#include "remote/windows/silentserver.h"
#include "remote/windows/tcombobox.h"
#include "remote/windows/buttonhook.h"
#include "remote/windows/tbutton.h"
#include "remote/windows/tdialog.h"
#include "remote/windows/workspace.h"
#include "remote/windows/windowhook.h"
#include "tests/server/demo.h"
#include "tests/server/nesting.h"
#include "tests/support/childproc.h"
#include "tests/support/desktop.h"
#include "tests/support/unavailable.h"
#include "tests/support/wirecodes.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

// The xcb platform's D-Bus connection keeps a buffer the library never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

using namespace ts::nesting;

// How a run ends: the server winds the session down, breaks the protocol (a waited request of its
// own before the end of its pack; an answer naming another object; a request answered twice; an
// answer nobody asked for), or stops answering.
enum class Ending { WindDown, Break, Stray, Second, Unsolicited, Silent };

bool breaks(Ending e) { return e != Ending::WindDown && e != Ending::Silent; }

struct Case {
    uint64_t seed;
    int steps;
    Ending ending = Ending::WindDown;
    int answerDelayMs = 0;  // a server at a distance
    // A strict server (it answers no request of a window it has ended, ends dialogs on its own, has
    // timers in its dialogs), and a user who pauses now and then.
    bool strict = false;
    friend std::ostream& operator<<(std::ostream& out, const Case& k) {
        return out << (k.strict ? "strict, " : "") << "seed " << k.seed << ", " << k.steps << " steps, answers "
                   << k.answerDelayMs << " ms late";
    }
};

// The client's log (the protocol trace among it), whole; empty when there is none.
std::string wholeClientLog(const SessionClient& c) {
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(c.env.dir, ec))
        if (e.path().extension() == ".iru") return childproc::fileText(e.path().string());
    return {};
}

// What the client wrote for a window (the form or a dialog, or one of their controls) after it had
// read the window's ZR_FORMEND, from the order of its protocol trace: "" when nothing. Answers to
// the server's requests and acknowledgements are the server's due and do not count (an
// acknowledgement is traced as the message it acknowledges, then ZR_ACKL).
std::string sentAfterItsEnd(const std::string& log) {
    struct Line {
        bool sent;
        uint16_t id;
        std::string name;
    };
    std::vector<Line> lines;
    std::istringstream in(log);
    for (std::string text; std::getline(in, text);) {
        const size_t o = text.find("\tO ");
        if (o == std::string::npos || text.find("CHRONOMETER") != std::string::npos) continue;
        const uint16_t id = uint16_t(std::atoi(text.c_str() + o + 3));
        for (const char* tag : {"[__R] ", "[S__] ", "[SW>] "})
            if (const size_t at = text.find(tag, o); at != std::string::npos) {
                lines.push_back({tag[1] == 'S', id, text.substr(at + 6)});
                break;
            }
    }
    std::set<uint16_t> ended;
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        const uint16_t window = windowOf(l.id);
        if (!l.sent) {
            if (l.name == "ZR_FORMEND") ended.insert(window);
            continue;
        }
        if (!window || !ended.count(window) || l.name.rfind("ZR_ACKL", 0) == 0 || l.name.rfind("ZR_RETURN", 0) == 0)
            continue;
        if (i + 1 < lines.size() && lines[i + 1].sent && lines[i + 1].id == l.id && lines[i + 1].name.rfind("ZR_ACKL", 0) == 0)
            continue;
        out += l.name + " for " + std::to_string(l.id) + "; ";
    }
    return out;
}

std::string hookState(SessionClient& c) {
    if (c.ended()) return " the session has ended";
    std::ostringstream out;
    for (TWindowHook* h : c.session->findChildren<TWindowHook*>()) {
        QWidget* w = h->widget();
        out << " [" << h->objectId() << " blocked " << h->blockCount() << (h->isInputLocked() ? " ended" : "")
            << (w && w->isVisible() ? " shown" : " not shown") << (c.session->mainHook() == h ? " main" : "") << "]";
    }
    if (TTerminalThread* t = c.session->thread())
        if (TConnectionSocket* conn = t->connection())
            out << " silent " << conn->serverSilentForMs() << " ms, parked " << conn->parkedCount() << ", modal levels "
                << conn->modalLevelsInUse();
    QWidget* modal = QApplication::activeModalWidget();
    out << "; modal widget " << (modal ? modal->metaObject()->className() : "none") << " \""
        << (modal ? modal->windowTitle().toStdString() : std::string()) << "\"";
    return out.str();
}

// Carries out the generated session from a timer (a message box runs its own loop, inside which the
// timer goes on), one step at a time, never waiting inside a step: xdotool runs in the background
// and the next step looks whether it has ended.
class Driver {
public:
    Driver(SessionClient& c, Shared& shared, const Case& k) : m_c(c), m_sh(shared), m_case(k), m_user(k.seed * 7919 + 17) {
        m_dir = std::filesystem::temp_directory_path().string() + "/lf-nesting-" + std::to_string(::getpid());
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start();
        m_phaseStart = now();
    }
    ~Driver() { m_tool.stop(); }

    bool done() const { return m_phase == Phase::Done; }
    const std::string& failure() const { return m_failure; }
    std::string actions() const {
        std::string out;
        for (const std::string& a : m_actions) out += "  " + a + "\n";
        return out;
    }
    int steps() const { return m_step; }

private:
    enum class Phase { Starting, Settling, Checking, WindingDown, AwaitEnd, Silent, Done };
    using Clock = std::chrono::steady_clock;
    static Clock::time_point now() { return Clock::now(); }
    double since(Clock::time_point t) const { return std::chrono::duration<double>(now() - t).count(); }

    void fail(const std::string& why) {
        if (m_phase == Phase::Done) return;
        m_failure = "step " + std::to_string(m_step) + ": " + why + "\n  client:" + hookState(m_c);
        if (std::getenv("LF_NESTING_CLIENTLOG")) m_failure += "\nthe client's log:\n" + clientLog();
        if (const char* shot = std::getenv("LF_NESTING_SHOT")) screenNow().save(QString::fromUtf8(shot));
        to(Phase::Done);
        m_tool.stop();
    }
    void to(Phase p) {
        m_phase = p;
        m_phaseStart = now();
        m_quietSince = now();
    }

    TConnectionSocket* connection() const {
        TTerminalThread* t = m_c.session ? m_c.session->thread() : nullptr;
        return t ? t->connection() : nullptr;
    }
    int received() const {
        std::lock_guard<std::mutex> g(m_sh.lock);
        return m_sh.received;
    }

    // The server waits for the client with nothing of its own to do, the client does not wait for
    // the server, and nothing has moved between them for a while.
    bool settled() {
        bool idle;
        int got;
        {
            std::lock_guard<std::mutex> g(m_sh.lock);
            idle = m_sh.idle;
            got = m_sh.received;
        }
        TConnectionSocket* c = connection();
        // (A message kept back behind an exchange of its object may stay parked meanwhile.)
        const bool quiet = idle && c && c->serverSilentForMs() == 0;
        if (!quiet || got != m_lastReceived) {
            m_lastReceived = got;
            m_quietSince = now();
            return false;
        }
        return since(m_quietSince) >= 0.4;
    }

    // The window in front: a message box (kBox), a server dialog or the form; 0 for anything else.
    uint16_t front(QWidget** widget) const {
        QWidget* modal = QApplication::activeModalWidget();
        *widget = modal;
        if (qobject_cast<TMessageBox*>(modal)) return kBox;
        if (auto* d = qobject_cast<TModalDialog*>(modal)) return d->windowHook() ? d->windowHook()->windowObjectId() : 0;
        if (modal) return 0;
        auto* form = hookOf<TWindowHook>(m_c, kForm);
        *widget = form ? form->widget() : nullptr;
        return *widget ? kForm : 0;
    }

    // ---- input through xdotool, in the background ----

    void xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        m_tool.start(args, m_dir + "-xdotool.out");
        m_toolStart = now();
    }
    void clickAt(QWidget* w) {
        QWidget* top = w->window();
        // Somewhere inside the widget, not always its middle: two clicks at one point in a row
        // would be a double click.
        const QPoint p = w->mapTo(top, QPoint(w->width() / 2 - 8 + m_user.below(16), w->height() / 2 - 3 + m_user.below(6)));
        const std::string window = std::to_string(top->winId());
        xdotool({"mousemove", "--window", window, "--sync", std::to_string(p.x()), std::to_string(p.y()), "click", "1"});
    }
    void keys(const std::string& k) { xdotool({"key", "--delay", "40", k}); }

    // ---- the steps ----

    void tick() {
        if (m_inTick || m_phase == Phase::Done) return;
        m_inTick = true;
        step();
        m_inTick = false;
    }

    void step() {
        if (m_tool.pid() > 0) {
            if (m_tool.running()) {
                if (since(m_toolStart) > 30) fail("xdotool did not end");
                return;
            }
            m_quietSince = now();
        }
        {
            std::lock_guard<std::mutex> g(m_sh.lock);
            if (!m_sh.mismatch.empty()) return fail("the server met " + m_sh.mismatch);
        }
        if (m_c.ended()) {
            bool over;
            {
                std::lock_guard<std::mutex> g(m_sh.lock);
                // the server's end, or the client's own at a broken protocol
                over = m_sh.ended || m_sh.broke || m_sh.answeredAhead;
            }
            if (m_phase == Phase::AwaitEnd || over) return to(Phase::Done);
            return fail("the session ended unasked: " + boxes());
        }
        switch (m_phase) {
        case Phase::Starting: {
            auto* form = hookOf<TWindowHook>(m_c, kForm);
            // (Its first reports may already have brought dialogs.)
            if (form && form->widget() && form->widget()->isVisible()) to(Phase::Settling);
            else if (since(m_phaseStart) > 60) fail("the form did not come");
            return;
        }
        case Phase::Settling:
            if (endingNow()) return;
            if (settled()) return check();
            if (since(m_phaseStart) > 25)
                return fail(std::string("no rest: ") +
                            (connection() && connection()->serverSilentForMs() > 0 ? "the client waits for the server"
                                                                                    : "the server does not wait for the client"));
            return;
        case Phase::Checking: return;
        case Phase::WindingDown:
            if (settled()) return windDownStep();
            if (since(m_phaseStart) > 25) fail("the wind-down found no rest");
            return;
        case Phase::AwaitEnd:
            if (since(m_phaseStart) > 20) fail("the session did not end: " + boxes());
            return;
        case Phase::Silent: return silentStep();
        case Phase::Done: return;
        }
    }

    // The end of the client's own log (its protocol trace), when it was switched on.
    std::string clientLog() const {
        std::error_code ec;
        for (const auto& e : std::filesystem::recursive_directory_iterator(m_c.env.dir, ec))
            if (e.path().extension() == ".iru") {
                std::string text = childproc::fileText(e.path().string());
                std::string out;
                for (size_t at = 0, n = 0; at < text.size() && n < 100000; ++n) {
                    const size_t end = text.find('\n', at);
                    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
                    if (line.find("[SOCKET]") == std::string::npos && line.find("CHRONOMETER") == std::string::npos)
                        out += line + "\n";
                    if (end == std::string::npos) break;
                    at = end + 1;
                }
                return out.size() > 60000 ? out.substr(out.size() - 60000) : out;
            }
        return "(none)";
    }

    std::string boxes() const {
        std::string out;
        for (const auto& b : m_c.boxes.boxes) out += "[" + b.text.toStdString() + "] ";
        return out.empty() ? "no box" : out;
    }

    // A broken protocol or a silent server: the session's end comes now.
    bool endingNow() {
        bool broke, silent;
        {
            std::lock_guard<std::mutex> g(m_sh.lock);
            broke = m_sh.broke;
            silent = m_sh.silent;
        }
        if (broke) {
            m_actions.push_back("(the server broke the protocol)");
            to(Phase::AwaitEnd);
            return true;
        }
        if (silent) {
            m_actions.push_back("(the server stopped answering)");
            to(Phase::Silent);
            return true;
        }
        return false;
    }

    static constexpr double kLookAgainFor = 10;  // seconds of a quiet line

    void check() {
        if (!m_c.boxes.boxes.empty()) return fail("an error box: " + boxes());
        // A quiet line says the server waits; on a loaded machine the client may still be taking in
        // the server's last pack (a dialog's end, the answer the window in front waits for). What
        // would fail is looked at again until the line has been quiet for this long.
        const bool early = since(m_quietSince) < kLookAgainFor;
        // No dialog the server has ended (or never opened) stays on the screen.
        std::vector<uint16_t> open;
        {
            std::lock_guard<std::mutex> g(m_sh.lock);
            open = m_sh.openDialogs;
        }
        for (TModalDialog* d : Robot::shown<TModalDialog>()) {
            const uint16_t id = d->windowHook() ? d->windowHook()->windowObjectId() : 0;
            if (std::find(open.begin(), open.end(), id) == open.end()) {
                if (early) return;
                return fail("dialog " + std::to_string(id) + " stays on the screen after the server ended it");
            }
        }
        QWidget* w = nullptr;
        const uint16_t f = front(&w);
        if (!f) {
            if (early) return;
            return fail("no window of the session in front");
        }
        if (f != kBox) {
            auto* hook = hookOf<TWindowHook>(m_c, f);
            if (!hook || hook->blockCount() > 0 || hook->isInputLocked() || !w->isVisible()) {
                if (early) return;
                return fail("the window in front (" + std::to_string(f) + ") takes no input");
            }
        }
        // What the last action sent reached the server. A window manager may take a first click
        // into a window it has not yet made active: the user clicks once more, and only a window
        // that takes neither is deaf.
        if (m_expectMessage && received() <= m_receivedBefore) {
            if (m_retried || f != m_lastFront) return fail("the window in front took \"" + m_lastAction + "\" and sent nothing");
            m_retried = true;
            m_actions.push_back("   (nothing reached the server: again)");
            --m_step;
            act(f, w, m_lastUserAction);
            return;
        }
        m_retried = false;
        m_expectMessage = false;
        if (std::getenv("LF_NESTING_VERBOSE")) m_actions.push_back("   (front " + std::to_string(f) + ";" + hookState(m_c) + ")");
        // A combo box's list left open is closed first, as a user does before going on.
        if (QWidget* popup = QApplication::activePopupWidget()) {
            m_actions.push_back("   (Escape closes the open list)");
            if (!popup->isActiveWindow()) xdotool({"windowactivate", "--sync", std::to_string(popup->window()->winId())});
            else keys("Escape");
            to(Phase::Settling);
            return;
        }
        if (m_step >= m_case.steps) {
            m_sh.windDown = true;
            m_actions.push_back("(wind-down)");
            to(Phase::WindingDown);
            return;
        }
        act(f, w, nextAction(m_user, f, m_case.strict));
    }

    // Carries the action out; keys go to the active window, which the window in front must be.
    void act(uint16_t f, QWidget* w, const UserAction& a) {
        const bool key = a.kind == UserAction::Tab || a.kind == UserAction::BackTab || a.kind == UserAction::Type ||
                         a.kind == UserAction::Close || a.kind == UserAction::Escape || a.kind == UserAction::Down ||
                         a.kind == UserAction::Space;
        if (key && !w->window()->isActiveWindow()) {
            // The user brings the window forward first (which may make the server speak).
            if (++m_activations > 6) return fail("the window in front (" + std::to_string(f) + ") does not become active");
            m_expectMessage = false;  // (a key that went to another window is no proof of anything)
            xdotool({"windowactivate", "--sync", std::to_string(w->window()->winId())});
            to(Phase::Settling);
            return;
        }
        m_activations = 0;
        ++m_step;
        m_lastFront = f;
        m_lastUserAction = a;
        m_lastAction = std::to_string(m_step) + ". in " + std::to_string(f) + ": " + toString(a);
        m_actions.push_back(m_lastAction);
        m_receivedBefore = received();
        m_expectMessage = false;
        switch (a.kind) {
        case UserAction::Tab: keys("Tab"); break;
        case UserAction::BackTab: keys("shift+Tab"); break;
        case UserAction::Type: xdotool({"type", "--delay", "40", "--", a.text}); break;
        case UserAction::Close:
            keys("alt+F4");
            m_expectMessage = true;
            break;
        case UserAction::Escape: {
            // (It may close the window, or only restore a field's value.)
            keys("Escape");
            break;
        }
        case UserAction::Down: keys("Down"); break;
        case UserAction::Wait: xdotool({"sleep", std::to_string(a.target / 1000.0)}); break;
        case UserAction::ClickEdit:
        case UserAction::ClickCombo:
        case UserAction::ClickButton: {
            TObjectHook* target = hookOf<TObjectHook>(m_c, a.target);
            if (!target || !target->widget() || !target->widget()->isVisible())
                return fail("control " + std::to_string(a.target) + " of the window in front is not there");
            clickAt(target->widget());
            m_expectMessage = a.kind == UserAction::ClickButton;
            break;
        }
        case UserAction::AnswerBox: {
            auto* box = qobject_cast<TMessageBox*>(w);
            QPushButton* b = box ? (a.target == 0 ? box->firstButton() : box->secondButton()) : nullptr;
            if (!b) b = box ? box->firstButton() : nullptr;
            if (!b) return fail("the box has no button");
            clickAt(b);
            m_expectMessage = true;
            break;
        }
        default: keys("space"); break;
        }
        to(Phase::Settling);
    }

    void windDownStep() {
        bool ended;
        {
            std::lock_guard<std::mutex> g(m_sh.lock);
            ended = m_sh.ended;
        }
        if (ended) return to(Phase::AwaitEnd);
        if (!m_c.boxes.boxes.empty()) return fail("an error box: " + boxes());
        if (++m_windDownSteps > 40) return fail("the wind-down did not end the session");
        QWidget* w = nullptr;
        const uint16_t f = front(&w);
        if (!f) return fail("no window of the session in front during the wind-down");
        // A click on a server button (or a box's answer) brings the server a request to end in.
        UserAction a;
        if (f == kBox) {
            a.kind = UserAction::AnswerBox;
        } else {
            a.kind = UserAction::ClickButton;
            a.target = (f == kForm ? formLayout() : dialogLayout(f)).buttons.back();
        }
        act(f, w, a);
        if (m_phase == Phase::Settling) to(Phase::WindingDown);
    }

    // The server says nothing more: the user closes the window in front, and the question to end
    // the session comes (at once, or once the server has been silent long enough); "Sim" ends it.
    void silentStep() {
        if (since(m_phaseStart) > 40) return fail("no question came from a silent server");
        auto* question = qobject_cast<TMessageBox*>(QApplication::activeModalWidget());
        if (question && silentserver::asking(m_c.session)) {
            for (QPushButton* b : question->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("&Sim")) {
                    m_actions.push_back("the question came: Sim");
                    clickAt(b);
                    to(Phase::AwaitEnd);
                    return;
                }
            return fail("the question has no Sim");
        }
        if (since(m_lastClose) < 6) return;
        QWidget* w = nullptr;
        const uint16_t f = front(&w);
        if (!f) return;
        if (f == kBox) {
            // The server's box first (its answer waits behind the silent exchange): then the
            // window behind it, which waits for the server, is the one to close.
            auto* box = qobject_cast<TMessageBox*>(w);
            if (box && box->firstButton()) {
                m_actions.push_back("the server's box: its first button");
                m_lastClose = now();
                clickAt(box->firstButton());
            }
            return;
        }
        if (!w->window()->isActiveWindow()) {
            xdotool({"windowactivate", "--sync", std::to_string(w->window()->winId())});
            return;
        }
        m_actions.push_back("Alt+F4 in " + std::to_string(f));
        m_lastClose = now();
        keys("alt+F4");
    }

    SessionClient& m_c;
    Shared& m_sh;
    Case m_case;
    Random m_user;
    std::string m_dir;
    QTimer m_timer;
    childproc::Background m_tool;
    Clock::time_point m_toolStart;
    Clock::time_point m_phaseStart;
    Clock::time_point m_quietSince;
    Clock::time_point m_lastClose{};
    Phase m_phase = Phase::Starting;
    std::vector<std::string> m_actions;
    std::string m_lastAction;
    UserAction m_lastUserAction;
    uint16_t m_lastFront = 0;
    bool m_retried = false;
    std::string m_failure;
    int m_step = 0;
    int m_lastReceived = -1;
    int m_receivedBefore = 0;
    int m_activations = 0;
    int m_windDownSteps = 0;
    bool m_expectMessage = false;
    bool m_inTick = false;
};

std::string serverTrace(Shared& shared, size_t last = 400) {
    std::lock_guard<std::mutex> g(shared.lock);
    std::string out;
    const size_t from = shared.trace.size() > last ? shared.trace.size() - last : 0;
    for (size_t i = from; i < shared.trace.size(); ++i) out += "  " + shared.trace[i] + "\n";
    return out;
}

// One generated session on a desktop of its own, in a fresh client.
void runCase(const Case& k) {
    DesktopOptions options;
    Desktop desktop(options);
    if (!desktop.failure.empty()) LF_UNAVAILABLE(desktop.failure);
    Options o;
    o.seed = k.seed;
    o.answerDelayMs = k.answerDelayMs;
    o.strict = k.strict;
    Random pick(k.seed);
    if (breaks(k.ending)) o.breakAt = 4 + pick.below(k.steps);
    if (k.ending == Ending::Stray) o.breakWith = Options::Break::Stray;
    if (k.ending == Ending::Second) o.breakWith = Options::Break::Second;
    if (k.ending == Ending::Unsolicited) o.breakWith = Options::Break::Unsolicited;
    if (k.ending == Ending::Silent) o.silentAfter = 4 + pick.below(k.steps);
    Shared shared;
    ts::Script s;
    // The generated session waits for its user: a loaded machine may leave the client quiet for a while.
    s.timeout(std::chrono::seconds(60)).expectHello({}, true).reply(ts::BrokerReply::accept());
    addNesting(s, o, shared);
    ts::Server server(std::move(s), {.acceptWithin = std::chrono::seconds(60)});
    server.start();
    std::string failure, actions, afterEnd;
    int steps = 0;
    {
        // (A strict run reads the client's protocol trace.)
        SessionClient client(server.port(), std::getenv("LF_NESTING_CLIENTLOG") || k.strict ? "[config]\nlocallog=1\n" : "");
        registerEntryHooks();
        registerControlHooks();
        // The silent server's question is the real box, answered with a real click.
        if (k.ending == Ending::Silent) setBoxShower({});
        Driver driver(client, shared, k);
        pumpUntil([&] { return driver.done(); }, std::chrono::seconds(30 + 8 * k.steps));
        failure = driver.done() ? driver.failure() : "the run did not end in time";
        actions = driver.actions();
        steps = driver.steps();
        if (k.strict) {
            const std::string log = wholeClientLog(client);
            if (log.find("[__R]") == std::string::npos) failure += " (no protocol trace)";
            afterEnd = sentAfterItsEnd(log);
        }
        if (failure.empty() && breaks(k.ending)) {
            // The out-of-step failure, naming what broke the exchange.
            const QString text = k.ending == Ending::Break ? QStringLiteral("is not the last of its pack")
                                                           : QStringLiteral("answers no request that waits for one");
            bool told = false;
            for (const auto& b : client.boxes.boxes) told = told || b.text.contains(text);
            if (!told) failure = "the broken protocol was not reported";
        }
    }
    const ts::Result r = server.wait(std::chrono::seconds(10));
    std::string stats;
    {
        std::lock_guard<std::mutex> g(shared.lock);
        stats = "seed " + std::to_string(k.seed) + ": " + std::to_string(steps) + " actions, " +
                std::to_string(shared.requests) + " requests, " + std::to_string(shared.dialogsOpened) +
                " dialogs opened, " + std::to_string(shared.dialogsEnded) + " ended, at most " +
                std::to_string(shared.deepest) + " open, " + std::to_string(shared.boxes) + " boxes, " +
                std::to_string(shared.outerFirst) + " answers outer first";
        if (k.strict)
            stats += ", " + std::to_string(shared.endsOnItsOwn) + " ended on the server's own, " +
                     std::to_string(shared.ticks) + " ticks, " + std::to_string(shared.leftUnanswered) +
                     " requests of ended windows left unanswered (" + std::to_string(shared.crossedUnanswered) +
                     " that crossed a dialog of the server's own)";
    }
    std::printf("%s\n", stats.c_str());
    ASSERT_TRUE(failure.empty()) << stats << "\n" << failure << "\nthe user:\n" << actions << "the server:\n"
                                 << serverTrace(shared);
    EXPECT_EQ(afterEnd, "") << "sent for a window after its end was read\n" << stats << "\nthe user:\n" << actions
                            << "the server:\n" << serverTrace(shared);
    if (k.ending == Ending::WindDown) EXPECT_TRUE(r.ok) << r.text();
}

class Nesting : public ::testing::TestWithParam<Case> {};

TEST_P(Nesting, TheWindowInFrontTakesInputWheneverTheServerWaits) { runCase(GetParam()); }

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    static const char* const names[] = {"", "Broken", "Stray", "SecondAnswer", "Unsolicited", "Silent"};
    const char* ending = names[static_cast<int>(info.param.ending)];
    return std::string(info.param.strict ? "Strict" : "") + ending + "Seed" + std::to_string(info.param.seed) +
           (info.param.answerDelayMs > 0 ? "Answer" + std::to_string(info.param.answerDelayMs) + "ms" : std::string());
}

// The fixed seeds of CI: under a minute on a desktop, all of them together; the first two again against
// a server at a distance (its answers 150 ms late).
INSTANTIATE_TEST_SUITE_P(Seeds, Nesting,
                         ::testing::Values(Case{1, 22}, Case{2, 22}, Case{3, 22}, Case{4, 22}, Case{5, 12, Ending::Break},
                                           Case{6, 12, Ending::Silent}, Case{7, 22}, Case{8, 12, Ending::Stray},
                                           Case{9, 12, Ending::Second}, Case{10, 12, Ending::Unsolicited},
                                           Case{1, 22, Ending::WindDown, 150}, Case{2, 22, Ending::WindDown, 150}),
                         caseName);

// The strict server: it answers no request of a window it has ended, ends dialogs on its own while
// their user works in them, and its dialogs' timers tick; the user pauses now and then. Nothing is
// sent for a window once its end has been read, and the window in front always takes input. A
// request that crosses a dialog the server sends on its own (how often depends on when the user's
// input and the timers meet the server's timer; the stats line counts them) may have its dialog
// ended inside it, the end read inside the server's dialog, and be left unanswered: the client
// must give it up. Seeds 12, 25 and 23 are the ones of that kind added for it.
INSTANTIATE_TEST_SUITE_P(StrictSeeds, Nesting,
                         ::testing::Values(Case{11, 16, Ending::WindDown, 0, true}, Case{12, 16, Ending::WindDown, 0, true},
                                           Case{25, 16, Ending::WindDown, 0, true},
                                           Case{13, 16, Ending::WindDown, 150, true},
                                           Case{14, 16, Ending::WindDown, 150, true},
                                           Case{23, 16, Ending::WindDown, 150, true}),
                         caseName);

// By hand: LF_NESTING_SEED=N [LF_NESTING_STEPS=M] [LF_NESTING_ENDING=break|stray|second|unsolicited|silent]
// [LF_NESTING_STRICT=1] [LF_NESTING_DELAY=ms].
TEST(NestingByHand, TheSeedOfTheEnvironment) {
    const char* seed = std::getenv("LF_NESTING_SEED");
    const char* steps = std::getenv("LF_NESTING_STEPS");
    const char* ending = std::getenv("LF_NESTING_ENDING");
    Case k{seed ? std::strtoull(seed, nullptr, 10) : 7, steps ? std::atoi(steps) : 20};
    if (ending && std::string(ending) == "break") k.ending = Ending::Break;
    if (ending && std::string(ending) == "stray") k.ending = Ending::Stray;
    if (ending && std::string(ending) == "second") k.ending = Ending::Second;
    if (ending && std::string(ending) == "unsolicited") k.ending = Ending::Unsolicited;
    if (ending && std::string(ending) == "silent") k.ending = Ending::Silent;
    if (const char* strict = std::getenv("LF_NESTING_STRICT")) k.strict = std::atoi(strict) != 0;
    if (const char* delay = std::getenv("LF_NESTING_DELAY")) k.answerDelayMs = std::atoi(delay);
    runCase(k);
}

// ---- the demonstration's close whose answer seemed lost ----

// What the demonstration's server read, in the order it read it (its thread; read under the lock).
struct DemoSpy {
    std::mutex lock;
    bool meterOut = false;        // the meter's position went out after the last tick, unanswered
    bool meterOutAtUndo = false;  // so it was when the combo box's undo came
    int undos = 0, closes = 0, boxAnswers = 0, clicks = 0;
    void saw(const ts::Message& m) {
        std::lock_guard<std::mutex> g(lock);
        if (m.code == wire::ZR_ACTION && m.objectId == ts::demo::kTimer) meterOut = true;  // answered, then the meter moves
        if (m.code == wire::ZR_RETURN && m.objectId == ts::demo::kMeter) meterOut = false;
        if (m.code == wire::ZR_UNDOSERVERVALUE && m.objectId == ts::demo::kComboBox) {
            ++undos;
            meterOutAtUndo = meterOut;
        }
        if (m.code == wire::ZR_SYSCLOSE && m.objectId == ts::demo::kFormId) ++closes;
        if (m.code == wire::ZR_RETURN && m.objectId == 1) ++boxAnswers;
        if (m.code == wire::ZR_CLICK && m.objectId == ts::demo::kTopButton) ++clicks;
    }
    template <class F>
    auto read(F f) {
        std::lock_guard<std::mutex> g(lock);
        return f(*this);
    }
};

// The recorded run of the demonstration reduced: the region's combo box has the focus while the
// server's meter position waits to be read (its timer ticks each second); Escape in the combo box
// asks the server to undo the value (ZR_UNDOSERVERVALUE, waited without the commit bit) and, passed
// on to the form, to close it (ZR_SYSCLOSE): the undo's exchange reads the meter's request, the close
// goes out inside it, the server asks "Deseja fechar o formulário?" inside the close, and the form's
// activation report goes out inside the question. The user says "Não" with a real click: the server
// answers the close and the undo, no question to end the session comes, and a click on "Título"
// still reaches the server. (The demonstration's server left the undo unanswered: the form stayed
// blocked, its timer's ticks stopped, and the question to end the session came two seconds later.)
TEST(CloseAnswerOnTheDesktop, EscapeInTheComboBoxAnsweredNoLeavesAFormThatAnswers) {
    using namespace std::chrono_literals;
    DesktopOptions desk;
    desk.pumped = true;
    desk.clicksApart = true;
    Desktop desktop(desk);
    if (!desktop.failure.empty()) LF_UNAVAILABLE(desktop.failure);
    DemoSpy spy;
    ts::demo::Options o;
    o.askBeforeClosing = true;
    o.silentAfter = [&spy](const ts::Message& m) {
        spy.saw(m);
        return false;
    };
    ts::Script script;
    script.timeout(60s).expectHello({}, true).reply(ts::BrokerReply::accept());
    ts::demo::addDemo(script, o);
    ts::Server server(std::move(script), {.acceptWithin = 60s});
    server.start();
    SessionClient client(server.port());
    registerEntryHooks();
    registerControlHooks();
    QPointer<TWindowHook> hook;
    QWidget* folder = nullptr;
    ASSERT_TRUE(pumpUntil(
        [&] {
            if (client.ended()) return true;
            hook = hookOf<TWindowHook>(client, ts::demo::kFormId);
            auto* ws = hookOf<TWorkspaceHook>(client, ts::demo::kWorkspace);
            folder = ws && ws->workspace() ? ws->workspace()->parentFolder() : nullptr;
            return hook && hook->widget() && hook->widget()->isVisible() && folder && hook->blockCount() == 0 &&
                   hookOf<TComboBoxHook>(client, ts::demo::kComboBox);
        },
        60s) &&
                !client.ended())
        << server.wait(1s).text();
    QWidget* combo = hookOf<TComboBoxHook>(client, ts::demo::kComboBox)->widget();
    ASSERT_TRUE(combo);
    // The question, answered "Não" with a real click from inside its own loop.
    int questions = 0;
    Robot robot;
    robot.then([&] {
        auto* box = qobject_cast<TMessageBox*>(QApplication::activeModalWidget());
        if (box && box->isVisible() && box->textLabel()->text().contains(QStringLiteral("Deseja fechar o formul"))) {
            for (QPushButton* b : box->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("&Não")) {
                    ++questions;
                    desktop.click(b);
                    return false;  // the next question too
                }
        }
        return false;
    });
    // The recorded run had the meter's request out at the undo; the timer (a tick a second) decides
    // when it is, so the sequence is tried again until it was, each try checking that the form
    // answers. A try takes about as long each time, so tries can keep meeting the tick at the same
    // point (a busy machine once missed it four times running): each try starts a different part of
    // a second later than the last.
    int attempts = 0;
    for (; attempts < 16 && !spy.read([](DemoSpy& d) { return d.meterOutAtUndo; }); ++attempts) {
        pumpFor(std::chrono::milliseconds(attempts * 290 % 1000));
        const int answersBefore = spy.read([](DemoSpy& d) { return d.boxAnswers; });
        ASSERT_TRUE(desktop.activate(folder));
        // A click opens the box's list, Escape closes it, and the box keeps the focus.
        desktop.click(combo);
        ASSERT_TRUE(pumpUntil([&] { return QApplication::activePopupWidget() != nullptr; }, 10s)) << "the list opens";
        desktop.key("Escape");
        ASSERT_TRUE(pumpUntil([&] { return !QApplication::activePopupWidget() && combo->hasFocus(); }, 10s))
            << "the list closes";
        ASSERT_TRUE(pumpUntil([&] { return hook && hook->blockCount() == 0; }, 10s));
        desktop.key("Escape");
        // The question came and was answered; the form takes input again.
        ASSERT_TRUE(pumpUntil([&] { return spy.read([&](DemoSpy& d) { return d.boxAnswers > answersBefore; }); }, 20s))
            << "no question to close the form";
        EXPECT_TRUE(pumpUntil([&] { return hook && hook->blockCount() == 0; }, 10s))
            << "the form stays blocked after the server answered the close";
    }
    const auto seen = [&](auto f) { return spy.read(f); };
    EXPECT_TRUE(seen([](DemoSpy& d) { return d.meterOutAtUndo; }))
        << "the meter's request was never out at the undo, in " << attempts << " tries";
    std::printf("the meter's request was out at the undo after %d tries\n", attempts);
    EXPECT_GE(seen([](DemoSpy& d) { return d.undos; }), 1);
    EXPECT_GE(seen([](DemoSpy& d) { return d.closes; }), 1);
    EXPECT_GE(questions, 1);
    // No question to end the session, ever: the server answered everything.
    pumpFor(3s);
    EXPECT_FALSE(silentserver::asking(client.session));
    EXPECT_TRUE(client.boxes.boxes.empty()) << client.boxes.boxes.front().text.toStdString();
    // The form still answers a click.
    TObjectHook* title = hookOf<TObjectHook>(client, ts::demo::kTopButton);
    ASSERT_TRUE(title && title->widget());
    const int clicks = seen([](DemoSpy& d) { return d.clicks; });
    ASSERT_TRUE(desktop.activate(folder));
    desktop.click(title->widget());
    EXPECT_TRUE(pumpUntil([&] { return seen([&](DemoSpy& d) { return d.clicks > clicks; }); }, 15s))
        << "the click did not reach the server";
    EXPECT_TRUE(pumpUntil([&] { return hook && hook->blockCount() == 0; }, 10s));
    EXPECT_TRUE(client.boxes.boxes.empty());
}


// ---- two answers in one pack, the inner one first ----

namespace twoanswers {

namespace f = ts::f;
constexpr uint16_t kForm = 100, kSave = 101, kDialog = 200, kOk = 201;
constexpr int32_t kFormStyle = 0x00CB0000, kDialogStyle = 0x00C80080;

std::vector<ts::Message> button(uint16_t id, uint16_t window, const char* caption) {
    return {{1, wire::ZR_CREATEPUSHBUTTON, {f::HandleC(id), f::HandleC(window)}},
            {id, wire::ZR_SETPARENTWINDOW, {f::HandleC(window)}},
            {id, wire::ZR_SETTEXT, {f::String(caption)}},
            {id,
             wire::ZR_SETBOUNDS,
             {f::Boolean(false), f::Coords(20), f::Coords(20), f::Coords(100), f::Coords(30)}},
            {id, wire::ZR_HASSRVCLICK, {f::Boolean(true)}},
            {id, wire::ZR_SHOW, {}}};
}

// A form of its own ("Pedidos") with a server button ("Gravar").
std::vector<ts::Message> form() {
    std::vector<ts::Message> m{
        {1, wire::ZR_CREATEFORM, {f::HandleC(kForm), f::HandleC(1)}},
        {kForm, wire::ZR_SETSTYLE, {f::Int(kFormStyle)}},
        {kForm, wire::ZR_SETTEXT, {f::String("Pedidos")}},
        {kForm,
         wire::ZR_SETBOUNDS,
         {f::Boolean(false), f::Coords(100), f::Coords(100), f::Coords(400), f::Coords(300)}}};
    for (ts::Message& b : button(kSave, kForm, "Gravar")) m.push_back(std::move(b));
    m.push_back({kForm, wire::ZR_SHOW, {}});
    m.push_back({kForm, wire::ZR_FORMACTIVATE, {}});
    return m;
}

// A modal dialog ("Confirma") over the form with a server button ("Ok"), started.
std::vector<ts::Message> dialog() {
    std::vector<ts::Message> m{
        {1, wire::ZR_CREATEDIALOG, {f::HandleC(kDialog), f::HandleC(kForm)}},
        {kDialog, wire::ZR_SETSTYLE, {f::Int(kDialogStyle)}},
        {kDialog, wire::ZR_SETTEXT, {f::String("Confirma")}},
        {kDialog,
         wire::ZR_SETBOUNDS,
         {f::Boolean(false), f::Coords(200), f::Coords(200), f::Coords(300), f::Coords(160)}}};
    for (ts::Message& b : button(kOk, kDialog, "Ok")) m.push_back(std::move(b));
    m.push_back({kDialog, wire::ZR_SHOW, {}});
    m.push_back({kDialog, wire::ZR_FORMACTIVATE, {}});
    return m;
}

// What the server's pack holds behind its two answers: nothing more, or a second answer to the
// click it has just answered (which no request waits for).
enum class Behind { Nothing, Stray };

}  // namespace twoanswers

class TwoAnswersInOnePack : public ::testing::TestWithParam<std::tuple<twoanswers::Behind, int>> {};

// A click on "Gravar" waits for its answer; inside it the server opens a modal dialog; a click on the
// dialog's "Ok" waits for its own. The server answers both in one pack, the inner one first: [the
// dialog's end, the answer to "Ok", the answer to "Gravar"]. The client reads the pack to its end:
// the form takes input again - a second click on "Gravar" reaches the server - and Alt+F4 closes it
// as with any server that answers, no question. With a second answer to "Gravar" behind them, which
// no request waits for, the session ends saying so. (Read only to the inner answer, the pack's rest
// was lost: the form waited for an answer it had been sent, and a stray went unseen.)
TEST_P(TwoAnswersInOnePack, EveryAnswerIsRead) {
    using namespace twoanswers;
    using namespace std::chrono_literals;
    const Behind behind = std::get<0>(GetParam());
    const int delayMs = std::get<1>(GetParam());
    DesktopOptions desk;
    desk.clicksApart = true;
    Desktop desktop(desk);
    if (!desktop.failure.empty()) LF_UNAVAILABLE(desktop.failure);
    std::atomic<int> saves{0}, oks{0};
    Responder responder;
    responder.answerDelay = std::chrono::milliseconds(delayMs);
    ts::Server server(responder.script(form(),
                                       [&](ts::Session& s, const ts::Message& m, bool& done) {
                                           if (m.code == wire::ZR_CLICK && m.objectId == kSave &&
                                               ++saves == 1) {
                                               s.sendPack(dialog());
                                               return true;  // answered once the dialog has ended
                                           }
                                           if (m.code == wire::ZR_CLICK && m.objectId == kOk && ++oks == 1) {
                                               std::vector<ts::Message> pack{{kDialog, wire::ZR_FORMEND, {}},
                                                                             {kOk, wire::ZR_RETURN, {}},
                                                                             {kSave, wire::ZR_RETURN, {}}};
                                               if (behind == Behind::Stray)
                                                   pack.push_back({kSave, wire::ZR_RETURN, {}});
                                               s.sendPack(pack);
                                               return true;
                                           }
                                           // the dialog's activation answered: the dialog goes
                                           if (m.code == wire::ZR_RETURN && m.objectId == kDialog) {
                                               s.sendPack({{kDialog, wire::ZR_FREE, {}}});
                                               return true;
                                           }
                                           return endFormOnClose(s, m, done, kForm);
                                       }),
                      {.acceptWithin = 60s});
    server.start();
    SessionClient client(server.port());
    QPointer<TWindowHook> hook;
    ASSERT_TRUE(pumpUntil(
        [&] {
            if (client.ended()) return true;
            hook = hookOf<TWindowHook>(client, kForm);
            return hook && hook->widget() && hook->widget()->isVisible() && hook->blockCount() == 0;
        },
        60s) &&
                !client.ended())
        << server.wait(1s).text();
    QPointer<QWidget> window = hook->widget();
    QPointer<QWidget> save = hookOf<TButtonHook>(client, kSave)->button();
    // The dialog runs its own loop: its "Ok" is clicked from a step inside it.
    bool okClicked = false;
    std::string failure;
    Robot robot;
    robot.then([&] {
        auto* dialogHook = hookOf<TWindowHook>(client, kDialog);
        QWidget* d = dialogHook ? dialogHook->widget() : nullptr;
        auto* okHook = hookOf<TButtonHook>(client, kOk);
        if (!d || !d->isVisible() || dialogHook->blockCount() != 0 || !okHook) return client.ended();
        if (!desktop.activate(d)) failure = "the dialog could not be activated";
        else desktop.click(okHook->button());
        okClicked = true;
        return true;
    });
    ASSERT_TRUE(desktop.activate(window));
    desktop.click(save);
    ASSERT_TRUE(pumpUntil([&] { return okClicked || client.ended(); }, 30s)) << "no dialog came";
    ASSERT_TRUE(failure.empty()) << failure;
    if (behind == Behind::Stray) {
        ASSERT_TRUE(pumpUntil([&] { return client.ended(); }, 30s)) << "the stray answer went unseen";
        bool told = false;
        for (const auto& b : client.boxes.boxes)
            told = told || b.text.contains(QStringLiteral("answers no request that waits for one"));
        EXPECT_TRUE(told) << "the session ended without saying why";
        server.wait(10s);
        return;
    }
    // The dialog has gone and the form takes input: the click's answer was read.
    ASSERT_TRUE(pumpUntil([&] { return client.ended() || (!hookOf<TWindowHook>(client, kDialog) && hook && hook->blockCount() == 0); },
                          30s))
        << "the form waits for the answer it was sent: block count " << (hook ? int(hook->blockCount()) : -1);
    ASSERT_FALSE(client.ended());
    ASSERT_TRUE(desktop.activate(window));
    desktop.click(save);
    EXPECT_TRUE(pumpUntil([&] { return saves.load() >= 2; }, 30s)) << "the second click did not reach the server";
    ASSERT_TRUE(pumpUntil([&] { return client.ended() || (hook && hook->blockCount() == 0); }, 30s));
    for (int attempt = 0; attempt < 3 && !client.ended(); ++attempt) {
        if (!window || !desktop.activate(window)) break;
        desktop.key("alt+F4");
        pumpUntil([&] { return client.ended(); }, 20s);
    }
    EXPECT_TRUE(client.ended()) << "the close was lost";
    EXPECT_EQ(client.terminal->exitCode(), 0) << "ended by the server, not by the person";
    EXPECT_TRUE(client.boxes.boxes.empty()) << client.boxes.boxes.front().text.toStdString();
    const ts::Result r = server.wait(10s);
    EXPECT_TRUE(r.ok) << r.text();
}

INSTANTIATE_TEST_SUITE_P(OnTheDesktop, TwoAnswersInOnePack,
                         ::testing::Combine(::testing::Values(twoanswers::Behind::Nothing, twoanswers::Behind::Stray),
                                            ::testing::Values(0, 150)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == twoanswers::Behind::Nothing ? "InnerFirst"
                                                                                                       : "StrayBehind") +
                                    "Delay" + std::to_string(std::get<1>(info.param));
                         });

}  // namespace
