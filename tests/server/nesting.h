// Dialogs inside requests: a seeded, replayable generator of sessions in which the server opens
// modal dialogs inside the client's waited requests, answers the requests in every order the
// protocol allows and ends dialogs inside later requests, while the user tabs, types and clicks in
// whichever window is in front.
//
// The server is a lockstep peer with a stack: a waited request of the client that it reads goes on
// top (a frame of the client's), and it either answers it, or first sends messages of its own inside
// it - a new modal dialog (ZR_CREATEDIALOG ... ZR_FORMACTIVATE) or a message box (each a waited
// request of its own, a frame of the server's on top), the end of an open dialog (ZR_FORMEND), a
// title. A request of a window it has ended it only answers (a strict server not even that). While it waits for the answer to a request of its own it reads what the
// client sends: a request of the client nests (the user inside a dialog the server opened), the
// answer ends the request. What it answers is always its innermost frame; the client sees an outer
// request answered first when the server sent a request on its own (its timer, between two reads:
// a meter's position or a dialog) that crossed a request of the client's: the client reads the
// server's request inside its own exchange, and the server reads the client's request inside the
// wait for its own - the two stacks then nest the other way round, as on a real server. Meter
// positions (sent on the server's own only) are answered by the client whenever it executes them,
// in no order a stack could keep: the server takes their answers whenever they come.
//
// Every choice comes from the seed: the same seed and the same messages of the client make the same
// session. The user's side (`nextAction`) draws from a stream of its own of the same seed and
// names what to do in the window in front: the test carries it out (real X input) and checks that
// the window in front takes input whenever the server waits for the client.
//
// Object ids: the form 100 (edit fields 101 to 103, server buttons 104 to 106, a meter 107, a combo
// box 109; Escape asks to close it); the n-th dialog 1000 + 10 * n (edit fields +1 and
// +2, server buttons +3 "Ok" and +4 "Outro", a combo box +5, for a strict server a timer +6; every
// other one closes on Escape);
// message boxes speak for object 1. Escape in a combo box asks the server to undo its value
// (ZR_UNDOSERVERVALUE, waited without the commit bit) and goes on to the window, which may ask to
// close: the two requests of one key, as in the demonstration whose close answer seemed lost.
#pragma once
#include "tests/server/server.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace ts::nesting {

constexpr uint16_t kForm = 100;
constexpr uint16_t kFormMeter = 107;
constexpr uint16_t kFirstDialog = 1010;
constexpr uint16_t kBox = 1;  // a message box's requests and answers speak for the session

// A small seeded generator (splitmix64): the same numbers on every platform and library.
class Random {
public:
    explicit Random(uint64_t seed) : m_state(seed) {}
    uint64_t next();
    // From 0 to n - 1 (0 when n is 0).
    int below(int n) { return n > 0 ? int(next() % uint64_t(n)) : 0; }
    // True `percent` times in a hundred.
    bool chance(int percent) { return below(100) < percent; }

private:
    uint64_t m_state;
};

// The controls of a window the generator makes.
struct WindowLayout {
    uint16_t id = 0;
    std::vector<uint16_t> edits;
    std::vector<uint16_t> buttons;
    uint16_t combo = 0;
    bool escapeCloses = false;
};
WindowLayout formLayout();
WindowLayout dialogLayout(uint16_t dialogId);
// The window (form or dialog) of a control or window id; 0 for none.
uint16_t windowOf(uint16_t id);
bool isDialog(uint16_t id);

