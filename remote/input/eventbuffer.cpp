#include "remote/input/eventbuffer.h"

#include "lib_base/buildvariant.h"
#include "remote/app/eventfilter.h"
#include "remote/input/fourgl.h"
#include "remote/app/tapplication.h"
#include "remote/utils/toolkitprivate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QShortcutEvent>
#include <QWidget>

#include <algorithm>

QEvent::Type THeldCloseEvent::heldCloseType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

THeldCloseEvent::THeldCloseEvent(const QObject* form, std::function<void()> carryOut, std::function<bool()> waits)
    : QEvent(heldCloseType()), m_form(form), m_carryOut(std::move(carryOut)), m_waits(std::move(waits)) {}

TEventBufferKeyEvent::TEventBufferKeyEvent(TEventBuffer* buffer, QEvent::Type type, int key,
                                           Qt::KeyboardModifiers modifiers, const QString& text, bool autoRepeat,
                                           quint16 count)
    : QKeyEvent(type, key, modifiers, text, autoRepeat, count), m_copies(buffer->m_copies) {
    m_copies->live.push_back(this);
}

TEventBufferKeyEvent::~TEventBufferKeyEvent() {
    auto& live = m_copies->live;
    live.erase(std::remove(live.begin(), live.end(), static_cast<const QEvent*>(this)), live.end());
}

namespace {

// The device of the mouse events the buffer makes (its copies and what the replay sends). The
// toolkit keeps the last press's place and time on the device an event names and tells a double
// click from them: a copy on the real mouse, replayed at the place of an earlier gesture between
// the two presses the person is making now, moves that place away and the person's double click
// comes out as two clicks. On a device of their own the copies leave the real mouse's record alone.
const QPointingDevice* replayPointer() {
    static QPointer<QPointingDevice> device;
    if (!device) {
        const QPointingDevice* mouse = QPointingDevice::primaryPointingDevice();
        device = new QPointingDevice(QStringLiteral("lumenfront replay"), -1, QInputDevice::DeviceType::Mouse,
                                     QPointingDevice::PointerType::Generic, mouse->capabilities(), 1,
                                     mouse->buttonCount(), QString(), QPointingDeviceUniqueId(), qApp);
    }
    return device.data();
}

std::unique_ptr<QMouseEvent> copyOf(const QMouseEvent* m) {
    auto copy = std::make_unique<QMouseEvent>(m->type(), m->position(), m->globalPosition(), m->button(), m->buttons(),
                                              m->modifiers(), replayPointer());
    // (kept until the replay: its screen place stays its own when later events are made)
    toolkit::ownPoints(*copy);
    return copy;
}

}  // namespace

TEventBuffer::TEventBuffer()
    : m_copies(std::make_shared<TEventBufferCopies>()), m_gone(std::make_shared<bool>(false)) {}

TEventBuffer::~TEventBuffer() {
    *m_gone = true;
    clear();
}

bool TEventBuffer::add(const QEvent* event, QWidget* receiver) {
    if (!event) return false;
    const QEvent::Type t = event->type();
    if (m_mode == FourGLMode && t != QEvent::KeyPress && t != QEvent::InputMethod && t != QEvent::Shortcut) return false;
    switch (t) {
    case QEvent::KeyPress: {
        const auto* k = static_cast<const QKeyEvent*>(event);
        // 4GL mode keeps plain copies: they are not replay copies the window hooks wait for.
        if (m_mode == FourGLMode)
            m_events.push_back({std::make_unique<QKeyEvent>(QEvent::KeyPress, k->key(), k->modifiers(), k->text(),
                                                            k->isAutoRepeat(), static_cast<quint16>(k->count())),
                                nullptr});
        else
            m_events.push_back({std::make_unique<TEventBufferKeyEvent>(this, QEvent::KeyPress, k->key(), k->modifiers(),
                                                                       k->text(), k->isAutoRepeat(),
                                                                       static_cast<quint16>(k->count())),
                                nullptr});
        return true;
    }
    case QEvent::InputMethod: {
        // Text an input method committed (a dead-key accent) is typing like a key press: it is
        // kept in its place among the keys and replayed as a key with that text.
        const QString text = static_cast<const QInputMethodEvent*>(event)->commitString();
        if (text.isEmpty()) return false;
        if (m_mode == FourGLMode)
            m_events.push_back({std::make_unique<QKeyEvent>(QEvent::KeyPress, 0, Qt::NoModifier, text), nullptr});
        else
            m_events.push_back(
                {std::make_unique<TEventBufferKeyEvent>(this, QEvent::KeyPress, 0, Qt::NoModifier, text, false, 1),
                 nullptr});
        return true;
    }
    case QEvent::Shortcut: {
        const auto* s = static_cast<const QShortcutEvent*>(event);
        m_events.push_back({std::make_unique<QShortcutEvent>(s->key(), s->isAmbiguous()), nullptr});
        return true;
    }
    case QEvent::MouseMove:
        // a move matters only while a button is held: it is part of a drag
        if (static_cast<const QMouseEvent*>(event)->buttons() == Qt::NoButton) return false;
        [[fallthrough]];
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        const auto* m = static_cast<const QMouseEvent*>(event);
        if (!receiver)
            if (TApplication* app = application()) receiver = app->inputReceiver();
        m_events.push_back({copyOf(m), receiver});
        return true;
    }
    default:
        return false;
    }
}

