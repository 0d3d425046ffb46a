#include "remote/utils/toolkitprivate.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QtGlobal>
#include <cstdint>
#include <cstring>
#include <vector>
#include <private/qabstractitemview_p.h>
#include <private/qeventpoint_p.h>
#include <private/qguiapplication_p.h>
#include <private/qmenu_p.h>
#include <private/qshortcutmap_p.h>
#include <qpa/qplatformintegration.h>
#include <qpa/qwindowsysteminterface.h>
#include <qpa/qwindowsysteminterface_p.h>

// Written against the toolkit of Debian 12 (6.4): the window system handler's event records and
// the key function below are the toolkit's own, and may change in another minor version. A build
// against another version stops here, to be checked against that version's headers first.
static_assert(QT_VERSION >= QT_VERSION_CHECK(6, 4, 0) && QT_VERSION < QT_VERSION_CHECK(6, 5, 0),
              "toolkitprivate.cpp was written against the toolkit 6.4: check its private uses before building "
              "against another version");

// The toolkit's first step with a pressed key (in the GUI library, declared by its test library):
// the focus object may claim the key (ShortcutOverride); otherwise the shortcut map runs the
// shortcut bound to it. True when a shortcut took the key.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace toolkit {

bool runShortcutOf(QObject* focus, const QKeyEvent& key) {
    if (!focus) return false;
    return qt_sendShortcutOverrideEvent(focus, 0, key.key(), key.modifiers(), key.text(), key.isAutoRepeat(),
                                        static_cast<ushort>(key.count()));
}

bool claimsKey(QObject* focus, const QKeyEvent& key) {
    if (!focus) return false;
    QKeyEvent over(QEvent::ShortcutOverride, key.key(), key.modifiers(), key.text(), key.isAutoRepeat(),
                   static_cast<quint16>(key.count()));
    over.ignore();
    QCoreApplication::sendEvent(focus, &over);
    return over.isAccepted();
}

bool hasShortcutFor(const QKeyEvent& key) {
    if (!QGuiApplicationPrivate::instance()) return false;
    return QGuiApplicationPrivate::instance()->shortcutMap.hasShortcutForKeySequence(
        QKeySequence(key.keyCombination()));
}

