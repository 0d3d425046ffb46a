#include "tests/server/nesting.h"
#include "tests/support/wirecodes.h"

#include <algorithm>
#include <set>
#include <thread>
#include <cstdio>

namespace ts::nesting {

namespace {

constexpr int32_t kFormStyle = 0x00CB0000;    // caption, system menu, minimize and maximize boxes
constexpr int32_t kDialogStyle = 0x00C80080;  // modal frame, caption, system menu
constexpr int kMeterSteps = 10;

std::string hexCode(uint16_t code) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", code);
    return text;
}

std::string describe(const Message& m) { return std::to_string(m.objectId) + " " + hexCode(m.code); }

std::vector<Message> control(uint16_t create, uint16_t id, uint16_t window, int x, int y, int w, int h) {
    return {{1, create, {f::HandleC(id), f::HandleC(window)}},
            {id, wire::ZR_SETPARENTWINDOW, {f::HandleC(window)}},
            {id,
             wire::ZR_SETBOUNDS,
             {f::Boolean(false), f::Coords(x), f::Coords(y), f::Coords(w), f::Coords(h)}}};
}

// The edit fields and server buttons of a window, appended.
void addControls(std::vector<Message>& m, const WindowLayout& layout, const char* const captions[]) {
    int y = 16;
    for (uint16_t id : layout.edits) {
        for (Message& c : control(wire::ZR_CREATEGET, id, layout.id, 16, y, 200, 24))
            m.push_back(std::move(c));
        m.push_back({id, wire::ZR_UPDATECLIENTVALUE, {f::Value(v::C(std::string(12, ' ')))}});
        m.push_back({id, wire::ZR_SHOW, {}});
        y += 34;
    }
    if (layout.combo) {
        for (Message& c : control(wire::ZR_CREATECOMBOBOX, layout.combo, layout.id, 16, y, 200, 22))
            m.push_back(std::move(c));
        m.push_back({layout.combo, wire::ZR_SETCOMBOARRAY, {f::StringList({"A=Azul", "V=Verde", "R=Rosa"})}});
        m.push_back({layout.combo, wire::ZR_UPDATECLIENTVALUE, {f::Value(v::N(1))}});
        m.push_back({layout.combo, wire::ZR_SHOW, {}});
        y += 34;
    }
    int x = 16;
    for (size_t i = 0; i < layout.buttons.size(); ++i) {
        const uint16_t id = layout.buttons[i];
        for (Message& c : control(wire::ZR_CREATEPUSHBUTTON, id, layout.id, x, y + 8, 100, 28))
            m.push_back(std::move(c));
        m.push_back({id, wire::ZR_SETTEXT, {f::String(captions[i])}});
        m.push_back({id, wire::ZR_HASSRVCLICK, {f::Boolean(true)}});
        m.push_back({id, wire::ZR_SHOW, {}});
        x += 110;
    }
}

}  // namespace