void TEventBuffer::addClose(const QObject* form, std::function<void()> carryOut, std::function<bool()> waits,
                            bool each) {
    if (!carryOut || (!each && holdsCloseOf(form))) return;
    m_events.push_back({std::make_unique<THeldCloseEvent>(form, std::move(carryOut), std::move(waits)), nullptr});
}

bool TEventBuffer::holdsCloseOf(const QObject* form) const {
    return std::any_of(m_events.begin(), m_events.end(), [form](const Entry& e) {
        return e.event->type() == THeldCloseEvent::heldCloseType() &&
               static_cast<const THeldCloseEvent*>(e.event.get())->form() == form;
    });
}

bool TEventBuffer::holdsClose() const {
    return std::any_of(m_events.begin(), m_events.end(),
                       [](const Entry& e) { return e.event->type() == THeldCloseEvent::heldCloseType(); });
}

bool TEventBuffer::isReplayCopy(const QEvent* event) const {
    const auto& live = m_copies->live;
    return event && std::find(live.begin(), live.end(), event) != live.end();
}

namespace {

// The widget a replayed key goes to: the tracked focus widget; in a window where no widget has the
// focus (a form of buttons that take none, a window just closed by the user), the active window
// itself, so that its own keys (Escape) are not stuck in the buffer.
QWidget* focusWidget() {
    // A pop-up that is open (a combo box's list a replayed click opened) has the keyboard: the key
    // goes there, as the person's key did with the list open.
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    TApplication* app = application();
    // A focus widget that is no longer shown is the one of a box that has just gone (the question
    // that the server's answer took down): the focus comes back to the window under it only when
    // the window manager activates that window again. Nothing takes the key meanwhile; the replay
    // tries again shortly.
    if (QWidget* w = app ? app->focusedWidget() : QApplication::focusWidget()) return w->isVisible() ? w : nullptr;
    return QApplication::activeWindow();
}

// The widget a buffered mouse event goes to: the widget that received it, when it is still there and
// still the one under the event's position. Whatever lies there now (a dialog opened by the round
// trip, another widget) is not clicked: the event is dropped. The place is the one on the widget,
// put on the screen as the toolkit places the window now: the screen place the window system gave
// the event can disagree with the toolkit's idea of the window (on a busy machine a press on the
// last field of a form came with the place of a field 300 pixels away, and was dropped).
QWidget* replayTarget(const QMouseEvent* m, QWidget* receiver) {
    if (!receiver || !receiver->isVisible() || !receiver->isEnabled()) return nullptr;
    QWidget* under = QApplication::widgetAt(receiver->mapToGlobal(m->position().toPoint()));
    return under == receiver ? receiver : nullptr;
}

// A replayed press or double click gives the focus as the person's click did: to the widget under
// it or the nearest one around it that takes the focus on a click (a list's viewport gives it to
// the list), unless one on the way has it already; never beyond the window.
void focusAsAClickWould(QWidget* target, QPointF at) {
    auto takesClicks = [](const QWidget* w) {
        const QWidget* proxy = w;
        while (proxy->focusProxy()) proxy = proxy->focusProxy();
        return (w->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus &&
               (proxy->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus;
    };
    for (QWidget* w = target; w;) {
        if (w->isEnabled() && w->rect().contains(at.toPoint()) && takesClicks(w)) {
            w->setFocus(Qt::MouseFocusReason);
            return;
        }
        if (w->isWindow()) return;
        const QWidget* f = w->focusProxy() ? w->focusProxy() : w;
        if (f->hasFocus()) return;
        at += w->pos();
        w = w->parentWidget();
    }
}

// Sends a buffered mouse event to the widget that received it. A press or a double click goes only
// where it lands on that widget still, and gives the focus as the click did; the moves and the
// release of a held button follow the widget that has the button (the pointer may have left it
// during a drag), while it is there.
void sendMouse(const QMouseEvent* m, QWidget* receiver) {
    QWidget* target = m->type() == QEvent::MouseButtonPress || m->type() == QEvent::MouseButtonDblClick
                          ? replayTarget(m, receiver)
                          : receiver;
    if (!target || !target->isVisible()) return;
    // The place on the widget as it was made: the toolkit's idea of where the window lies may lag
    // behind the window manager's, and a double click or a drag that lands a few pixels off is
    // another gesture.
    if (m->type() == QEvent::MouseButtonPress || m->type() == QEvent::MouseButtonDblClick)
        focusAsAClickWould(target, m->position());
    QMouseEvent local(m->type(), m->position(), m->globalPosition(), m->button(), m->buttons(), m->modifiers(),
                      replayPointer());
    QCoreApplication::sendEvent(target, &local);
}

// Whether the widget lies in a window whose form the server has ended: nothing held goes into it,
// whichever window's replay comes across it (the buffer is the session's).
bool inEndedWindow(const QWidget* w) {
    for (; w; w = w->parentWidget())
        if (auto* owner = dynamic_cast<const TInputOwnerWidget*>(w)) return owner->inputLockedForGood();
    return false;
}

// The release of a press that went through before the window held its input, on a button: should the
// button have lost its pressed state meanwhile (a box of the client's own over the window took the
// focus, and the button's press with it), it is pressed again, so that the release completes the
// click the person made - where it lands on the button; released elsewhere the button clicks
// nothing, as then.
void pressAgainForItsRelease(const QMouseEvent* release, QWidget* receiver) {
    auto* button = qobject_cast<QAbstractButton*>(receiver);
    if (!button || release->button() != Qt::LeftButton || button->isDown() || !button->isEnabled() ||
        !button->rect().contains(release->position().toPoint()))
        return;
    button->setDown(true);
}

// A held press replayed while a pop-up is open (the list or the menu a press replayed before it
// opened) that was not made in it: the pop-up has the pointer, as it had the person's press made
// with it open, and takes the press and closes. True when the press ends there: the pop-up stays
// open, or says the press is not for what lies under it, or the platform passes no such press on
// (X11: the press ends with the pop-up); false when it goes on to the widget under the point.
bool pressEndsInOpenPopup(const QMouseEvent* press, QPointF global) {
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup) return false;
    const QPointer<QWidget> open(popup);
    QMouseEvent onPopup(press->type(), popup->mapFromGlobal(global), global, press->button(),
                        press->buttons(), press->modifiers(), replayPointer());
    QCoreApplication::sendEvent(popup, &onPopup);
    return (open && (open->isVisible() || open->testAttribute(Qt::WA_NoMouseReplay))) ||
           !toolkit::replaysPressOutsidePopup();
}

// A press held outside an open pop-up (a combo box's list), with the rest of its gesture: as the
// toolkit does with the person's press, the pop-up takes it and closes; where the platform passes
// such a press on (not on X11, where it ends with the pop-up), and unless the pop-up says the press
// is not for what lies under it (one on the combo box itself, which would open the list again),
// the press and its gesture then go to the widget under the point.
//
// A press made in a pop-up that the replay opened and has closed again since (a combo box's list a
// replayed click opened over the place, closed by the replayed Return after it) goes the same way:
// typed slowly, the pop-up had closed before the person pressed there, and the press landed on
// what lies under it. `receiver` is the widget in the pop-up that got the press.
template <class Rest>
void replayPressOutsidePopup(const QMouseEvent* press, QWidget* receiver, const Rest& rest) {
    QWidget* popup = receiver->window();
    const QPointer<QWidget> guard(popup);
    const QPoint global = receiver->mapToGlobal(press->position().toPoint());
    if (popup->isVisible()) {
        QMouseEvent local(press->type(), press->position(), QPointF(global), press->button(), press->buttons(),
                          press->modifiers(), replayPointer());
        QCoreApplication::sendEvent(popup, &local);
        if (!guard || guard->isVisible() || guard->testAttribute(Qt::WA_NoMouseReplay) ||
            !toolkit::replaysPressOutsidePopup())
            return;
    } else if (pressEndsInOpenPopup(press, QPointF(global))) {
        // (the pop-up it was made in has gone; another one opened since has the pointer now)
        return;
    }
    QWidget* under = QApplication::widgetAt(global);
    if (!under || under->window()->windowType() == Qt::Popup) return;
    const QPointer<QWidget> target(under);
    auto onTarget = [&](const QMouseEvent* m, QWidget* from) {
        const QPoint at = m == press ? global : (from ? from : popup)->mapToGlobal(m->position().toPoint());
        return QMouseEvent(m->type(), QPointF(target->mapFromGlobal(at)), QPointF(at), m->button(), m->buttons(),
                           m->modifiers(), replayPointer());
    };
    const QMouseEvent first = onTarget(press, receiver);
    sendMouse(&first, target.data());
    for (const auto& r : rest) {
        if (!target || !guard) return;
        const QMouseEvent next = onTarget(static_cast<const QMouseEvent*>(r.event.get()), r.receiver.data());
        sendMouse(&next, target.data());
    }
}

// The pop-up rules of a held press or double click, with the rest of its gesture, as the person's
// press made then met them: one made outside an open pop-up, or in a pop-up the replay has closed
// since, goes the pop-up way (`replayPressOutsidePopup`); one made elsewhere while a pop-up is open
// now goes to that pop-up first (`pressEndsInOpenPopup`). True when that is the end of it; false
// when it goes on to the widget it was made on.
template <class Rest>
bool replayedByPopupRule(const QMouseEvent* press, QWidget* receiver, const Rest& rest) {
    if (!receiver) return false;
    const bool outsidePopup = receiver->isWindow() && receiver->windowType() == Qt::Popup &&
                              !receiver->rect().contains(press->position().toPoint());
    const bool inClosedPopup = receiver->window()->windowType() == Qt::Popup && !receiver->window()->isVisible();
    if (outsidePopup || inClosedPopup) {
        replayPressOutsidePopup(press, receiver, rest);
        return true;
    }
    return QApplication::activePopupWidget() && receiver->window()->windowType() != Qt::Popup &&
           pressEndsInOpenPopup(press, receiver->mapToGlobal(press->position()));
}

bool isMouseType(QEvent::Type t) {
    return t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick || t == QEvent::MouseMove ||
           t == QEvent::MouseButtonRelease;
}

// Delivers a held key to `focus` as the toolkit would deliver it pressed now: the focus widget may
// claim it (a field's character, an edit key it handles itself); otherwise the shortcut bound to it
// runs (an action, an F-key, a mnemonic, a menu option's letter); otherwise it goes to the focus
// widget. A Delete is an edit key only: where the focus widget does not claim it and a shortcut
// would take it, it is not performed (the person's Delete meant the text they were typing), and
// nothing else happens. `send` delivers the key press itself.
bool deliverKey(QWidget* focus, QKeyEvent* k, const std::function<void(QWidget*)>& send) {
    const QPointer<QWidget> target(focus);
    if (k->key() == Qt::Key_Delete && k->modifiers() == Qt::NoModifier) {
        if (toolkit::claimsKey(focus, *k) || !toolkit::hasShortcutFor(*k)) {
            if (target) send(target.data());
        }
        return false;
    }
    if (toolkit::runShortcutOf(focus, *k)) return true;
    if (target) send(target.data());
    return false;
}

// Sends a held key press to `to`. The person's release of the key came while the press was held,
// and went before it: a button (a check box, a radio button, a push button), which clicks on the
// release of its Space, is given the release after the press, else it stays down and the key
// clicks nothing.
void sendKeyPress(QWidget* to, QKeyEvent* k) {
    const QPointer<QWidget> target(to);
    QCoreApplication::sendEvent(to, k);
    auto* button = qobject_cast<QAbstractButton*>(target.data());
    if (!button || !button->isDown() || k->isAutoRepeat() || (k->key() != Qt::Key_Space && k->key() != Qt::Key_Select))
        return;
    QKeyEvent release(QEvent::KeyRelease, k->key(), k->modifiers(), k->text());
    QCoreApplication::sendEvent(button, &release);
}

bool isHeldClose(const QEvent* e) { return e->type() == THeldCloseEvent::heldCloseType(); }

// The click of a push button whose replayed press has given it the focus: it comes as the next
// step of the replay, once what the focus set off (its report) has been answered, as the person's
// release did after their press.
class THeldClickEvent : public QEvent {
public:
    static QEvent::Type heldClickType() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    THeldClickEvent(QAbstractButton* button, QPoint at) : QEvent(heldClickType()), m_button(button), m_at(at) {}
    QAbstractButton* button() const { return m_button.data(); }
    QPoint at() const { return m_at; }  // where the press landed on the button

private:
    QPointer<QAbstractButton> m_button;
    QPoint m_at;
};

}  // namespace

std::vector<TEventBuffer::Entry> TEventBuffer::takeGestureRest(const QWidget* receiver, Qt::MouseButton button) {
    std::vector<Entry> rest;
    while (!m_events.empty()) {
        const Entry& next = m_events.front();
        const QEvent::Type t = next.event->type();
        if (!isMouseType(t) || t == QEvent::MouseButtonPress || next.receiver.data() != receiver) break;
        rest.push_back(takeFront());
        if (t == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(rest.back().event.get())->button() == button)
            break;
    }
    return rest;
}

TEventBuffer::Entry TEventBuffer::takeFront() {
    Entry front = std::move(m_events.front());
    m_events.pop_front();
    return front;
}

bool TEventBuffer::replayOne(bool deliver) {
    const Entry& front = m_events.front();
    const QEvent::Type t = front.event->type();
    if (isHeldClose(front.event.get())) return replayClose();
    if (t == THeldClickEvent::heldClickType()) return replayHeldClick(deliver);
    // What was aimed at a form the server has ended goes with it (a press with its whole gesture).
    if (isMouseType(t) && inEndedWindow(front.receiver.data())) {
        const Entry gone = takeFront();
        if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick)
            takeGestureRest(gone.receiver.data(), static_cast<QMouseEvent*>(gone.event.get())->button());
        return true;
    }
    switch (t) {
    case QEvent::KeyPress: return replayKey();
    case QEvent::Shortcut: return replayShortcut(deliver);
    case QEvent::MouseButtonPress: return replayPress(deliver);
    case QEvent::MouseButtonDblClick: return replayDoubleClick(deliver);
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: return replayGestureRest(deliver);
    default:
        takeFront();
        return true;
    }
}

