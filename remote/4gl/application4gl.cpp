#include "remote/4gl/application4gl.h"

#include "lib_base/assertion.h"
#include "remote/4gl/display4gl.h"
#include "remote/4gl/help4gl.h"
#include "remote/4gl/input4gl.h"
#include "remote/4gl/textinput4gl.h"
#include "remote/4gl/mainwindow4gl.h"
#include "remote/4gl/fields4gl.h"
#include "remote/4gl/messagebox4gl.h"
#include "remote/4gl/toolbar4gl.h"
#include "remote/4gl/window4gl.h"
#include "remote/app/colorscheme4gl.h"
#include "remote/input/eventbuffer.h"
#include "remote/app/tapplication.h"
#include "remote/hooks/componentfactory.h"
#include "remote/input/closerule.h"
#include "remote/windows/silentserver.h"
#include "remote/session/terminal_hook.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QShortcutEvent>
#include <QTimer>

#include <algorithm>

namespace {

t4JSMainWindow* mainWindowOf(QObject* object) {
    for (QObject* o = object; o; o = o->parent())
        if (auto* w = qobject_cast<t4JSMainWindow*>(o)) return w;
    return nullptr;
}

}  // namespace

// ---- t4JSEventWindowActive ----

bool t4JSEventWindowActive::eventFilter(QObject* object, QEvent* event) {
    switch (event->type()) {
    case QEvent::WindowActivate: {
        // The program's window is active again (a box went, the window manager gave it back, a
        // click): what the program asks for now takes the keyboard, before the toolkit gives it
        // back to the widget that had it. The event still goes on: other windows of the process
        // (other sessions, dialogs, the folder the program sits in) see their own activation.
        if (m_application && object == m_application->window()) m_application->focusAsked();
        return false;
    }
    case QEvent::ShortcutOverride: {
        // A key pressed while it is held is kept as the key pressed, whatever has the focus now
        // (the menu, a field between two requests): what it means - a field's character, a key
        // the field handles itself, an action's shortcut, a menu option's letter - is decided when
        // it is replayed, where it lands then. So no shortcut takes it now: claimed here, it comes
        // as a key press, which the main window holds.
        if (!m_application || !m_application->input().claimsShortcutCheck(event)) return false;
        auto* widget = qobject_cast<QWidget*>(object);
        // The program's question box is one of its screens: a key pressed at it while keys
        // typed before are held comes as the key pressed and goes behind them.
        if (!widget || (widget != m_application && !m_application->isAncestorOf(widget) &&
                        !qobject_cast<const t4JSMessageBox*>(widget->window())))
            return false;
        event->accept();
        return true;
    }
    case QEvent::KeyPress: {
        if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Backtab) return false;
        t4JSMainWindow* w = mainWindowOf(object);
        if (!w) return false;
        w->setKey(QStringLiteral("SHIFTTAB"));
        w->submit();
        return true;
    }
    case QEvent::Shortcut: {
        t4JSAction* action = qobject_cast<t4JSAction*>(object);
        if (!action)
            if (auto* button = qobject_cast<t4JSActionButton*>(object)) action = button->action();
        if (!action) return false;
        // A shortcut pressed while the main window waits for the server is held with the keys
        // typed around it and replayed, in order, when the server asks again (Escape may ask to
        // end a session whose server has stopped answering instead).
        if (t4JSMainWindow* w = action->mainWindow();
            w && (w->escapeAsksToEnd(object, event) || w->holdInputWhileBusy(event)))
            return true;
        if (static_cast<QShortcutEvent*>(event)->isAmbiguous() && action->isEnabled()) {
            action->perform();
            return true;
        }
        return false;
    }
    default: return false;
    }
}

// ---- t4JSApplication ----

t4JSApplication::t4JSApplication(QWidget* parent, TEventBuffer* inputBuffer, uint16_t id)
    : QWidget(parent), m_filter(new t4JSEventWindowActive(this)), m_input(this, inputBuffer) {
    if (id != 0) setObjectName(QString::number(id));
    attachInputBuffer(inputBuffer, this);
    qApp->installEventFilter(m_filter);
    if (parent) fourGLScheme().embedded = true;
    fillBackground(this, fourGLScheme().windowBackground());
    move(20, 20);
    setMinimumSize(734, 566);
    resize(734, 566);
    show();
    m_wait = new t4JSWaitWindow(this, id);
}

