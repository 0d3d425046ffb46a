// The application's event filter: Ctrl+W, user input offered to the hook of a window that holds
// its input back, widgets blocked below a modal dialog, focus tracking; and the modal dialog stacks.
#include "remote/app/eventfilter.h"

#include "lib_base/buildvariant.h"

#include "remote/app/tapplication.h"
#include "remote/utils/toolkitprivate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QShortcut>
#include <QShortcutEvent>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int kCtrlWKey = 2010;

// The user's input a window holds back while it waits, whatever the widget.
bool isInputType(QEvent::Type t) {
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::Close:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Shortcut:
    // an input method's committed text (dead-key accents) is typing
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

bool isPushButton(const QObject* receiver) {
    const auto* clicked = dynamic_cast<const TClickOnRelease*>(receiver);
    return clicked && clicked->isPushButton();
}

bool isInputEvent(QObject* receiver, QEvent::Type t) {
    // The earlier build routes the release of a label only, not of a push button.
    if (t == QEvent::MouseButtonRelease) {
        const auto* clicked = dynamic_cast<const TClickOnRelease*>(receiver);
        return clicked && !(clicked->isPushButton() && isEarlierBuild());
    }
    return isInputType(t);
}

// The events the filter below looks at: every other one is left alone without reading its receiver,
// which may be an object Qt hands over to another thread (the network access manager's) by means the
// thread checker cannot see.
bool filteredType(QEvent::Type t) {
    switch (t) {
    case QEvent::MouseButtonRelease:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Enter:
    case QEvent::ShortcutOverride:
        return true;
    default:
        return isInputType(t);
    }
}

// A widget between the event's receiver and a form's window that ends the search for the window:
// a dialog of the client's own, the workspace and its area, the login dialog; for a close, any
// window of its own (a box over the form - the wait box - takes its own close: the form's hold
// took it as a close aimed at the box, and carried it out on the box).
bool endsTheWindowSearch(const QWidget* w, QEvent::Type t) {
    return dynamic_cast<const TInputBoundary*>(w) || qobject_cast<const QMdiArea*>(w) ||
           (t == QEvent::Close && w->isWindow());
}

// The frame of a form's window in a workspace (its sub-window: title bar and border), the event one
// of the frame's own gestures or its close. Under a dialog of the workspace the frame is blocked
// with the form, yet the person's close from its title bar is the form's, kept by the close rule
// (remote/input/README.md) while the form waits for the dialog.
// Only the close: a press or double click elsewhere on the frame (its title bar's other buttons, a
// move, a resize) stays blocked with the form - a minimize would have reported a window state from
// a form that waits for its dialog. The moves with a button held and the release go only with a
// press let through (the frame moved itself by the moves of a drag whose press it never had).
bool isFormFrameGesture(const QWidget* w, const QEvent* event) {
    auto* frame = qobject_cast<const QMdiSubWindow*>(w);
    if (!frame || !dynamic_cast<const TInputOwnerWidget*>(frame->widget())) return false;
    static QPointer<const QMdiSubWindow> pressed;  // the frame whose press on its close went through
    switch (event->type()) {
    case QEvent::Close:
        return true;
    case QEvent::MouseMove:
        return static_cast<const QMouseEvent*>(event)->buttons() == Qt::NoButton || pressed == frame;
    case QEvent::MouseButtonRelease: {
        const bool itsPress = pressed == frame;
        if (static_cast<const QMouseEvent*>(event)->buttons() == Qt::NoButton) pressed = nullptr;
        return itsPress;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // The title bar as the style lays it out over the frame.
        QStyleOptionTitleBar option;
        option.initFrom(frame);
        option.subControls = QStyle::SC_All;
        option.titleBarFlags = frame->windowFlags();
        option.titleBarState = int(frame->windowState());
        const int border = 4;
        const int height = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, frame);
        option.rect = QRect(border, border, frame->width() - 2 * border, height - border);
        const QPoint at = static_cast<const QMouseEvent*>(event)->position().toPoint();
        const bool onClose = frame->style()->hitTestComplexControl(QStyle::CC_TitleBar, &option, at, frame) ==
                             QStyle::SC_TitleBarCloseButton;
        if (onClose) pressed = frame;
        return onClose;
    }
    default:
        return false;
    }
}