bool TEventBuffer::replayHeldClick(bool deliver) {
    const Entry entry = takeFront();
    // Where the button still takes a click: shown, enabled, its window not ended meanwhile, and
    // still what lies where it was pressed (a dialog the focus report's answer opened over it
    // takes no click, as a press would not be replayed there).
    const auto* held = static_cast<const THeldClickEvent*>(entry.event.get());
    QAbstractButton* button = deliver ? held->button() : nullptr;
    if (button && button->isVisible() && button->isEnabled() && !inEndedWindow(button) &&
        QApplication::widgetAt(button->mapToGlobal(held->at())) == button)
        button->click();
    return true;
}

bool TEventBuffer::replayKey() {
    QWidget* target = focusWidget();
    if (!target) return false;
    if (inEndedWindow(target)) {
        takeFront();
        return true;
    }
    // A small frameless dialog (a pop-up list or a search band) takes no type-ahead, except into an
    // edit field; a combo box there drops it.
    QWidget* parent = target->parentWidget();
    if (parent && dynamic_cast<TStackedDialog*>(parent) && (parent->windowFlags() & Qt::FramelessWindowHint) &&
        parent->height() <= 100 && !dynamic_cast<TTypeAheadField*>(target)) {
        if (qobject_cast<QComboBox*>(target)) takeFront();
        return false;
    }
    // Delivered now, not posted: the replay looks at the window after each key, and a key that
    // moved the focus (Tab, a full field) and so made the window wait stops it before the next.
    // (A shortcut that puts a button down - its mnemonic - makes the window wait for the button's
    // click, as the person's key did: `TApplication::deliverShortcut`.)
    const Entry entry = takeFront();
    auto* k = static_cast<QKeyEvent*>(entry.event.get());
    deliverKey(target, k, [k](QWidget* to) { sendKeyPress(to, k); });
    return true;
}