// What the user does next in the window in front.
struct UserAction {
    enum Kind {
        Tab,          // Tab (focus to the next control)
        BackTab,      // Shift+Tab
        Type,         // types `text` into the control that has the focus
        ClickEdit,    // a click into edit field `target`
        ClickButton,  // a click on server button `target`
        Space,        // the space bar (a server button that has the focus clicks)
        Close,        // Alt+F4 on the window
        Escape,
        Down,         // the Down arrow (a combo box that has the focus takes the next entry)
        ClickCombo,   // a click into combo box `target`'s text (its list opens; the next key or click closes it)
        AnswerBox,    // a box in front: a click on its button `target` (0 the first, 1 the second)
        Wait,         // nothing for `target` hundreds of milliseconds (the window's timer may tick)
    } kind = Tab;
    uint16_t target = 0;
    std::string text;
};
std::string toString(const UserAction& a);
// The user's next action in window `front` (the form, a dialog, or kBox for a message box); with
// `pauses`, now and then a pause (Wait).
UserAction nextAction(Random& user, uint16_t front, bool pauses = false);

struct Options {
    uint64_t seed = 1;
    // Dialogs open at once at most.
    int maxDialogs = 13;
    // How the server breaks the protocol at `breakAt`.
    enum class Break {
        WaitedNotLast,  // a waited request of its own that is not the last message of its pack
        Stray,          // the request answered with an answer naming another object
        Second,         // the request answered twice (the second answer in a pack of its own)
        Unsolicited,    // an answer nobody asked for, sent on its own while it waits for the client
    } breakWith = Break::WaitedNotLast;
    // The request (counted from 1) inside which (or, for an unsolicited answer, after which) the
    // server breaks the protocol. 0: never.
    int breakAt = 0;
    // The request (counted from 1) after which the server says nothing more (it reads on until the
    // client closes). 0: never.
    int silentAfter = 0;
    // A server at a distance (0: it answers at once): a waited request of the client is taken up
    // this many milliseconds after it came.
    int answerDelayMs = 0;
    // A strict server: it answers no request of a window it has ended (the client's requests that
    // crossed the end stay unanswered, and so does one that crossed a dialog it sent on its own and
    // inside which it ended the request's dialog), ends the innermost dialog on its own now and then
    // (a lone ZR_FORMEND while it waits for the client), and gives every dialog a timer whose ticks
    // are waited requests.
    bool strict = false;
};

// What the server does and has open, shared with the test (every member under `lock`).
struct Shared {
    mutable std::mutex lock;
    // Set by the test: the server ends every dialog and then the form and the session inside the
    // next requests.
    std::atomic<bool> windDown{false};
    // The server waits for the client with nothing of its own left to do.
    bool idle = false;
    int received = 0;   // messages of the client, answers and acknowledgements included
    int requests = 0;   // waited requests of the client
    // The dialogs open on the server's side (activated, not ended), innermost last.
    std::vector<uint16_t> openDialogs;
    int dialogsOpened = 0;
    int dialogsEnded = 0;
    int boxes = 0;
    int endsOnItsOwn = 0;  // dialogs the strict server ended on its own
    int leftUnanswered = 0;  // requests of ended windows the strict server did not answer
    // Of those, requests that crossed a dialog it sent on its own, inside which it ended their window.
    int crossedUnanswered = 0;
    int ticks = 0;  // timer ticks read
    int outerFirst = 0;  // requests the server answered while one of its own crossed them
    int deepest = 0;     // the most dialogs open at once
    // The protocol break has been sent and the client reads it in the exchange it is in (an answer
    // sent between exchanges: once its next request has come).
    bool broke = false;
    // An answer went out between the client's exchanges (Second, Unsolicited): the client may end
    // the session as soon as any exchange reads it.
    bool answeredAhead = false;
    bool silent = false;
    bool ended = false;  // the quit went out
    // A message of the client that the protocol does not allow here (empty: none).
    std::string mismatch;
    // Every message of the client and every choice of the server, in order.
    std::vector<std::string> trace;
    // The messages of the client, in order.
    std::vector<Message> messages;
};

// Serves one session (after the handshake): the form inside the client's announcement, then the
// generated session until the form has ended and the session quit (or the client closes).
void serve(Session& session, const Options& options, Shared& shared);
Script& addNesting(Script& script, const Options& options, Shared& shared);

}  // namespace ts::nesting