// The form's window that holds `widget` (the widget itself or one around it), as far as the search
// for a form's window goes: not through a pop-up, a 4GL screen or a boundary (`endsTheWindowSearch`
// for an event of type `t`).
TInputOwnerWidget* formWindowOf(QWidget* widget, QEvent::Type t) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* owner = dynamic_cast<TInputOwnerWidget*>(w)) return owner;
        if (w->windowType() == Qt::Popup || dynamic_cast<T4GLInputHolder*>(w) || endsTheWindowSearch(w, t))
            return nullptr;
    }
    return nullptr;
}

// The window whose input holds the pop-up `popup` (a combo box's list, a menu, a calendar): the form's
// window that holds the widget that opened it, through pop-ups opened from pop-ups (a submenu). None
// for a pop-up of the client's own dialogs or of a 4GL screen.
TInputOwnerWidget* popupOwner(const QWidget* popup) {
    for (QWidget* w = popup->parentWidget(); w; w = w->parentWidget()) {
        if (auto* owner = dynamic_cast<TInputOwnerWidget*>(w)) return owner;
        if (dynamic_cast<T4GLInputHolder*>(w) || dynamic_cast<const TInputBoundary*>(w) ||
            qobject_cast<const QMdiArea*>(w) || (w->isWindow() && w->windowType() != Qt::Popup))
            return nullptr;
    }
    return nullptr;
}


}  // namespace

bool TApplication::filterPopupEvent(QWidget* popup, QWidget* widget, QEvent* event, bool restOfKey) {
    // Input aimed at a pop-up (a combo box's list) is its window's input: while the window holds
    // its input (it waits for the server, or replays what it held), what the person does in the
    // pop-up is held with the rest, in its place, and replayed into the pop-up once the wait is over
    // (the replay gives a key to the open pop-up). Let through, the keys that chose in the list went
    // ahead of the wait and of the input held before them. The shortcut check of a key is claimed as
    // in the window. A press outside the pop-up is held too, in its place behind the keys held for
    // the pop-up: let through, the toolkit closed the pop-up at once, and the keys held for it then
    // went to the closed combo box (a choice lost, a value never sent); replayed, it closes the
    // pop-up and goes on to what lies under it, as the toolkit does. The pop-up's own close is the
    // toolkit's. A pop-up that runs its own event loop holds up whatever opened it - the server's
    // request (a context menu the server opens), the replay (a held key that opened an edit field's
    // calendar or calculator), a button's press (its menu) - and its input cannot wait for that to
    // end: it goes to it at once (a menu run by `exec`, a modal pop-up). A menu bar's menu runs no
    // loop of its own and is held like a list: opened by a held press at the replay, it took the
    // press the person made next at once, while the press made before it was still held - that one
    // then went to its field after the menu had closed, where typed slowly it was the press that
    // closed the menu, and the next one was lost to the menu instead.
    const QEvent::Type t = event->type();
    // A key is one keystroke, held whole or let through whole: its shortcut check comes first, then
    // its press. A combo box's list chooses on the check of Return and Enter and closes, and the
    // choice moves the focus on, so the window waits for that report by the time the press comes.
    // That press, to the closed list, is the rest of the key the list has taken: it goes on there
    // (where it does nothing), as when the choice makes nothing wait. Held, it was replayed to the
    // widget the choice had moved the focus to, and the one key did two things (a list box there
    // took it as a double click). Replayed whole, a held key chooses and closes the list and no
    // more - and both paces agree.
    if (t == QEvent::KeyPress && restOfKey && !popup->isVisible()) return false;
    if (auto* menu = qobject_cast<const QMenu*>(popup); menu && toolkit::menuRunsItsOwnLoop(menu)) return false;
    if (popup->isModal()) return false;
    TInputOwnerWidget* owner = popupOwner(popup);
    if (!owner || !owner->holdsInput() || t == QEvent::Close || !asksWindow(*owner)) {
        if (t == QEvent::ShortcutOverride && event->spontaneous()) {
            const auto* k = static_cast<const QKeyEvent*>(event);
            m_keyLetThrough = {popup, k->key(), k->modifiers(), k->timestamp()};
        }
        return false;
    }
    if (t == QEvent::ShortcutOverride) {
        if (!event->spontaneous()) return false;
        event->accept();
        return true;
    }
    if (!isInputEvent(widget, t) && t != QEvent::MouseButtonRelease) return false;
    return offerTo(*owner, widget, event);
}