bool TEventBuffer::replayShortcut(bool deliver) {
    QWidget* target = deliver ? focusWidget() : nullptr;
    // As a key: with no widget to go to yet, it waits.
    if (deliver && !target) return false;
    const Entry entry = takeFront();
    if (target && !inEndedWindow(target)) QCoreApplication::sendEvent(target, entry.event.get());
    return true;
}

bool TEventBuffer::replayPress(bool deliver) {
    const Entry entry = takeFront();
    auto* m = static_cast<QMouseEvent*>(entry.event.get());
    QWidget* receiver = entry.receiver.data();
    // The rest of the gesture goes with its press: a widget that got the release first and the press
    // afterwards (or the press without its release) would keep its button down, a double click split
    // from its press would no longer be one, and a drag would lose its way. A press that is not
    // replayed takes its gesture along.
    const std::vector<Entry> rest = takeGestureRest(receiver, m->button());
    if (deliver && replayedByPopupRule(m, receiver, rest)) return true;
    QWidget* target = deliver ? replayTarget(m, receiver) : nullptr;
    if (!target) return true;
    // (A check box or radio button takes its press and release as the person's: it toggles only
    // where the click lands on its box or text.)
    auto* button = qobject_cast<QAbstractButton*>(target);
    // Its release, when it was held with it on the button, makes it a whole click. One that has not
    // come yet (the person still holds the button down as the replay reaches the press) is theirs to
    // make: the press goes to the button as a press, and the release clicks it once as it comes,
    // held or not. (The earlier build lets a push button's release through to the button at once,
    // before the held press has reached it: there the press stands for the whole click.)
    const auto* onRelease = dynamic_cast<const TClickOnRelease*>(target);
    const bool releaseLetThrough = isEarlierBuild() && onRelease && onRelease->isPushButton();
    const auto release = std::find_if(rest.begin(), rest.end(), [](const Entry& r) {
        return r.event->type() == QEvent::MouseButtonRelease;
    });
    const bool releasedOn =
        release != rest.end() &&
        target->rect().contains(static_cast<QMouseEvent*>(release->event.get())->position().toPoint());
    if (button && !button->isCheckable() && m->button() == Qt::LeftButton && (releasedOn || releaseLetThrough)) {
        // As the person's press did, it gives the focus first; the click is the next step (its
        // release on the button), after the focus report's answer: nothing held behind it overtakes
        // it, and no timer of the toolkit's stands between them.
        focusAsAClickWould(target, m->position());
        m_events.push_front({std::make_unique<THeldClickEvent>(button, m->position().toPoint()), nullptr});
        return true;
    }
    // as a click of the person's would, the press gives the focus first
    sendMouse(m, receiver);
    for (const Entry& r : rest) sendMouse(static_cast<QMouseEvent*>(r.event.get()), r.receiver.data());
    return true;
}