t4JSApplication::~t4JSApplication() {
    // The main windows (Qt children) go after this body: they must not reach back into it.
    for (t4JSMainWindow* w : m_mainWindows) disconnect(w, nullptr, this, nullptr);
    m_mainWindows.clear();
    m_current = nullptr;
    qApp->removeEventFilter(m_filter);
    // The session's input buffer is gone already when the session ends (it guards its pointer to
    // this object): it is not touched here.
    delete m_filter;
}

TTerminalMessageHook* t4JSApplication::session() const { return m_sessionGuard ? m_session : nullptr; }

void t4JSApplication::setSession(TTerminalMessageHook* session) {
    m_session = session;
    m_sessionGuard = session;
}

void t4JSApplication::layoutCurrent() {
    if (!m_current) return;
    m_current->move(width() / 2 - m_current->width() / 2 + 2, height() / 2 - m_current->height() / 2);
}

void t4JSApplication::pushMainWindow(t4JSMainWindow* window) {
    if (!window) return;
    if (m_current) m_current->deactivate();
    m_mainWindows.push_back(window);
    m_current = window;
    // A main window whose hook is freed by other means leaves the list.
    connect(window, &QObject::destroyed, this, [this, window] {
        m_mainWindows.erase(std::remove(m_mainWindows.begin(), m_mainWindows.end(), window), m_mainWindows.end());
        if (m_current == window) m_current = m_mainWindows.empty() ? nullptr : m_mainWindows.back();
    });
    if (TTerminalMessageHook* s = session()) s->setMainHook(window->hook());
    layoutCurrent();
}

void t4JSApplication::closeMainWindow(t4JSMainWindow* window) {
    if (window != m_current) ThrowAssert(__FILE__, __LINE__, "Nao pode ser fechado outro main window se nao o atual.");
    m_mainWindows.erase(std::remove(m_mainWindows.begin(), m_mainWindows.end(), window), m_mainWindows.end());
    if (m_mainWindows.empty()) {
        // The only main window ends with the session: it stays listed and current.
        m_mainWindows.push_back(window);
        ThrowAssert(__FILE__, __LINE__, "No more main windows.");
    }
    m_current = m_mainWindows.back();
    m_current->activate();
    layoutCurrent();
    if (TTerminalMessageHook* s = session()) s->setMainHook(m_current->hook());
    window->deactivate();
    disconnect(window, nullptr, this, nullptr);
    if (t4JSMainWindowHook* hook = window->hook()) delete hook;
    else delete window;
}

void t4JSApplication::closeCurrentMainWindow() { closeMainWindow(m_current); }

bool t4JSApplication::holdInputWhileBusy(QEvent* event) {
    // Only the keys: the application's own close (the window manager's) asks or refuses by itself.
    const QEvent::Type t = event ? event->type() : QEvent::None;
    if (t != QEvent::KeyPress && t != QEvent::InputMethod && t != QEvent::Shortcut) return false;
    return m_current && m_current->holdInputWhileBusy(event);
}

bool t4JSApplication::hasActionFor(const QKeySequence& key) const {
    t4JSActionManager* top = m_current ? m_current->topManager() : nullptr;
    // A hidden action takes no key: the key goes on to the field like any other.
    return top && top->findByKey(key, true);
}

QString t4JSApplication::controlKeyName(int key) {
    const QString text = QKeySequence(Qt::CTRL | Qt::Key(key)).toString(QKeySequence::PortableText);
    const QString name = text.mid(5);
    // The server knows two characters after "CONTROL-"; function keys keep their number whole so
    // that Ctrl+F10 is not Ctrl+F1.
    const bool functionKey = key >= Qt::Key_F1 && key <= Qt::Key_F35;
    return QStringLiteral("CONTROL-") + (functionKey ? name : name.left(2));
}