namespace {

// The shown window nearest `window` among the windows it stands over, when `window` is one of the
// client's that is no longer shown; null otherwise.
QWindow* shownWindowUnder(QWindow* window) {
    if (!window || window->isVisible()) return nullptr;
    for (QWindow* w = window->transientParent(); w; w = w->transientParent())
        if (w->isVisible()) return w;
    return nullptr;
}

// The shown window that has the keyboard: the focus window; while none is shown (the pop-up that
// had it has just gone, and the X server's word that the window under it has it again is still on
// its way), the active window of the widgets, under that pop-up.
QWindow* windowWithTheKeyboard() {
    QWindow* focus = QGuiApplication::focusWindow();
    if (!focus || !focus->isVisible()) {
        QWidget* active = QApplication::activeWindow();
        focus = active ? active->windowHandle() : nullptr;
    }
    return focus && focus->isVisible() && focus->handle() ? focus : nullptr;
}

// The windows that had the keyboard, the latest last. A window that goes while it has the keyboard
// (a box answered by a key) leaves none with it until the window manager gives it to the window
// under it, and the toolkit reads a key typed meanwhile with no window of its own to give it to:
// it goes to the latest of these still shown, the window the person sees with the keyboard next.
class KeyboardHistory {
public:
    void seen(QWindow* window) {
        if (!window) return;
        std::erase_if(m_windows, [window](const QPointer<QWindow>& w) { return !w || w == window; });
        m_windows.emplace_back(window);
        if (m_windows.size() > kKept) m_windows.erase(m_windows.begin());
    }
    QWindow* latestShown(const QWindow* besides) const {
        for (auto w = m_windows.rbegin(); w != m_windows.rend(); ++w)
            if (*w && *w != besides && (*w)->isVisible() && (*w)->handle()) return w->data();
        return nullptr;
    }
    void clear() { m_windows.clear(); }

private:
    static constexpr size_t kKept = 16;
    std::vector<QPointer<QWindow>> m_windows;
};

KeyboardHistory& keyboardHistory() {
    static KeyboardHistory history;
    return history;
}

// Where a key goes that the X server gave to a window of the client's that is gone or no longer
// shown (`gone`, null when it is no longer known): the shown window it stands over; else the shown
// window with the keyboard; else the latest shown window that had the keyboard. Null when none is.
QWindow* windowForKeyOfGoneWindow(QWindow* gone) {
    if (QWindow* under = shownWindowUnder(gone)) return under;
    if (QWindow* focus = windowWithTheKeyboard(); focus && focus != gone) return focus;
    return keyboardHistory().latestShown(gone);
}

// A pop-up holds the pointer and the keyboard while it is up: the window system gives it the
// presses, releases and keys made meanwhile, wherever they are made. One the client's replay of
// held input opens and closes again in one pass (a held press on the menu bar, then a held press
// elsewhere) is up for an instant the person never sees; a click or a key made in that instant was
// given to it, read once its window had gone, and the toolkit, which reads these events by the
// window they were given to, dropped it. Such a press or release goes to the client's window under
// its point, and such a key to the window with the keyboard, as without the pop-up. (The events are
// read where the protocol puts their fields; of the input extension's pointer events the toolkit
// reads the master pointer's copy, whose device is not its source.)
class GoneWindowInput : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" || !message) return false;
        auto* e = static_cast<unsigned char*>(message);
        constexpr unsigned char kKeyPress = 2, kKeyRelease = 3, kGeneric = 35;
        const unsigned char kind = e[0] & 0x7f;
        if (kind == kKeyPress || kind == kKeyRelease) {
            // A key: the toolkit gives it to the window with the keyboard, once it finds the window
            // the key was given to.
            if (!hasWindow(field<uint32_t>(e, 12)))
                if (QWindow* to = windowForKeyOfGoneWindow(nullptr)) setField<uint32_t>(e, 12, uint32_t(to->winId()));
            return false;
        }
        if (kind == kGeneric) pointerButton(e);
        return false;
    }

private:
    static void pointerButton(const unsigned char* e) {
        constexpr uint16_t kPress = 4, kRelease = 5;
        const uint16_t kind = field<uint16_t>(e, 8);
        if (kind != kPress && kind != kRelease) return;
        // (a device's own copy, which the toolkit never reads)
        if (field<uint16_t>(e, 10) == field<uint16_t>(e, 56)) return;
        const uint32_t detail = field<uint32_t>(e, 16);
        const Qt::MouseButton button = buttonOf(detail);
        if (button == Qt::NoButton || hasWindow(field<uint32_t>(e, 24))) return;
        const QPointF global(field<int32_t>(e, 36) / 65536.0, field<int32_t>(e, 40) / 65536.0);
        QWindow* under = QGuiApplication::topLevelAt(global.toPoint());
        if (!under) return;
        // The buttons down before the event (its button mask), then this one pressed or let go.
        Qt::MouseButtons buttons;
        const int maskBytes = 4 * field<uint16_t>(e, 52);
        for (uint32_t b = 1; b <= 3 && int(b / 8) < maskBytes; ++b)
            if (e[84 + b / 8] & (1u << (b % 8))) buttons |= buttonOf(b);
        if (kind == kPress) buttons |= button;
        else buttons &= ~Qt::MouseButtons(button);
        const uint32_t mods = field<uint32_t>(e, 76);
        Qt::KeyboardModifiers modifiers;
        if (mods & 0x01) modifiers |= Qt::ShiftModifier;
        if (mods & 0x04) modifiers |= Qt::ControlModifier;
        if (mods & 0x08) modifiers |= Qt::AltModifier;
        QWindowSystemInterface::handleMouseEvent(under, field<uint32_t>(e, 12), under->mapFromGlobal(global), global,
                                                 buttons, button,
                                                 kind == kPress ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease,
                                                 modifiers);
    }
    static Qt::MouseButton buttonOf(uint32_t detail) {
        return detail == 1 ? Qt::LeftButton : detail == 2 ? Qt::MiddleButton : detail == 3 ? Qt::RightButton : Qt::NoButton;
    }
    template <class T>
    static T field(const unsigned char* e, int at) {
        T v;
        std::memcpy(&v, e + at, sizeof v);
        return v;
    }
    template <class T>
    static void setField(unsigned char* e, int at, T v) {
        std::memcpy(e + at, &v, sizeof v);
    }
    static bool hasWindow(uint32_t id) {
        for (QWindow* w : QGuiApplication::allWindows())
            if (w->handle() && w->winId() == id) return true;
        return false;
    }
};