bool TEventBuffer::replayDoubleClick(bool deliver) {
    // The window system gives the second press of a double click as the double click itself: it
    // goes with its moves and its release, like a press, and meets the pop-ups as a press does (one
    // made in a pop-up the replay has closed since reaches the widget now under the point, as its
    // first press did).
    const Entry entry = takeFront();
    auto* m = static_cast<QMouseEvent*>(entry.event.get());
    const std::vector<Entry> rest = takeGestureRest(entry.receiver.data(), m->button());
    if (!deliver) return true;
    if (replayedByPopupRule(m, entry.receiver.data(), rest)) return true;
    sendMouse(m, entry.receiver.data());
    for (const Entry& r : rest) sendMouse(static_cast<QMouseEvent*>(r.event.get()), r.receiver.data());
    return true;
}

bool TEventBuffer::replayGestureRest(bool deliver) {
    // The rest of a gesture whose press went through before the hold: delivered, so that it
    // completes as it was made.
    const Entry entry = takeFront();
    if (!deliver) return true;
    auto* m = static_cast<QMouseEvent*>(entry.event.get());
    if (m->type() == QEvent::MouseButtonRelease) pressAgainForItsRelease(m, entry.receiver.data());
    sendMouse(m, entry.receiver.data());
    return true;
}