bool TApplication::KeyCheck::of(const QWidget* widget, const QKeyEvent& k) const {
    return to && to == widget && key == k.key() && modifiers == k.modifiers() && timestamp == k.timestamp();
}

bool TApplication::keyCheck(QWidget* widget, QEvent* event, QWidget** restOfKey) {
    // A keystroke is its shortcut check (ShortcutOverride) and then its press, and each reaches a
    // widget once. Two things the filter remembers for that:
    // - A check that went on while its window held nothing (to a pop-up, or into a form's window)
    //   may set off what makes the window wait (a list's choice that moves the focus, a tree menu's
    //   mnemonic that clicks its entry): the press that follows is the rest of that keystroke, and
    //   goes on with it rather than being held. Held, it was replayed as a key of its own once the
    //   wait was over, and the one key did its thing twice (the entry clicked again).
    // - A press the client sends itself (the replay of a held key, after its own check of the key)
    //   is checked once more by the toolkit as it delivers it. That second check is the same
    //   keystroke's: it is taken as claimed and reaches no widget again, so that whatever a check
    //   sets off (the tree menu's mnemonic) happens once a key, and each held key once.
    const auto* k = static_cast<const QKeyEvent*>(event);
    if (event->type() == QEvent::KeyPress) {
        if (event->spontaneous()) {
            KeyCheck& through = m_keyLetThrough;
            const bool rest = through.key == k->key() && through.modifiers == k->modifiers() &&
                              through.timestamp == k->timestamp() && through.to;
            *restOfKey = rest ? through.to.data() : nullptr;
        }
        m_checkedPress = !event->spontaneous() && m_lastCheck.of(widget, *k) ? m_lastCheck : KeyCheck{};
        m_keyLetThrough = {};
        m_lastCheck = {};
        return false;
    }
    if (!event->spontaneous() && m_checkedPress.of(widget, *k)) {
        m_checkedPress = {};
        event->accept();
        return true;
    }
    m_checkedPress = {};
    m_lastCheck = {widget, k->key(), k->modifiers(), k->timestamp()};
    return false;
}

bool TApplication::asksWindow(const TInputOwnerWidget& owner) const {
    return !(owner.isServerDialog() && m_currentProgram == QLatin1String("VTDEBUG"));
}

bool TApplication::offerTo(TInputOwnerWidget& owner, QWidget* receiver, QEvent* event) {
    // the hook may buffer the event: it asks whom the event was aimed at
    QWidget* const before = m_inputReceiver;
    m_inputReceiver = receiver;
    const bool taken = owner.offerInputEvent(event);
    m_inputReceiver = before;
    return taken;
}

bool TApplication::deliverShortcut(QObject* receiver, QEvent* event) {
    // The button the shortcut clicks: its own mnemonic, or a shortcut of the button's.
    QAbstractButton* button = qobject_cast<QAbstractButton*>(receiver);
    if (!button)
        if (auto* shortcut = qobject_cast<QShortcut*>(receiver)) button = qobject_cast<QAbstractButton*>(shortcut->parent());
    const QPointer<QAbstractButton> watched(button && !button->isDown() ? button : nullptr);
    const bool taken = QApplication::notify(receiver, event);
    // Put down by it, the button clicks when the toolkit's animation ends, 100 ms on: what the
    // person does after the key comes after that click, as it did typed slowly, so the window
    // holds its input until then (a click made at once on another button reported its focus
    // before this button's click).
    if (!watched || !watched->isDown()) return taken;
    if (TInputOwnerWidget* owner = formWindowOf(watched.data(), QEvent::Shortcut))
        owner->holdInputUntilClicked(watched.data());
    return taken;
}

