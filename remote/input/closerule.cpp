#include "remote/input/closerule.h"

#include "remote/input/eventbuffer.h"

namespace closerule {

bool bringsQuestion(const Waits& waits) {
    return !waits.formEnded && waits.serverSilentMs >= kSilentServerMs;
}

Course decide(const QObject* form, Door door, const Waits& waits) {
    if (waits.formEnded) return Course::Drop;
    // The held close itself, reached by the replay: what a close does with nothing waiting, where
    // it lands - refused by a window still below a box of the client's own (as typed slowly then).
    if (door == Door::Replay) return waits.blocked ? Course::Drop : Course::Go;
    const bool silent = bringsQuestion(waits);
    // A close of the form is kept already: it is carried out once. Made again while the server is
    // silent it brings the question (the person asks to get out). Not so the 4GL program's: its
    // close ends nothing (it is refused), so each one made is kept in its place, as a key is.
    if (door != Door::Escape && door != Door::Program && waits.buffer && waits.buffer->holdsCloseOf(form))
        return silent ? Course::Ask : Course::Drop;
    // While the form waits (or holds input not replayed yet) the close goes behind what is held,
    // whatever the door - a box over the form (the wait box, the server's message box) swallows
    // none. Escape is a key: it is held in its place as the key pressed and means, at the replay,
    // what it means where it lands. The question comes as well should the server stay silent
    // (the session watches it).
    if (waits.formWaits) return Course::Hold;
    // The form waits for nothing, yet the session waits on a silent server on its behalf.
    if (silent) return Course::Ask;
    // A window below a box of the client's own modal stack refuses the close: the box over it is
    // answered first. The window stays, and nothing reaches the server.
    if (waits.blocked) return Course::Drop;
    return Course::Go;
}

}  // namespace closerule
