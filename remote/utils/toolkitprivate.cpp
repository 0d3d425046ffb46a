#include "remote/utils/toolkitprivate.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QtGlobal>
#include <QWidget>
#include <private/qabstractitemview_p.h>
#include <private/qeventpoint_p.h>
#include <private/qguiapplication_p.h>
#include <private/qmenu_p.h>
#include <private/qshortcutmap_p.h>
#include <qpa/qplatformintegration.h>
#include <qpa/qwindowsysteminterface.h>
#include <qpa/qwindowsysteminterface_p.h>
#include <xcb/xcb.h>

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

// The X server's keys, before the platform reads them: the platform drops a key whose window it no
// longer knows (a pop-up's native window destroyed as it closed). Such a key - the X server gives
// this client keys of its own windows only - goes to the shown window that has the keyboard.
class KeysOfGoneWindows : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* e = static_cast<xcb_generic_event_t*>(message);
        const int kind = e->response_type & 0x7f;
        if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
        // (a key press's and release's records are the same)
        auto* key = static_cast<xcb_key_press_event_t*>(message);
        for (QWindow* w : QGuiApplication::allWindows())
            if (w->handle() && w->winId() == key->event) return false;
        if (QWindow* to = windowWithTheKeyboard()) key->event = static_cast<xcb_window_t>(to->winId());
        return false;
    }
};

class Handler : public QWindowSystemEventHandler {
public:
    WindowSystemFilter* filter = nullptr;
    bool keysOfHiddenWindows = false;
    KeysOfGoneWindows keysOfGoneWindows;

    bool installed() const { return filter || keysOfHiddenWindows; }

    bool sendEvent(QWindowSystemInterfacePrivate::WindowSystemEvent* e) override {
        if (keysOfHiddenWindows && e->type == QWindowSystemInterfacePrivate::Key) {
            auto* k = static_cast<QWindowSystemInterfacePrivate::KeyEvent*>(e);
            if (QWindow* to = shownWindowUnder(k->window.data())) k->window = to;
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

void sendKeysOfHiddenWindowsOn() {
    if (handler().keysOfHiddenWindows) return;
    if (!handler().installed()) QWindowSystemInterfacePrivate::installWindowSystemEventHandler(&handler());
    handler().keysOfHiddenWindows = true;
    if (auto* app = QCoreApplication::instance()) app->installNativeEventFilter(&handler().keysOfGoneWindows);
}

void sendKeysOfHiddenWindowsOff() {
    if (!handler().keysOfHiddenWindows) return;
    if (auto* app = QCoreApplication::instance()) app->removeNativeEventFilter(&handler().keysOfGoneWindows);
    handler().keysOfHiddenWindows = false;
    if (!handler().installed()) QWindowSystemInterfacePrivate::removeWindowSystemEventhandler(&handler());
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