namespace {

// While it is delivered, a 4GL replay's event counts among the buffer's replay copies: the 4GL main
// window lets it through to its field instead of holding it again behind the keys still held.
class DeliveredCopy {
public:
    DeliveredCopy(const std::shared_ptr<TEventBufferCopies>& copies, const QEvent* event)
        : m_copies(copies), m_event(event) {
        m_copies->live.push_back(event);
    }
    ~DeliveredCopy() {
        auto& live = m_copies->live;
        live.erase(std::remove(live.begin(), live.end(), m_event), live.end());
    }
    DeliveredCopy(const DeliveredCopy&) = delete;
    DeliveredCopy& operator=(const DeliveredCopy&) = delete;

private:
    std::shared_ptr<TEventBufferCopies> m_copies;
    const QEvent* m_event;
};

// Counts a 4GL replay's delivery in progress: what the delivered key sets off (the shortcut event of
// the action it runs, the key the field passes on) is part of it and passes the holds.
class Delivering {
public:
    explicit Delivering(std::shared_ptr<int> depth) : m_depth(std::move(depth)) { ++*m_depth; }
    ~Delivering() { --*m_depth; }
    Delivering(const Delivering&) = delete;
    Delivering& operator=(const Delivering&) = delete;

private:
    std::shared_ptr<int> m_depth;  // the buffer's count (it may go while an event is delivered)
};

}  // namespace