uint64_t Random::next() {
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

WindowLayout formLayout() { return {kForm, {101, 102, 103}, {104, 105, 106}, 109, true}; }

bool isDialog(uint16_t id) { return id >= kFirstDialog && id % 10 == 0; }

WindowLayout dialogLayout(uint16_t d) {
    // Every other dialog closes on Escape.
    return {d, {uint16_t(d + 1), uint16_t(d + 2)}, {uint16_t(d + 3), uint16_t(d + 4)}, uint16_t(d + 5), (d / 10) % 2 == 0};
}

uint16_t windowOf(uint16_t id) {
    if (id >= kForm && id < kForm + 10) return kForm;
    if (id >= kFirstDialog) return uint16_t(id - id % 10);
    return 0;
}

std::string toString(const UserAction& a) {
    static const char* const names[] = {"Tab",    "Shift+Tab", "type", "click into", "click on",   "Space",
                                        "Alt+F4", "Escape",    "Down", "click into combo", "answer box with", "wait"};
    std::string out = names[a.kind];
    if (a.kind == UserAction::Type) out += " \"" + a.text + "\"";
    else if (a.kind == UserAction::Wait) out += " " + std::to_string(a.target) + " ms";
    else if (a.kind == UserAction::ClickEdit || a.kind == UserAction::ClickButton || a.kind == UserAction::ClickCombo ||
             a.kind == UserAction::AnswerBox)
        out += " " + std::to_string(a.target);
    return out;
}

UserAction nextAction(Random& user, uint16_t front, bool pauses) {
    UserAction a;
    if (front == kBox) {
        a.kind = UserAction::AnswerBox;
        a.target = uint16_t(user.below(2));
        return a;
    }
    const WindowLayout w = front == kForm ? formLayout() : dialogLayout(front);
    struct Weighted {
        UserAction::Kind kind;
        int weight;
    };
    const Weighted table[] = {
        {UserAction::Tab, 18},       {UserAction::BackTab, 6},
        {UserAction::Type, 14},      {UserAction::ClickEdit, 14},
        {UserAction::ClickButton, 30}, {UserAction::Space, 4},
        {UserAction::Close, front == kForm ? 2 : 9}, {UserAction::Escape, w.escapeCloses ? 6 : 2},
        {UserAction::Down, 4},       {UserAction::ClickCombo, 5},
        {UserAction::Wait, pauses ? 8 : 0},
    };
    int total = 0;
    for (const Weighted& t : table) total += t.weight;
    int pick = user.below(total);
    for (const Weighted& t : table) {
        if (pick < t.weight) {
            a.kind = t.kind;
            break;
        }
        pick -= t.weight;
    }
    switch (a.kind) {
    case UserAction::Type: {
        const int n = 1 + user.below(4);
        for (int i = 0; i < n; ++i) a.text += char('a' + user.below(26));
        break;
    }
    case UserAction::ClickEdit: a.target = w.edits[size_t(user.below(int(w.edits.size())))]; break;
    case UserAction::ClickButton: a.target = w.buttons[size_t(user.below(int(w.buttons.size())))]; break;
    case UserAction::ClickCombo: a.target = w.combo; break;
    case UserAction::Wait: a.target = uint16_t(300 + 100 * user.below(20)); break;
    default: break;
    }
    return a;
}

namespace {

class Generator {
public:
    Generator(Session& s, const Options& o, Shared& shared)
        : m_s(s), m_o(o), m_sh(shared), m_rng(o.seed * 0x2545F4914F6CDD1Dull + 1) {}

    void run() {
        // The announcement: the form goes out inside it, and it is answered by the session's end.
        std::optional<Received> first = m_s.nextOrClose();
        if (!first) return;
        note(first->message);
        if (first->message.code != wire::ZR_REMOTESTARTED)
            mismatch("the first message is " + describe(first->message));
        m_frames.push_back(Frame::client(first->message));
        sendForm();
        while (!m_done) {
            std::optional<Received> next = readNext();
            if (!next) {
                trace("the client closed");
                return;
            }
            handle(next->message);
        }
        // The client closes after the quit; a late message is no error.
        while (m_s.nextOrClose()) {
        }
    }

private:
    struct Frame {
        bool own = false;
        Message request;  // the client's request
        uint16_t objectId = 0;
        enum Kind { Request, Dialog, Box } kind = Request;
        bool onItsOwn = false;  // sent by the server's timer, not inside a request
        // A request of the client that crossed a dialog the server opened on its own: the client
        // reads the dialog inside this request's exchange, so the request is outer there while it is
        // inner here. Only its answer (and messages that wait for nothing) can go inside it: a
        // request of the server's would reach the client only inside the dialog's level.
        bool crossed = false;
        static Frame client(const Message& m, bool crossed = false) {
            Frame f;
            f.request = m;
            f.objectId = m.objectId;
            f.crossed = crossed;
            return f;
        }
        static Frame server(Kind k, uint16_t id, bool onItsOwn = false) {
            Frame f;
            f.own = true;
            f.kind = k;
            f.objectId = id;
            f.onItsOwn = onItsOwn;
            return f;
        }
    };
    struct DialogState {
        uint16_t parent = 0;
        bool ended = false;
    };

    Session& m_s;
    const Options& m_o;
    Shared& m_sh;
    Random m_rng;
    std::vector<Frame> m_frames;
    std::map<uint16_t, DialogState> m_dialogs;  // open on the server's side (not yet answered)
    std::set<uint16_t> m_endedWindows;  // every window the server has ended
    std::vector<Message> m_out;  // messages for the next pack (frees, ends)
    int m_nextDialog = 1;
    int m_ownMeters = 0;  // meter positions sent on the server's own, not yet answered
    int m_meterStep = 0;
    int m_titles = 0;
    // A request the server sent on its own that the client has not read yet for sure (it reads
    // everything sent before its next exchange): one at a time.
    bool m_ownUnread = false;
    bool m_ownDialogUnread = false;
    bool m_crossing = false;  // the request read last crossed a dialog sent on the server's own
    bool m_done = false;
    bool m_quiet = false;  // silent, or the protocol broken: nothing more is answered
    // An object no control of the session has.
    static constexpr uint16_t kNobody = 999;
    // The object of an answer sent between exchanges that the client has not read yet (0: none).
    uint16_t m_pendingBreak = 0;
    int m_breakPut = 0;  // requests the break was put off by

    // ---- bookkeeping shared with the test ----

    void trace(const std::string& line) {
        std::lock_guard<std::mutex> g(m_sh.lock);
        m_sh.trace.push_back(line);
    }
    void note(const Message& m) {
        std::lock_guard<std::mutex> g(m_sh.lock);
        ++m_sh.received;
        m_sh.messages.push_back(m);
        m_sh.trace.push_back("client: " + describe(m));
    }
    void mismatch(const std::string& what) {
        {
            std::lock_guard<std::mutex> g(m_sh.lock);
            if (m_sh.mismatch.empty()) m_sh.mismatch = what;
        }
        throw ScriptError("nesting: " + what);
    }
    void publish() {
        std::lock_guard<std::mutex> g(m_sh.lock);
        m_sh.openDialogs.clear();
        for (const Frame& f : m_frames)
            if (f.own && f.kind == Frame::Dialog && f.objectId != kForm) {
                auto it = m_dialogs.find(f.objectId);
                if (it != m_dialogs.end() && !it->second.ended) m_sh.openDialogs.push_back(f.objectId);
            }
        m_sh.deepest = std::max(m_sh.deepest, int(m_sh.openDialogs.size()));
        m_sh.idle = !m_frames.empty() && m_frames.back().own;
    }
    void send(std::vector<Message> pack) {
        std::vector<Message> all = std::move(m_out);
        m_out.clear();
        all.insert(all.end(), pack.begin(), pack.end());
        std::string what;
        for (const Message& m : all) what += " " + describe(m);
        trace("server:" + what);
        m_s.sendPack(all);
    }

    // ---- reading ----

    std::optional<Received> readNext() {
        publish();
        // The server's own timer between two reads: while it waits for the client (its innermost
        // frame is a request of its own), now and then it sends a request on its own, which the
        // client reads inside its next exchange.
        const Frame& top = m_frames.back();
        // A dialog only over a window that waits for its user: over a box, a meter or an ended
        // dialog the client's answer to it may cross the dialog, which the client would then read
        // inside none of its exchanges.
        const bool overWindow = top.own && top.kind == Frame::Dialog &&
                                (top.objectId == kForm || (m_dialogs.count(top.objectId) && !m_dialogs[top.objectId].ended));
        if (m_o.breakWith == Options::Break::Unsolicited && m_o.breakAt > 0 && !m_quiet && !m_sh.windDown &&
            top.own && !m_ownUnread && m_pendingBreak == 0 && requestsSoFar() >= m_o.breakAt &&
            !m_s.arrivesWithin(std::chrono::milliseconds(20 + m_rng.below(300)))) {
            // An answer nobody asked for, between two requests of the client: it reads it inside
            // its next exchange.
            trace("server's timer: an answer nobody asked for");
            answerAhead(kNobody);
        }
        if (!m_quiet && !m_sh.windDown && top.own && !m_ownUnread &&
            !m_s.arrivesWithin(std::chrono::milliseconds(20 + m_rng.below(300)))) {
            if (m_ownMeters == 0 && m_rng.chance(25)) {
                m_meterStep = m_meterStep % kMeterSteps + 1;
                trace("server's timer: meter");
                send({{kFormMeter, wire::ZR_SETMETERPOSITION, {f::Int(m_meterStep)}}});
                ++m_ownMeters;
                m_ownUnread = true;
            } else if (overWindow && openCount() < m_o.maxDialogs && m_rng.chance(15)) {
                trace("server's timer: dialog");
                openDialog(true);
                m_ownUnread = true;
                m_ownDialogUnread = true;
            } else if (m_o.strict && overWindow && top.objectId != kForm && m_rng.chance(45)) {
                // The dialog in front ended on the server's own while its user works in it: the
                // client reads the end inside its next exchange, which may be a request of that
                // very dialog, crossing the end.
                endDialog(top.objectId, "on its own");
                {
                    std::lock_guard<std::mutex> g(m_sh.lock);
                    ++m_sh.endsOnItsOwn;
                }
                send({});
            }
            publish();
        }
        std::optional<Received> next = m_s.nextOrClose();
        if (next) {
            note(next->message);
            // A waited request: the exchange it makes reads whatever the server sent before.
            if (waits(next->message.code) && next->message.code != wire::ZR_RETURN) {
                if (m_o.answerDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(m_o.answerDelayMs));
                m_crossing = m_ownDialogUnread;
                m_ownUnread = m_ownDialogUnread = false;
                // An answer sent between exchanges: the exchange of this request reads it, unless
                // it is for this request's object (then taken as its answer, and the server is
                // one answer ahead until a request of another object comes).
                // While a request of that object is still open further out, the client may take
                // the surplus answer for that one's (nothing tells them apart): the server stays one
                // answer ahead, and the answer it gives that request later is then the stray.
                if (m_pendingBreak != 0 && next->message.objectId != m_pendingBreak && !requestOpen(m_pendingBreak))
                    brokeNow();
            }
        }
        return next;
    }

    static bool waits(uint16_t code) { return (code & wire::BIT_COMMIT) || clientWaitsWithoutCommit(code); }

    // A window the server has ended (its form or one of its dialogs, answered or not yet).
    bool endedWindow(uint16_t id) const { return m_endedWindows.count(windowOf(id)) != 0; }

    void handle(const Message& m) {
        if (m.code == wire::ZR_ACKL) return;
        if (m_quiet) return;
        if (m.code == wire::ZR_ACTION) {
            std::lock_guard<std::mutex> g(m_sh.lock);
            ++m_sh.ticks;
        }
        if (m_o.strict && m.code != wire::ZR_RETURN && endedWindow(m.objectId)) {
            // A strict server has forgotten the window: what comes for it is not answered.
            if (waits(m.code)) {
                trace("server: leaves " + describe(m) + " of an ended window unanswered");
                std::lock_guard<std::mutex> g(m_sh.lock);
                ++m_sh.leftUnanswered;
            }
            return;
        }
        if (m.code == wire::ZR_RETURN) {
            if (m.objectId == kFormMeter && m_ownMeters > 0) {
                --m_ownMeters;
                return;
            }
            const Frame& top = m_frames.back();
            if (!top.own || top.objectId != m.objectId)
                mismatch("an answer for " + std::to_string(m.objectId) + " while the server waits for " +
                         (top.own ? "its request to " : "its own answer to ") + std::to_string(top.objectId));
            endOwn();
            resume();
            return;
        }
        if (!waits(m.code)) return;  // a value, the coordinates: nothing to answer
        int requests;
        {
            std::lock_guard<std::mutex> g(m_sh.lock);
            requests = ++m_sh.requests;
        }
        if (m_o.silentAfter > 0 && requests > m_o.silentAfter) {
            m_quiet = true;
            {
                std::lock_guard<std::mutex> g(m_sh.lock);
                m_sh.silent = true;
            }
            trace("server: silent from here on");
            return;
        }
        m_frames.push_back(Frame::client(m, m_crossing));
        m_crossing = false;
        if (m_o.breakAt > 0 && requests == m_o.breakAt + m_breakPut) {
            switch (m_o.breakWith) {
            case Options::Break::WaitedNotLast: return breakProtocol();
            case Options::Break::Stray: return strayAnswer();
            case Options::Break::Second:
                // A second answer while an outer exchange of the same object is still open is that
                // exchange's answer for the client (an answer names its object, not its request):
                // nothing out of step it could see. The break waits for a request without one.
                if (openBelow(m.objectId)) {
                    ++m_breakPut;
                    break;
                }
                return secondAnswer();
            case Options::Break::Unsolicited: break;
            }
        }
        decide();
    }

    // The server's own request at the top has its answer.
    void endOwn() {
        const Frame f = m_frames.back();
        m_frames.pop_back();
        if (f.kind != Frame::Dialog) return;
        m_dialogs.erase(f.objectId);
        m_out.push_back({f.objectId, wire::ZR_FREE, {}});
        if (f.objectId == kForm) {
            // The form's activation: the session ends. Marked before the quit goes out: a client
            // quick to end must not find the session ended before the server says it ended it.
            {
                std::lock_guard<std::mutex> g(m_sh.lock);
                m_sh.ended = true;
            }
            send({{1, wire::ZR_QUIT, {}}});
            m_done = true;
            return;
        }
        std::lock_guard<std::mutex> g(m_sh.lock);
        ++m_sh.dialogsEnded;
    }

    void resume() {
        if (!m_done && !m_frames.empty() && !m_frames.back().own) decide();
    }

    // ---- the server's choices for the request on top ----

    int openCount() const {
        int n = 0;
        for (const auto& [id, d] : m_dialogs) n += !d.ended && id != kForm;
        return n;
    }

    void decide() {
        const Message request = m_frames.back().request;
        if (m_frames.size() == 1) {
            // The announcement under everything: the form has ended with its activation's answer.
            return;
        }
        if (m_sh.windDown) return windDownAnswer();
        // A request of a window the server has ended (one that crossed the end, or one read before
        // it whose work is done): a server done with the window only answers it. The client may no
        // longer wait for it (it crossed the end), and work inside it would reach the client outside
        // any request of its own.
        if (endedWindow(request.objectId)) return answer();
        const uint16_t window = windowOf(request.objectId);
        const bool fromDialog = isDialog(window) && m_dialogs.count(window) && !m_dialogs[window].ended;
        const bool automatic = request.code == wire::ZR_TWINHASFOCUS || request.code == wire::ZR_TWINSTATE;
        if (m_frames.back().crossed) {
            // A strict server may end the request's own dialog inside it and, done with the dialog,
            // leave the request unanswered: the client, busy with the dialog the server opened on
            // its own, reads the end in an exchange nested inside that dialog's handling, further
            // in than the request.
            if (m_o.strict && fromDialog && m_rng.chance(60)) {
                endDialog(window, "inside a crossed request");
                m_frames.pop_back();
                trace("server: leaves " + describe(request) + " of the dialog it ended unanswered");
                {
                    std::lock_guard<std::mutex> g(m_sh.lock);
                    ++m_sh.leftUnanswered;
                    ++m_sh.crossedUnanswered;
                }
                send({});
                return resume();
            }
            // Inside a crossed request only its answer, an end now and then.
            if (m_rng.chance(20)) endSomeDialog(window);
            return answer();
        }
        // A close of a dialog ends it mostly; of the form, never (it asks at most).
        if (request.code == wire::ZR_SYSCLOSE) {
            const int pick = m_rng.below(100);
            if (fromDialog && pick < 65) {
                endDialog(window, "its close");
                return answer();
            }
            if (pick < 80) return answer();
            return askBox();
        }
        // "Ok" of a dialog ends it mostly.
        if (request.code == wire::ZR_CLICK && fromDialog && request.objectId == window + 3 &&
            m_rng.chance(60)) {
            endDialog(window, "its Ok");
            return answer();
        }
        bool ended = false;
        for (;;) {
            const int open = openCount();
            const int wAnswer = 50, wDialog = open < m_o.maxDialogs ? (automatic ? 10 : 25) : 0;
            const int wEnd = open > 0 && !ended ? 14 : 0, wBox = automatic ? 2 : 5;
            int pick = m_rng.below(wAnswer + wDialog + wEnd + wBox);
            if ((pick -= wAnswer) < 0) return answer();
            if ((pick -= wDialog) < 0) return openDialog(false);
            if ((pick -= wEnd) < 0) {
                endSomeDialog(window);
                ended = true;
                continue;
            }
            return askBox();
        }
    }

    void answer() {
        const Frame f = m_frames.back();
        m_frames.pop_back();
        std::vector<Message> pack;
        const uint16_t window = windowOf(f.request.objectId);
        if (window && m_rng.chance(30) && (window == kForm || (m_dialogs.count(window) && !m_dialogs[window].ended)))
            pack.push_back({window, wire::ZR_SETTEXT, {f::String("Resposta " + std::to_string(++m_titles))}});
        pack.push_back({f.request.objectId, wire::ZR_RETURN, {}});
        if (!m_frames.empty() && m_frames.back().own && m_frames.back().onItsOwn && m_frames.back().kind == Frame::Dialog) {
            std::lock_guard<std::mutex> g(m_sh.lock);
            ++m_sh.outerFirst;
        }
        send(std::move(pack));
        resume();
    }

    // Ends the dialog and every open dialog under it (its children go with it).
    void endDialog(uint16_t d, const char* why) {
        std::vector<uint16_t> ending{d};
        for (size_t i = 0; i < ending.size(); ++i)
            for (auto& [id, st] : m_dialogs)
                if (st.parent == ending[i] && std::find(ending.begin(), ending.end(), id) == ending.end())
                    ending.push_back(id);
        for (uint16_t e : ending) {
            DialogState& st = m_dialogs[e];
            if (st.ended) continue;
            st.ended = true;
            m_endedWindows.insert(e);
            m_out.push_back({e, wire::ZR_FORMEND, {}});
            trace("server: ends " + std::to_string(e) + " (" + why + ")");
        }
    }

    void endSomeDialog(uint16_t window) {
        std::vector<uint16_t> open;
        for (const Frame& f : m_frames)
            if (f.own && f.kind == Frame::Dialog && f.objectId != kForm && !m_dialogs[f.objectId].ended)
                open.push_back(f.objectId);
        if (open.empty()) return;
        const int pick = m_rng.below(100);
        uint16_t d = open.back();  // the innermost
        if (pick >= 50 && pick < 75 && isDialog(window) && m_dialogs.count(window) && !m_dialogs[window].ended) d = window;
        else if (pick >= 75) d = open[size_t(m_rng.below(int(open.size())))];
        endDialog(d, "inside a request");
    }

    std::vector<Message> dialogMessages(uint16_t d, uint16_t parent) {
        const int depth = openCount();
        std::vector<Message> m{
            {1, wire::ZR_CREATEDIALOG, {f::HandleC(d), f::HandleC(parent)}},
            {d, wire::ZR_SETSTYLE, {f::Int(kDialogStyle)}},
            {d, wire::ZR_SETTEXT, {f::String("Dialogo " + std::to_string((d - kFirstDialog) / 10 + 1))}},
            {d,
             wire::ZR_SETBOUNDS,
             {f::Boolean(false), f::Coords(120 + 40 * (depth % 13)), f::Coords(120 + 30 * (depth % 13)),
              f::Coords(360), f::Coords(220)}}};
        const WindowLayout layout = dialogLayout(d);
        if (layout.escapeCloses) m.push_back({d, wire::ZR_ESCCLOSE, {f::Boolean(true)}});
        static const char* const captions[] = {"Ok", "Outro"};
        addControls(m, layout, captions);
        if (m_o.strict) {
            // Its ticks (each a waited request) come while the dialog is the window in front.
            const uint16_t timer = uint16_t(d + 6);
            m.push_back({1, wire::ZR_CREATETIMER, {f::HandleC(timer), f::HandleC(d)}});
            m.push_back({timer, wire::ZR_HASSRVACTION, {f::Boolean(true)}});
            m.push_back({timer, wire::ZR_SETENABLED, {f::Boolean(true)}});
        }
        m.push_back({d, wire::ZR_SHOW, {}});
        return m;
    }

    uint16_t newDialog() {
        const uint16_t d = uint16_t(kFirstDialog + 10 * (m_nextDialog++ - 1));
        // Its parent: the form, or the innermost open dialog.
        uint16_t parent = kForm;
        for (auto it = m_frames.rbegin(); it != m_frames.rend(); ++it)
            if (it->own && it->kind == Frame::Dialog && it->objectId != kForm && !m_dialogs[it->objectId].ended) {
                if (m_rng.chance(50)) parent = it->objectId;
                break;
            }
        m_dialogs[d] = DialogState{parent, false};
        std::lock_guard<std::mutex> g(m_sh.lock);
        ++m_sh.dialogsOpened;
        return d;
    }

    void openDialog(bool onItsOwn) {
        const uint16_t d = newDialog();
        std::vector<Message> pack = dialogMessages(d, m_dialogs[d].parent);
        pack.push_back({d, wire::ZR_FORMACTIVATE, {}});
        trace("server: opens " + std::to_string(d) + " under " + std::to_string(m_dialogs[d].parent) +
              (onItsOwn ? " on its own" : ""));
        m_frames.push_back(Frame::server(Frame::Dialog, d, onItsOwn));
        send(std::move(pack));
    }

    void askBox() {
        {
            std::lock_guard<std::mutex> g(m_sh.lock);
            ++m_sh.boxes;
        }
        m_frames.push_back(Frame::server(Frame::Box, kBox));
        send({{1, wire::ZR_MESSAGEBOX, {f::String("Continuar?"), f::String("Pergunta"), f::Int(0x24)}}});
    }

    int requestsSoFar() const {
        std::lock_guard<std::mutex> g(m_sh.lock);
        return m_sh.requests;
    }

    // Whether a request of the client's for `id` is open.
    bool requestOpen(uint16_t id) const {
        for (const Frame& f : m_frames)
            if (!f.own && f.kind == Frame::Request && f.objectId == id) return true;
        return false;
    }

    // Whether a request of the client's for `id` is open below the one on top.
    bool openBelow(uint16_t id) const {
        for (size_t i = 0; i + 1 < m_frames.size(); ++i)
            if (!m_frames[i].own && m_frames[i].kind == Frame::Request && m_frames[i].objectId == id) return true;
        return false;
    }

    void brokeNow() {
        std::lock_guard<std::mutex> g(m_sh.lock);
        m_sh.broke = true;
        m_quiet = true;
    }

    // The request on top answered by an answer naming another object (one no control has).
    void strayAnswer() {
        m_frames.pop_back();
        trace("server: answers with an answer for another object");
        brokeNow();
        send({{kNobody, wire::ZR_RETURN, {}}});
    }

    // The request on top answered, then answered again in a pack of its own.
    void secondAnswer() {
        const uint16_t id = m_frames.back().request.objectId;
        m_frames.pop_back();
        send({{id, wire::ZR_RETURN, {}}});
        trace("server: answers " + std::to_string(id) + " a second time");
        answerAhead(id);
        resume();
    }

    // An answer sent between the client's exchanges: from now on the session may end at any time.
    void answerAhead(uint16_t id) {
        {
            std::lock_guard<std::mutex> g(m_sh.lock);
            m_sh.answeredAhead = true;
        }
        m_pendingBreak = id;
        m_s.sendPack({{id, wire::ZR_RETURN, {}}});
    }

    void breakProtocol() {
        // A waited request that is not the last message of its pack.
        {
            std::lock_guard<std::mutex> g(m_sh.lock);
            m_sh.broke = true;
        }
        m_quiet = true;
        const uint16_t d = newDialog();
        std::vector<Message> pack = dialogMessages(d, m_dialogs[d].parent);
        pack.push_back({d, wire::ZR_FORMACTIVATE, {}});
        pack.push_back({kForm, wire::ZR_SETTEXT, {f::String("Fora do protocolo")}});
        trace("server: breaks the protocol (a waited request before the end of its pack)");
        send(std::move(pack));
    }

    // Winding down: every open dialog ends inside the request on top, and the form too once the
    // request below is the form's activation.
    void windDownAnswer() {
        for (auto it = m_frames.rbegin(); it != m_frames.rend(); ++it)
            if (it->own && it->kind == Frame::Dialog && it->objectId != kForm) endDialog(it->objectId, "the end");
        const Frame f = m_frames.back();
        m_frames.pop_back();
        const Frame& below = m_frames.back();
        std::vector<Message> pack;
        if (below.own && below.kind == Frame::Dialog && below.objectId == kForm && openCount() == 0 && !m_formEnded) {
            m_formEnded = true;
            m_endedWindows.insert(kForm);
            pack.push_back({kForm, wire::ZR_FORMEND, {}});
            trace("server: ends the form");
        }
        pack.push_back({f.request.objectId, wire::ZR_RETURN, {}});
        send(std::move(pack));
        resume();
    }
    bool m_formEnded = false;

    void sendForm() {
        const WindowLayout layout = formLayout();
        std::vector<Message> m{{1, wire::ZR_CREATEFORM, {f::HandleC(kForm), f::HandleC(1)}},
                               {kForm, wire::ZR_SETSTYLE, {f::Int(kFormStyle)}},
                               {kForm, wire::ZR_SETTEXT, {f::String("Formulario")}}};
        static const char* const captions[] = {"Um", "Dois", "Tres"};
        addControls(m, layout, captions);
        m.push_back({kForm, wire::ZR_ESCCLOSE, {f::Boolean(true)}});
        for (Message& c : control(wire::ZR_CREATEMETER, kFormMeter, kForm, 16, 230, 340, 14))
            m.push_back(std::move(c));
        m.push_back({kFormMeter, wire::ZR_SETMETERTOTAL, {f::Int(kMeterSteps)}});
        m.push_back({kFormMeter, wire::ZR_SHOW, {}});
        m.push_back({kForm, wire::ZR_SHOW, {}});
        m.push_back({kForm, wire::ZR_FORMACTIVATE, {}});
        m_dialogs[kForm] = DialogState{1, false};
        m_frames.push_back(Frame::server(Frame::Dialog, kForm));
        trace("server: the form");
        send(std::move(m));
    }
};

}  // namespace

void serve(Session& session, const Options& options, Shared& shared) {
    Generator g(session, options, shared);
    g.run();
}

Script& addNesting(Script& script, const Options& options, Shared& shared) {
    return script.call("nesting", [&options, &shared](Session& s) { serve(s, options, shared); });
}

}  // namespace ts::nesting