bool t4JSApplication::event(QEvent* event) {
    if (event->type() == TFlushEventsEvent::kType) {
        m_input.replayAsked();
        return true;
    }
    if (event->type() == TFlush4GLAccelEvent::kType) {
        if (m_current) m_current->performKey(static_cast<TFlush4GLAccelEvent*>(event)->key());
        return true;
    }
    return QWidget::event(event);
}

void t4JSApplication::keyPressEvent(QKeyEvent* event) {
    if (!m_current || event->modifiers() != Qt::ControlModifier || event->key() == Qt::Key_Control) {
        QWidget::keyPressEvent(event);
        return;
    }
    m_current->setKey(controlKeyName(event->key()));
    if (event->key() == Qt::Key_Insert)
        if (t4JSInputAbs* field = m_current->currentFormField()) field->copySelection();
    if (m_current->menuMode() && event->key() == Qt::Key_W) {
        t4JSActionManager* top = m_current->topManager();
        t4JSActionButton* b = top ? top->focusManager()->currentButton() : nullptr;
        if (b && b->action()) m_current->setValue(b->action()->caption());
    }
    m_current->submit();
}

void t4JSApplication::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutCurrent();
}

void t4JSApplication::closeEvent(QCloseEvent* event) {
    event->ignore();
    // A 4GL program is not stopped by closing its window: the close is refused ("Cannot be
    // stopped !"). Made while the program waits (or keys typed before it are still held) the
    // refusal comes once for each close made, after the wait and in its place among those keys,
    // as typed slowly (the close ends nothing here: a second one is no repeat of the first). One
    // whose server has stopped answering leaves the person a way out as well: the question to end
    // the session, after which ("Não", or taken down by the server's answer) the refusal comes all
    // the same.
    const QPointer<t4JSApplication> self(this);
    const auto refuse = [self] {
        if (self && self->m_current) self->m_current->showError(QStringLiteral("Cannot be stopped !"));
    };
    closerule::Waits waits;
    waits.formWaits = m_input.holdsKeys();
    waits.serverSilentMs = silentserver::silentForMs(session());
    waits.buffer = m_input.buffer();
    const closerule::Course course = closerule::decide(this, closerule::Door::Program, waits);
    if (closerule::keeps(course) && m_input.buffer()) {
        m_input.buffer()->addClose(this, refuse, {}, /*each=*/true);
        // The program waits for nothing, but for what it held before: its replay is on its way.
        if (course == closerule::Course::Hold && m_input.holdCount() == 0) m_input.postReplay();
    }
    switch (course) {
    case closerule::Course::Drop:
        return;
    case closerule::Course::Hold:
    case closerule::Course::Ask:
        silentserver::userClose(session(), this, {}, silentserver::Course::Refused);
        return;
    case closerule::Course::Go:
        refuse();
        return;
    }
}

bool t4JSApplication::focusAsked() {
    // Not while the program is out of sight (a page of a folder behind another).
    if (!isVisible()) return false;
    // A help text shown in place of the current main window asks for its own menu.
    if (m_help && m_help->isVisible()) return m_help->focusAsked();
    return m_current && m_current->focusAsked();
}

t4JSHelpWindow* t4JSApplication::helpWindow() {
    if (!m_help) m_help = new t4JSHelpWindow(this);
    return m_help.data();
}

void register4GLHooks() {
    register4GLWindowHook();
    register4GLInputHook();
    register4GLTextField();
    TComponentFactoryHook::set4GLMakers(
        [](QWidget* topLevel, TTerminalMessageHook& session, uint16_t id) -> QWidget* {
            return new t4JSApplication(topLevel, session.inputBuffer(), id);
        },
        [](uint16_t id, TObjectHook* parent, TTerminalMessageHook& session, TReceiveMessage&,
           QWidget* application) -> TObjectHook* {
            auto* app = qobject_cast<t4JSApplication*>(application);
            if (!app) return nullptr;
            auto* hook = new t4JSMainWindowHook(id, parent, &session, app);
            app->setSession(&session);
            app->pushMainWindow(hook->mainWindow());
            return hook;
        });
    register4GLFieldKinds();
}