class Handler : public QWindowSystemEventHandler {
public:
    WindowSystemFilter* filter = nullptr;
    bool inputOfGoneWindows = false;
    GoneWindowInput goneWindowInput;
    QMetaObject::Connection keyboardSeen;
    QPointer<QWindow> keysOfBlockedWindows;

    bool installed() const { return filter || inputOfGoneWindows || keysOfBlockedWindows; }

    bool sendEvent(QWindowSystemInterfacePrivate::WindowSystemEvent* e) override {
        if (inputOfGoneWindows && e->type == QWindowSystemInterfacePrivate::Key) {
            // A key given to a window that is no longer shown, or that has gone since it was read
            // (a window the key before it closed, read in the same pass).
            auto* k = static_cast<QWindowSystemInterfacePrivate::KeyEvent*>(e);
            QWindow* given = k->window.data();
            if (given ? !given->isVisible() : !k->nullWindow())
                if (QWindow* to = windowForKeyOfGoneWindow(given)) k->window = to;
        }
        if (QWindow* modal = keysOfBlockedWindows.data(); modal && e->type == QWindowSystemInterfacePrivate::Key) {
            auto* k = static_cast<QWindowSystemInterfacePrivate::KeyEvent*>(e);
            QWindow* to = k->nullWindow() || !k->window ? QGuiApplication::focusWindow() : k->window.data();
            QWindow* blocking = nullptr;
            if (to && to != modal && modal->isVisible() && QGuiApplicationPrivate::instance() &&
                QGuiApplicationPrivate::instance()->isWindowBlocked(to, &blocking) && blocking == modal) {
                k->window = modal;
                k->flags &= ~QWindowSystemInterfacePrivate::WindowSystemEvent::NullWindow;
            }
        }
        if (filter) {
            if (e->type == QWindowSystemInterfacePrivate::Close) {
                if (filter->windowClose(static_cast<QWindowSystemInterfacePrivate::CloseEvent*>(e)->window.data()))
                    return true;
            } else if (e->type == QWindowSystemInterfacePrivate::Mouse) {
                auto* m = static_cast<QWindowSystemInterfacePrivate::MouseEvent*>(e);
                RawMouse raw;
                raw.window = m->window.data();
                raw.type = m->buttonType == QEvent::MouseButtonPress || m->buttonType == QEvent::MouseButtonRelease
                               ? m->buttonType
                               : QEvent::None;
                raw.button = m->button;
                raw.buttons = m->buttons;
                raw.modifiers = m->modifiers;
                raw.localPos = m->localPos;
                raw.globalPos = m->globalPos;
                if (raw.type != QEvent::None && filter->mouseButton(raw)) return true;
            } else if (e->type == QWindowSystemInterfacePrivate::Key) {
                auto* k = static_cast<QWindowSystemInterfacePrivate::KeyEvent*>(e);
                RawKey raw;
                raw.window = k->window.data();
                raw.type = k->keyType;
                raw.key = k->key;
                raw.modifiers = k->modifiers;
                if (filter->key(raw)) return true;
            }
        }
        return QWindowSystemEventHandler::sendEvent(e);
    }
};

Handler& handler() {
    static Handler h;
    return h;
}

}  // namespace

bool installWindowSystemFilter(WindowSystemFilter* filter) {
    if (!filter || handler().filter) return false;
    if (!handler().installed()) QWindowSystemInterfacePrivate::installWindowSystemEventHandler(&handler());
    handler().filter = filter;
    return true;
}

void removeWindowSystemFilter(WindowSystemFilter* filter) {
    if (!filter || handler().filter != filter) return;
    handler().filter = nullptr;
    if (!handler().installed()) QWindowSystemInterfacePrivate::removeWindowSystemEventhandler(&handler());
}