bool TEventBuffer::replayClose() {
    // Taken from the list before it is carried out: what the close sets off (a question, the end of
    // the session) may look at the buffer or end it.
    const Entry close = takeFront();
    static_cast<const THeldCloseEvent*>(close.event.get())->carryOut();
    return false;
}

bool TEventBuffer::replayOne4GL() {
    const QEvent::Type t = m_events.front().event->type();
    if (isHeldClose(m_events.front().event.get())) return replayClose();
    if (t != QEvent::KeyPress && t != QEvent::Shortcut) {
        takeFront();
        return true;
    }
    TApplication* app = application();
    QWidget* focus = app ? app->focusedWidget() : QApplication::focusWidget();
    QObject* window = m_actionWindow.data();
    // A focus widget that is no longer shown is the one of a box that has just gone (the question
    // the server's answer took down): the focus comes back to the program's window only when the
    // window manager activates it again, and a key given to the box meanwhile would be lost. The
    // replay waits for it (the caller tries again shortly).
    if (!focus || !window || !focus->isVisible()) return false;
    // A box of the program's (its question) that is up but not yet given the keyboard by the window
    // manager: the key waits for it. Given to the box now, it answered a box the window manager was
    // about to focus, and the focus went to the gone box's window, with the keys typed next; given
    // to the focus widget, it went to the program's window under the box.
    if (QWidget* box = QApplication::activeModalWidget(); box && box != QApplication::activeWindow()) {
        const auto* own = qobject_cast<const QWidget*>(window);
        if (!own || own->window() != box) return false;
    }
    const Entry entry = takeFront();
    QEvent* e = entry.event.get();
    // Delivered now, not posted, one at a time: the replay looks at the program after each event,
    // and one that submitted (Tab, Return, a full field, an action) stops it before the next, which
    // then waits for the server's next request - as it would have had nothing been held.
    const Delivering delivering(m_delivering);
    if (t == QEvent::KeyPress) {
        // The key means what it means where it lands now, as if pressed now: the widget with the
        // focus may claim it (a field takes its characters and the keys it handles itself, Ctrl+X
        // among them), else a shortcut bound to it runs (an action, a menu option's letter), else
        // it goes to the focus widget. What it meant where the person pressed it does not count:
        // the menu had the focus then, and the field has it now.
        deliverKey(focus, static_cast<QKeyEvent*>(e), [this, e](QWidget* to) {
            const DeliveredCopy delivered(m_copies, e);
            QCoreApplication::sendEvent(to, e);
        });
        return true;
    }
    auto* actions = dynamic_cast<T4GLActionWindow*>(window);
    const QKeySequence key = static_cast<QShortcutEvent*>(e)->key();
    if (actions && actions->hasActionFor(key)) {
        TFlush4GLAccelEvent accel(key);
        QCoreApplication::sendEvent(window, &accel);
    } else {
        const DeliveredCopy delivered(m_copies, e);
        QCoreApplication::sendEvent(focus, e);
    }
    return true;
}