bool TApplication::filterEvent(QObject* receiver, QEvent* event) {
    if (!filteredType(event->type()) || !receiver->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(receiver);
    const QEvent::Type t = event->type();

    QWidget* restOfKey = nullptr;
    if ((t == QEvent::ShortcutOverride || t == QEvent::KeyPress) && keyCheck(widget, event, &restOfKey)) return true;

    if (t == QEvent::Shortcut &&
        static_cast<QShortcutEvent*>(event)->key() == QKeySequence(Qt::CTRL | Qt::Key_W)) {
        if (QWidget* focus = m_focused.data()) {
            QKeyEvent key(QEvent::KeyPress, kCtrlWKey, Qt::ControlModifier, QString(), false, 1);
            QApplication::sendEvent(focus, &key);
        }
        return true;
    }
    if (QWidget* popup = widget->window(); popup->windowType() == Qt::Popup &&
                                            (popup == widget || t == QEvent::ShortcutOverride ||
                                             t == QEvent::MouseButtonRelease || isInputEvent(receiver, t)))
        return filterPopupEvent(popup, widget, event, restOfKey == popup);

    // The toolkit's shortcut check of a key pressed while the window holds its input: claimed, so
    // that the key comes as the key pressed and is held as such. What it means (a field's
    // character, an action's shortcut, a mnemonic) is decided when it is replayed, where it lands
    // then - not now, where the focus happens to be while the window waits.
    // A check that goes on while the window holds nothing is remembered: its press is the rest of
    // the keystroke (keyCheck).
    // (A check sent by the client itself is remembered too: a test's key sends its check so, and
    // its press as the window system's.)
    if (t == QEvent::ShortcutOverride) {
        TInputOwnerWidget* owner = formWindowOf(widget, t);
        if (!owner || !asksWindow(*owner)) return false;
        if (!owner->holdsInput()) {
            if (auto* window = dynamic_cast<QWidget*>(owner); window && !owner->inputLockedForGood()) {
                const auto* k = static_cast<const QKeyEvent*>(event);
                m_keyLetThrough = {window, k->key(), k->modifiers(), k->timestamp()};
            }
            return false;
        }
        if (!event->spontaneous()) return false;
        event->accept();
        return true;
    }

    const bool input = isInputEvent(receiver, t);
    // Every release is offered to the window too: one that comes while the window holds input
    // back ends a gesture whose press, double click or moves are held, and goes behind them
    // (otherwise the widget gets the release first and the rest afterwards, and is left with its
    // button down or its double click undone). The window lets it pass when it holds nothing.
    // The earlier build lets a push button's release go to the button, as that release did.
    const bool release = !input && t == QEvent::MouseButtonRelease && !(isEarlierBuild() && isPushButton(receiver));
    // Offers the event to the window that owns `from` (the widget itself or one inside it); with
    // `formsOnly` to a form's window only, never to a 4GL screen. 1: the window took it; 0: it did
    // not; -1: `from` lies in a pop-up, which nothing holds.
    const auto offer = [&](QWidget* from, bool formsOnly) -> int {
        for (QWidget* w = from; w;) {
            if (auto* owner = dynamic_cast<TInputOwnerWidget*>(w))
                return asksWindow(*owner) && offerTo(*owner, widget, event) ? 1 : 0;
            if (auto* holder = dynamic_cast<T4GLInputHolder*>(w)) {
                if (input && !formsOnly && holder->holdInputWhileBusy(event)) return 1;
                return 0;
            }
            if (endsTheWindowSearch(w, t)) return 0;
            w = w->parentWidget();
            if (w && w->windowType() == Qt::Popup) return -1;
        }
        return 0;
    };
    // The press on the close button of a form's frame (its sub-window in a workspace), with the moves
    // and release of that press, while the form holds the person's input: the frame handles it (its
    // close button asks the form to close, and the close rule keeps that close), but without the
    // focus a press would give it. The focus leaving the form's field now, ahead of the keys held
    // for that field, found the field's text as it was before them: the field reported nothing,
    // and the keys were replayed into it afterwards. The held close takes the focus off the field
    // when it is carried out (TWindowHook::carryOutClose), after those keys, as the press did
    // typed slowly.
    if (t != QEvent::Close && (input || release)) {
        if (auto* frame = qobject_cast<QMdiSubWindow*>(widget)) {
            auto* owner = dynamic_cast<TInputOwnerWidget*>(frame->widget());
            if (owner && owner->holdsInput() && asksWindow(*owner) && isFormFrameGesture(widget, event)) {
                if (t == QEvent::MouseButtonPress) m_frameCloseWithoutFocus = widget;
                static_cast<QObject*>(widget)->event(event);
                return true;
            }
        }
    }
    // The press of a key whose check went on into a form's window while it held nothing goes on
    // with it where the check has made the window wait (else the window is offered it as ever: an
    // Escape, a form ended meanwhile).
    TInputOwnerWidget* keyWindow = restOfKey && t == QEvent::KeyPress ? formWindowOf(widget, t) : nullptr;
    const bool restOfFormKey = keyWindow && restOfKey == dynamic_cast<QWidget*>(keyWindow) &&
                               keyWindow->holdsInput() && !keyWindow->inputLockedForGood();
    if ((input || release) && !restOfFormKey) {
        const int taken = offer(widget, false);
        if (taken == 1) return true;
        if (taken < 0) return false;
        // The window manager's close of a window that holds a form (the workspace folder) goes
        // to the form with the focus in that window first (also while a box of the server's over
        // it has the keyboard): held while the form waits, by the one rule for closes
        // (remote/input/README.md), it reaches its window once what was held before it has been
        // replayed.
        if (t == QEvent::Close) {
            QWidget* focus = widget->isWindow() ? widget->focusWidget() : QApplication::focusWidget();
            if (focus && focus != widget && widget->isAncestorOf(focus) && offer(focus, true) == 1) return true;
        }
    }

    if (!m_blocked.empty()) {
        if (t == QEvent::Shortcut) {
            const QKeySequence key = static_cast<QShortcutEvent*>(event)->key();
            if (key == QKeySequence(Qt::Key_Tab) || key == QKeySequence(Qt::Key_Backtab)) return true;
        }
        if ((input || t == QEvent::FocusIn || t == QEvent::Enter) && isWidgetBlocked(widget)) {
            // The blocked frame handles its own gesture (its close button asks the form to close,
            // and the form's hook keeps that close), but is not given the focus a press gives:
            // that would make it the workspace's active window, over the dialog.
            if (isFormFrameGesture(widget, event)) {
                if (t == QEvent::MouseButtonPress && qobject_cast<QMdiSubWindow*>(widget))
                    m_frameCloseWithoutFocus = widget;
                static_cast<QObject*>(widget)->event(event);
                return true;
            }
            // A close is not the filter's to judge. A form's window has had its hook ask the close
            // rule above, which knows the window is blocked and refuses the close there (or keeps
            // it while the form waits); asked here for a window the filter does not ask otherwise.
            // Any other window's close is its own (none of the person's reaches a blocked one: the
            // press on its close button stays blocked). Swallowed here, the toolkit took the close
            // as accepted and hid the window, its own close never told.
            if (t == QEvent::Close) {
                TInputOwnerWidget* owner = formWindowOf(widget, t);
                return owner && !asksWindow(*owner) && offerTo(*owner, widget, event);
            }
            return true;
        }
    }

    if (t == QEvent::FocusIn) m_focused = widget;
    else if (t == QEvent::FocusOut && QApplication::activeWindow()) m_focused = nullptr;
    return false;
}

// ---- dialog stacks ----

void TApplication::registerDialogOwner(QObject* owner) {
    if (owner) m_dialogStacks.try_emplace(owner);
}

void TApplication::unregisterDialogOwner(QObject* owner) {
    auto it = m_dialogStacks.find(owner);
    if (it == m_dialogStacks.end()) return;
    if (owner->isWidgetType()) unblockWidgetTree(static_cast<QWidget*>(owner));
    m_dialogStacks.erase(it);
}

void TApplication::pushModalDialog(QObject* owner, QWidget* dialog) {
    if (!dialog) return;
    auto it = owner ? m_dialogStacks.find(owner) : m_dialogStacks.end();
    if (it != m_dialogStacks.end()) {
        auto& stack = it->second;
        stack.erase(std::remove(stack.begin(), stack.end(), nullptr), stack.end());
        if (!stack.empty()) {
            QWidget* top = stack.back();
            if (top->parent() != owner) {
                if (auto* d = dynamic_cast<TStackedDialog*>(top)) d->hideComboPopups();
                if (top->parentWidget()) blockWidgetTree(top->parentWidget());
            } else {
                blockWidgetTree(top);
            }
        }
        stack.push_back(dialog);
    }
    dialog->activateWindow();
}

void TApplication::popModalDialog(QObject* owner, QWidget* dialog) {
    if (!dialog || !owner) return;
    auto it = m_dialogStacks.find(owner);
    if (it != m_dialogStacks.end()) {
        auto& stack = it->second;
        stack.erase(std::remove(stack.begin(), stack.end(), nullptr), stack.end());
        const bool wasTop = !stack.empty() && stack.back() == dialog;
        stack.erase(std::remove(stack.begin(), stack.end(), dialog), stack.end());
        auto unblock = [&](QWidget* d) {
            QWidget* tree = d->parent() != owner && d->parentWidget() ? d->parentWidget() : d;
            unblockWidgetTree(tree);
        };
        if (wasTop) {
            if (!stack.empty()) {
                QWidget* top = stack.back();
                unblock(top);
                top->activateWindow();
            }
        } else {
            unblock(dialog);
        }
    }
    if (auto* d = dynamic_cast<TStackedDialog*>(dialog)) d->setActivated(false);
}

void TApplication::blockWidgetTree(QWidget* widget) {
    if (!widget || qobject_cast<QMenu*>(widget)) return;
    BlockedEntry& entry = m_blocked[widget];
    // A widget freed while blocked leaves the list, so that a new one at its address is not blocked.
    if (entry.count++ == 0)
        entry.destroyed = connect(widget, &QObject::destroyed, this, [this, widget] { m_blocked.erase(widget); });
    for (QObject* child : widget->children())
        if (child && child->isWidgetType()) blockWidgetTree(static_cast<QWidget*>(child));
}

void TApplication::unblockWidgetTree(QWidget* widget) {
    if (!widget) return;
    // every occurrence goes
    auto it = m_blocked.find(widget);
    if (it != m_blocked.end()) {
        disconnect(it->second.destroyed);
        m_blocked.erase(it);
    }
    // (a widget whose children are being deleted lists the ones already gone as null)
    for (QObject* child : widget->children())
        if (child && child->isWidgetType()) unblockWidgetTree(static_cast<QWidget*>(child));
}

bool TApplication::isWidgetBlocked(const QWidget* widget) const { return m_blocked.count(widget) != 0; }

void TApplication::closeCalcAndCalendar() {
    QWidget* main = m_mainWindow.data();
    if (!main) return;
    for (const char* name : {"VAQ_CALEND", "VAQ_CALC"})
        for (QWidget* w : main->findChildren<QWidget*>(QLatin1String(name))) delete w;
}