void keepInputOfGoneWindowsOn() {
    if (handler().inputOfGoneWindows) return;
    if (!handler().installed()) QWindowSystemInterfacePrivate::installWindowSystemEventHandler(&handler());
    handler().inputOfGoneWindows = true;
    keyboardHistory().clear();
    if (auto* app = qGuiApp) {
        app->installNativeEventFilter(&handler().goneWindowInput);
        keyboardHistory().seen(QGuiApplication::focusWindow());
        handler().keyboardSeen = QObject::connect(app, &QGuiApplication::focusWindowChanged, app,
                                                  [](QWindow* now) { keyboardHistory().seen(now); });
    }
}

void keepInputOfGoneWindowsOff() {
    if (!handler().inputOfGoneWindows) return;
    if (auto* app = QCoreApplication::instance()) app->removeNativeEventFilter(&handler().goneWindowInput);
    QObject::disconnect(handler().keyboardSeen);
    keyboardHistory().clear();
    handler().inputOfGoneWindows = false;
    if (!handler().installed()) QWindowSystemInterfacePrivate::removeWindowSystemEventhandler(&handler());
}

QWindow* sendKeysOfBlockedWindowsTo(QWindow* modal) {
    const bool was = handler().installed();
    QWindow* before = handler().keysOfBlockedWindows.data();
    handler().keysOfBlockedWindows = modal;
    if (!was && handler().installed()) QWindowSystemInterfacePrivate::installWindowSystemEventHandler(&handler());
    if (was && !handler().installed()) QWindowSystemInterfacePrivate::removeWindowSystemEventhandler(&handler());
    return before;
}

bool isWindowBlocked(QWindow* window) {
    return window && QGuiApplicationPrivate::instance() && QGuiApplicationPrivate::instance()->isWindowBlocked(window);
}

void ownPoints(QPointerEvent& event) {
    for (qsizetype i = 0; i < event.pointCount(); ++i) QMutableEventPoint::detach(event.point(i));
}

bool replaysPressOutsidePopup() {
    const QPlatformIntegration* platform = QGuiApplicationPrivate::platformIntegration();
    return platform && platform->styleHint(QPlatformIntegration::ReplayMousePressOutsidePopup).toBool();
}

bool menuRunsItsOwnLoop(const QMenu* menu) {
    for (auto* m = const_cast<QMenu*>(menu); m;) {
        const QMenuPrivate* d = QMenuPrivate::get(m);
        if (d->eventLoop) return true;
        m = qobject_cast<QMenu*>(d->causedPopup.widget.data());
    }
    return false;
}

bool windowSystemEventsQueued() { return QWindowSystemInterface::windowSystemEventsQueued() != 0; }

void flushWindowSystemEvents() { QWindowSystemInterface::flushWindowSystemEvents(); }

namespace {
QAbstractItemViewPrivate* viewPrivate(QAbstractItemView* view) {
    return static_cast<QAbstractItemViewPrivate*>(QObjectPrivate::get(view));
}

// The view's layout timer is a private member of its private part, and the part's functions are
// not exported: the member is reached through a pointer to it named in an explicit instantiation
// (where access is not checked), the one way the language gives.
template <QBasicTimer QAbstractItemViewPrivate::*Member>
struct LayoutTimerOf {
    friend QBasicTimer& layoutTimer(QAbstractItemViewPrivate& d) { return d.*Member; }
};
QBasicTimer& layoutTimer(QAbstractItemViewPrivate& d);
template struct LayoutTimerOf<&QAbstractItemViewPrivate::delayedLayout>;
}  // namespace

void keepLayoutPosted(QAbstractItemView* view) {
    if (!view) return;
    QAbstractItemViewPrivate* d = viewPrivate(view);
    // Only the timer stops: the view's own flag stays set, so that its readers lay out first and a
    // later change of its rows starts no timer while it is set.
    if (d->delayedPendingLayout) layoutTimer(*d).stop();
}

void layOutPosted(QAbstractItemView* view) {
    // The view's layout clears its flag and stops its timer itself.
    if (view && viewPrivate(view)->delayedPendingLayout) view->doItemsLayout();
}

}  // namespace toolkit
