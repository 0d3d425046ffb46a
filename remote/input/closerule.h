#pragma once
// The one decision about the person's close of a window, in both modes: what becomes of it given
// the form it aims at, the door it came by and what waits. Every door asks here and does what it is
// told; none decides by itself. The rule in words is in README.md beside this file.
#include <QtGlobal>

class QObject;
class TEventBuffer;

namespace closerule {

// How long the server may keep the session waiting without a word before a close asks whether to
// end the session ("... ainda não respondeu. Deseja encerrar a sessão?").
constexpr qint64 kSilentServerMs = 2000;

// The way the close came.
enum class Door {
    // The window manager's close of the form's window or of what holds it (its title bar's button,
    // Alt+F4, a task bar; the workspace folder, the top window).
    Window,
    // The close button of the form's sub-window in a workspace.
    SubWindow,
    // A workspace tab's close button.
    Tab,
    // A box over the form that blocks it: the wait box (its close, Alt+F4, Escape), the server's
    // message box inside an exchange (the window manager's close of the window behind it).
    Box,
    // Escape on a form that closes on it: a key, kept as a key in its place while it is held.
    Escape,
    // The close of a 4GL program's window: the program refuses it ("Cannot be stopped !"). It ends
    // nothing, so each one made is kept in its place (never dropped as a second close).
    Program,
    // The held close carried out by the replay, or a close the silent-server question kept, handed
    // back once the question has gone ("Não", or taken down by the server's answer).
    Replay,
};

// What becomes of it.
enum class Course {
    // Carried out now, as with nothing waiting.
    Go,
    // Kept behind what is held and carried out once, after the wait and after that input.
    Hold,
    // The session's server has been silent kSilentServerMs: the question to end the session comes.
    // The close is kept all the same and carried out once the question has gone ("Não", or taken
    // down by the server's answer) and the wait is over; "Sim" ends it with the session.
    Ask,
    // Nothing: the form has ended, or a close of it is kept already (carried out once; not for the
    // 4GL program's close, kept each time).
    Drop,
};

// What waits when the close comes.
struct Waits {
    // The server has ended the form: it takes nothing more.
    bool formEnded = false;
    // The form (or the 4GL program) waits for the server, or holds input not replayed yet.
    bool formWaits = false;
    // How long the session's server has kept the session waiting without a word (0: it does not).
    qint64 serverSilentMs = 0;
    // The session's held input (null: none).
    const TEventBuffer* buffer = nullptr;
    // The window the close aims at lies below a box of the client's own modal stack (a dialog
    // stacked over it in the workspace): it takes nothing of the person's until that box has gone.
    bool blocked = false;
};

// Whether the person's close brings the question to end the session: the session's server has kept
// it waiting kSilentServerMs without a word (and the form has not ended). `decide` answers Ask by it;
// the silent-server question asks it of every close it is told of and of a close that went to the
// server (its watch), and keeps no measure of its own.
bool bringsQuestion(const Waits& waits);

// The course of the person's close of `form` (the window hook, or the 4GL application object) that
// came by `door`.
Course decide(const QObject* form, Door door, const Waits& waits);

// Whether the course keeps the close in the held input (Hold, Ask).
constexpr bool keeps(Course c) { return c == Course::Hold || c == Course::Ask; }

}  // namespace closerule
