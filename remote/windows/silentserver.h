#pragma once
// The user's way out of a session whose server has stopped answering.
//
// A close the user asks for (the title bar's button or Alt+F4, a form's or a workspace tab's close
// button, Escape where it closes a form; on a 4GL program's window its close and Escape) while the
// session has waited kSilentServerMs for the server without a word from it asks "O ... Server
// ainda não respondeu. Deseja encerrar a sessão?" (the close itself is kept or let go by the close
// rule, remote/input/README.md); a close that went to
// the server (or was held back behind an unanswered message) and that the server has not acted on
// within that time asks the same question once the time has passed. "Sim" ends the session as the
// user's end (TTerminalThread::endByUser); "Não" or Escape leave it waiting, and the next close asks
// again. Should the server answer again while the question is up, the question goes by itself. A
// close the question takes is kept in the held input and goes back through the close rule once the
// question has gone: held should its form wait again, asked about should the server be silent
// again, carried out once otherwise.
//
// The question is a modal box of its own over the window's top-level window, shown from the event
// loop once the event that brought the close is over - never from inside the window's input hold,
// whose filter would take the box's keys and clicks - so it takes the user's input whatever the
// window is doing with its own. One question at a time per session.
#include "remote/input/closerule.h"

#include <QtGlobal>

#include <functional>

class QEvent;
class QObject;
class QWidget;
class TTerminalMessageHook;

namespace silentserver {

// How long the server may keep the session waiting before a close asks whether to end it.
constexpr qint64 kSilentServerMs = closerule::kSilentServerMs;

// How long the session's server has kept the session waiting without a word (0 when it does not
// keep it waiting, or there is no session).
qint64 silentForMs(const TTerminalMessageHook* session);

// What becomes of a close that the question does not take.
enum class Course {
    // It goes to the server (sent, or held back behind a waited message): should the server then
    // stay silent that long, the question comes all the same.
    ToServer,
    // The window refuses it by itself (a 4GL program's window): nothing of it waits for the server.
    Refused,
};

// The user asked to close `window` (one of the session's): true when the question comes instead
// (the server has been silent that long, or the question is up); false when the close takes its
// course. The question carries no close out by itself: with `again` given for a close that goes to
// the server, the close the question takes is kept in the session's held input against `form`
// (one per form), and the replay once the question has gone ("Não", or taken down by the server's
// answer; "Sim" ends it with the session) runs `again`, which asks the close rule again
// (closerule::Door::Replay). For a window that refuses the close by itself, `again` is what the
// key that asked does should the server answer again while the question is up.
bool userClose(TTerminalMessageHook* session, QWidget* window, std::function<void()> again = {},
               Course course = Course::ToServer, const QObject* form = nullptr);

// The close carried out again: a copy of `event` posted to `receiver`, should it still be there.
// (Posted, the copy is not spontaneous: it is not taken for the user's own input a second time.)
std::function<void()> postAgain(QObject* receiver, const QEvent* event);

// Whether the session's question is up.
bool asking(const TTerminalMessageHook* session);

}  // namespace silentserver