void TEventBuffer::giveHeldKeys(const std::function<bool(const QKeyEvent&)>& takes,
                                const std::function<bool(QKeyEvent*)>& give) {
    const std::shared_ptr<bool> gone = m_gone;
    while (!m_events.empty() && m_events.front().event->type() == QEvent::KeyPress &&
           takes(*static_cast<const QKeyEvent*>(m_events.front().event.get()))) {
        const Entry entry = takeFront();
        const Delivering delivering(m_delivering);
        if (!give(static_cast<QKeyEvent*>(entry.event.get())) || *gone) return;
    }
}

void TEventBuffer::holdReplay(bool on) {
    if (on) {
        if (m_replayHolds++ > 0) return;
        QWidget* popup = QApplication::activePopupWidget();
        QWidget* combo = popup ? qobject_cast<QComboBox*>(popup->parentWidget()) : nullptr;
        if (combo) m_listClosedByHold = combo;
    } else if (m_replayHolds > 0) {
        --m_replayHolds;
    }
}

void TEventBuffer::reopenListClosedByHold() {
    auto* combo = qobject_cast<QComboBox*>(m_listClosedByHold.data());
    if (!combo) return;
    if (m_events.empty() || !combo->isVisible() || !combo->isEnabled() || inEndedWindow(combo) ||
        QApplication::activePopupWidget()) {
        m_listClosedByHold = nullptr;
        return;
    }
    // The focus comes back to the window once the window manager activates it again: until then
    // the list waits (the replay itself waits for the focus).
    TApplication* app = application();
    QWidget* focus = app ? app->focusedWidget() : QApplication::focusWidget();
    if (!focus || !focus->isVisible()) return;
    m_listClosedByHold = nullptr;
    if (focus == combo || combo->isAncestorOf(focus)) combo->showPopup();
}

void TEventBuffer::flush(bool deliver, const std::function<bool()>& mustWait) {
    if (m_replayHolds > 0) return;
    if (m_mode == WindowMode && deliver) reopenListClosedByHold();
    // A replayed event is delivered at once, and what it sets off may end the session and its
    // buffer with it.
    const std::shared_ptr<bool> gone = m_gone;
    // The closes of forms that still wait are set aside while the rest goes, and keep their place
    // in front of what is not replayed yet.
    std::vector<Entry> waiting;
    while (!m_events.empty()) {
        if (isHeldClose(m_events.front().event.get()) &&
            static_cast<const THeldCloseEvent*>(m_events.front().event.get())->formWaits()) {
            waiting.push_back(takeFront());
            continue;
        }
        if (mustWait && mustWait()) break;
        const bool goOn = m_mode == FourGLMode ? replayOne4GL() : replayOne(deliver);
        if (*gone) return;
        if (!goOn) break;
    }
    m_events.insert(m_events.begin(), std::make_move_iterator(waiting.begin()), std::make_move_iterator(waiting.end()));
}


void T4GLActionWindow::attachInputBuffer(TEventBuffer* buffer, QObject* self) {
    if (!buffer) return;
    buffer->setMode(TEventBuffer::FourGLMode);
    buffer->setActionWindow(self);
}

void TEventBuffer::dropTypedAhead() {
    std::deque<Entry> kept;
    for (Entry& e : m_events)
        if (isHeldClose(e.event.get())) kept.push_back(std::move(e));
    m_events.swap(kept);
}

void TEventBuffer::clear() {
    m_events.clear();
    // Copies already posted belong to the event loop; they are only forgotten here.
    m_copies->live.clear();
}
