#include "remote/windows/windowhook.h"

#include "lib_base/clientutils.h"
#include "lib_base/qtext.h"
#include "remote/input/eventbuffer.h"
#include "remote/app/tapplication.h"
#include "remote/hooks/widget_links.h"
#include "remote/messages/all_messages.h"
#include "remote/messages/message_event.h"
#include "remote/messages/servercoords.h"
#include "remote/windows/tdialog.h"
#include "remote/windows/twindow.h"
#include "remote/windows/windowstyle.h"
#include "remote/windows/workspace.h"
#include "remote/session/terminal.h"
#include "remote/session/terminal_hook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QGuiApplication>
#include <QScreen>

#include <utility>

namespace {

TEventBuffer* sessionBuffer(TTerminalMessageHook* session) { return session ? session->inputBuffer() : nullptr; }

}  // namespace

// The system menu of a Windows form carries its close box; X11 window managers draw a close button
// only when it is asked for.
Qt::WindowFlags withCloseButton(Qt::WindowFlags flags) {
    return (flags & Qt::WindowSystemMenuHint) ? flags | Qt::WindowCloseButtonHint : flags;
}

TWindowHook::TWindowHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TObjectHook(id, parentHook, session), m_input(this, sessionBuffer(session)) {
    if (session) session->takeMainHook(this);
}

TWindowHook::~TWindowHook() {
    TTerminalMessageHook* session = terminalHook();
    if (session) session->giveBackMainHook(this);
    releaseActivation();
    if (QWidget* w = m_windowWidget.data()) w->removeEventFilter(this);
    destroyWindow();
    if (session && session->workspaceHook()) {
        if (auto* restored = qobject_cast<TWindowHook*>(session->mainHook())) {
            TObjectHook* focused = restored->focusedControl();
            if (focused && focused->widget()) focused->widget()->setFocus(Qt::OtherFocusReason);
        }
    }
}

QString TWindowHook::defaultCaption() const {
    TTerminalMessageHook* session = terminalHook();
    return session ? session->defaultCaption() : QString();
}

bool TWindowHook::isMainHook() const {
    TTerminalMessageHook* session = terminalHook();
    return session && session->mainHook() == this;
}

void TWindowHook::releaseActivation() {
    if (m_activationFlag) {
        m_activationFlag->store(0, std::memory_order_release);
        m_activationFlag = nullptr;
    }
}

// ---- messages ----

void TWindowHook::ExecMessage(TReceiveMessage* message) {
    if (message->objectId != objectId()) {
        TObjectHook::ExecMessage(message);
        return;
    }
    switch (message->code) {
    case MESSAGE_ZR_ESCCLOSE::Code: setWindowFlag(static_cast<MESSAGE_ZR_ESCCLOSE*>(message)->escCloses); break;
    case MESSAGE_ZR_FORMEND::Code:
        m_state |= StateEnded;
        m_input.lockForGood();
        // A window that was never made (no style came) has no close to run: it ends all the same,
        // or an activation the server waits for would never be answered.
        if (m_windowWidget) notifyWindow();
        else FormClose();
        break;
    case MESSAGE_ZR_SETCENTERED::Code: setWindowOption(static_cast<MESSAGE_ZR_SETCENTERED*>(message)->centered); break;
    case MESSAGE_ZR_SETFOCUS::Code: execSetFocus(static_cast<MESSAGE_ZR_SETFOCUS*>(message)->controlId); break;
    case MESSAGE_ZR_SETICON::Code: break;
    case MESSAGE_ZR_SETSTYLE::Code: {
        const uint32_t style = static_cast<uint32_t>(static_cast<MESSAGE_ZR_SETSTYLE*>(message)->style);
        if (style == 0) break;
        setWindowStyle(style);
        if (!m_windowWidget) createWindow();
        break;
    }
    case MESSAGE_ZR_SHOWWINDOW::Code: {
        QWidget* w = m_windowWidget.data();
        if (!w) break;
        switch (static_cast<MESSAGE_ZR_SHOWWINDOW*>(message)->showCommand) {
        case 2: w->showMinimized(); break;
        case 3: w->showMaximized(); break;
        case 5: {
            w->showNormal();
            // A dialog brought back inside a workspace: the workspace lays out and activates its
            // sub-windows again.
            auto* dialog = qobject_cast<TDialog*>(w);
            if (dialog && dialog->isInWorkspace() && dialog->height() > 20)
                if (auto* ws = qobject_cast<TWorkspace*>(dialog->workspace())) ws->reactivate(dialog->subWindow());
            break;
        }
        default: break;
        }
        break;
    }
    case MESSAGE_ZR_FORMHASINITBLOCK::Code:
        if (static_cast<MESSAGE_ZR_FORMHASINITBLOCK*>(message)->hasInitBlock) m_state |= StateInitBlock;
        else m_state &= static_cast<uint8_t>(~StateInitBlock);
        break;
    case MESSAGE_ZR_SETCENTRALCONTROL::Code: break;  // no central control on this client
    case MESSAGE_ZR_WINDOWTRANSPARENT::Code:
        if (static_cast<MESSAGE_ZR_WINDOWTRANSPARENT*>(message)->transparent)
            if (auto* d = qobject_cast<TDialog*>(m_windowWidget.data())) d->setAttribute(Qt::WA_TranslucentBackground);
        break;
    case MESSAGE_ZR_SETCOLOR::Code: execSetColor(*static_cast<MESSAGE_ZR_SETCOLOR*>(message)); break;
    case MESSAGE_ZR_FORMACTIVATE::Code:
        message->setAnswerCounted();
        releaseActivation();
        m_activationFlag = message->takeRunningFlag();
        startWindowTimer();
        break;
    default: TObjectHook::ExecMessage(message); break;
    }
}

void TWindowHook::execSetColor(MESSAGE_ZR_SETCOLOR& message) {
    const uint32_t value = static_cast<uint32_t>(message.color);
    QColor colour;
    if (value == WindowColor) {
        if (message.which == 2) return;
        colour = QApplication::palette().color(QPalette::Window);
    } else {
        colour = protocolColorToQColor(value);
    }
    if (message.which == 2) setBackgroundColor(colour);
    else setWindowForegroundColor(colour);
}

void TWindowHook::execSetFocus(uint16_t controlId) {
    m_state |= StateServerFocus;
    QObject* found = findObject(controlId);
    auto* w = qobject_cast<QWidget*>(found);
    auto* dialog = qobject_cast<TDialog*>(m_windowWidget.data());
    if (w && (w->isVisible() || !dialog || !dialog->isInWorkspace() || dialog->isVisible())) {
        w->setFocus(Qt::OtherFocusReason);
        if (vvLinkFound())
            if (auto* button = qobject_cast<QAbstractButton*>(w)) vvLinkSend(fromQString(button->text()).c_str());
    }
    m_state &= static_cast<uint8_t>(~StateServerFocus);
}

// ---- the window ----

void TWindowHook::setWindowStyle(uint32_t style) {
    const TWindowStyleFlags f = windowFlagsForStyle(style);
    m_windowFlags = f.flags;
    if (f.clearInputBuffer)
        if (TEventBuffer* buffer = m_input.buffer()) buffer->clear();
}

void TWindowHook::createWindow() {
    QWidget* parent = nullptr;
    if (TObjectHook* p = objectParentHook()) parent = p->widget();
    else if (TTerminalMessageHook* session = terminalHook()) parent = session->parentWidget();
    auto* window = new TWindow(this, parent, withCloseButton(m_windowFlags));
    m_window = window;
    adoptWindow(window);
}

void TWindowHook::adoptWindow(QWidget* window) {
    m_windowWidget = window;
    setWidget(window);
}

namespace {

// The window's signals to the hook's slots (a form's TWindow or a server dialog's TModalDialog).
template <class W>
void connectWindow(TWindowHook* hook, W* w) {
    QObject::connect(w, &W::onClose, hook, &TWindowHook::FormClose, Qt::UniqueConnection);
    QObject::connect(w, &W::onSysClose, hook, &TWindowHook::SysClose, Qt::UniqueConnection);
    QObject::connect(w, &W::onResize, hook, &TObjectHook::rearrange, Qt::UniqueConnection);
    QObject::connect(w, &W::onActivate, hook, &TWindowHook::FormStartedEvent, Qt::UniqueConnection);
    QObject::connect(w, &W::focusChange, hook, &TWindowHook::onFocusChange, Qt::UniqueConnection);
    QObject::connect(w, &W::windowStateChange, hook, &TWindowHook::onWindowStateChange, Qt::UniqueConnection);
    hook->installEventFilter(w);
}

}  // namespace

void TWindowHook::connectSignals() {
    QWidget* w = m_windowWidget.data();
    if (auto* window = qobject_cast<TWindow*>(w)) connectWindow(this, window);
    else if (auto* dialog = qobject_cast<TModalDialog*>(w)) connectWindow(this, dialog);
}

void TWindowHook::destroyWindow() {
    QWidget* w = m_windowWidget.data();
    if (w) {
        w->removeEventFilter(this);
        w->blockSignals(true);
        if (!qobject_cast<TDialog*>(w)) postToApplication(new TDeleteMeLaterEvent(w));
    }
    m_windowWidget.clear();
}

void TWindowHook::startWindowTimer() {
    TWindow* w = m_window.data();
    if (!w) return;
    if (!(m_state & StateHidden) && !w->isVisible()) w->show();
    w->startActivation();
}

void TWindowHook::setWindowFlag(bool escapeCloses) {
    if (TWindow* w = m_window.data()) w->setEscapeCloses(escapeCloses);
}

void TWindowHook::notifyWindow() {
    if (TWindow* w = m_window.data()) w->requestClose();
}

void TWindowHook::setWindowOption(bool centre) {
    QWidget* w = m_windowWidget.data();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!centre || !w || !screen) return;
    const QRect s = screen->geometry();
    w->move((s.left() + s.right()) / 2 - (w->width() - 1) / 2, (s.top() + s.bottom()) / 2 - (w->height() - 1) / 2);
}

void TWindowHook::setWindowForegroundColor(const QColor& colour) {
    QWidget* w = m_windowWidget.data();
    if (!w) return;
    QPalette p = w->palette();
    p.setColor(w->foregroundRole(), colour);
    w->setPalette(p);
}

void TWindowHook::setBackgroundColor(const QColor& colour) {
    QWidget* w = m_windowWidget.data();
    if (!w) return;
    QPalette p = w->palette();
    p.setColor(w->backgroundRole(), colour);
    w->setPalette(p);
}

void TWindowHook::show() {
    m_state &= static_cast<uint8_t>(~StateHidden);
    TObjectHook::show();
}

void TWindowHook::hide() {
    m_state |= StateHidden;
    TObjectHook::hide();
}

void TWindowHook::setText(const QString& text) {
    if (QWidget* w = m_windowWidget.data()) w->setWindowTitle(text);
}

void TWindowHook::setAccessibleName(const QString& name) {
    if (QWidget* w = m_windowWidget.data()) {
        w->setAccessibleName(name);
        w->setObjectName(name);
    }
}

QRect TWindowHook::clientRect() const {
    QWidget* w = m_windowWidget.data();
    if (!w) return QRect(0, 0, 0, 0);
    QRect r(0, 0, w->width(), w->height());
    if (m_clientOffset) r.setBottom(w->height() - 1 - (m_clientOffset->height() - 1) - 2);
    return r;
}

void TWindowHook::getBounds(QRect& frame, QRect& client, bool) {
    QWidget* w = m_windowWidget.data();
    if (!w) return;
    frame = w->frameGeometry();
    client = w->geometry();
    if (m_clientOffset) client.setBottom(client.bottom() + m_clientOffset->height());
}

namespace {

// Adds the hook's coordinate report to `message` when its widget exists and is visible.
void addServerCoords(TObjectHook& hook, TServerCoordsMessage& message) {
    QWidget* w = hook.widget();
    if (!w || !w->isVisible()) return;
    QRect frame(QPoint(0, 0), QPoint(-1, -1)), client = frame;
    hook.getBounds(frame, client, false);
    TServerCoordsMessage::Record& r = message.records.emplace_back();
    r.objectId = hook.objectId();
    r.left = static_cast<int16_t>(frame.left());
    r.top = static_cast<int16_t>(frame.top());
    r.width = static_cast<int16_t>(frame.right() - frame.left() + 1);
    r.height = static_cast<int16_t>(frame.bottom() - frame.top() + 1);
    r.clientWidth = static_cast<int16_t>(client.right() - client.left() + 1);
    r.clientHeight = static_cast<int16_t>(client.bottom() - client.top() + 1);
}

} // namespace

void TWindowHook::updateServerCoords() {
    // One message for the window and every aligned control: the connection writes its records
    // into the pack one after the other, as if each had been sent on its own.
    auto* m = new TServerCoordsMessage(objectId());
    m->records.reserve(m_controls.size() + 1);
    addServerCoords(*this, *m);
    for (const QPointer<TObjectHook>& control : m_controls)
        if (TObjectHook* hook = control.data()) addServerCoords(*hook, *m);
    if (m->records.empty()) {
        delete m;
        return;
    }
    // The client log names every record, as it names every message (SendMessage names the last).
    if (connection())
        for (size_t i = 1; i < m->records.size(); ++i) logSentMessage(*m, false);
    SendMessage(m);
}

void TWindowHook::registerControl(TObjectHook* hook) {
    if (!hook) return;
    auto [it, added] = m_controlAt.try_emplace(hook, m_controls.size());
    if (!added) {
        // The address of a control that has gone (its place is null) may come back as a new control.
        if (m_controls[it->second] == hook) return;
        ++m_emptyControls;
        it->second = m_controls.size();
    }
    m_controls.emplace_back(hook);
}

void TWindowHook::unregisterControl(TObjectHook* hook) {
    auto it = m_controlAt.find(hook);
    if (it != m_controlAt.end()) {
        m_controls[it->second].clear();
        m_controlAt.erase(it);
        ++m_emptyControls;
    }
    if (m_emptyControls * 2 > m_controls.size()) packControls();
}

void TWindowHook::packControls() {
    std::erase_if(m_controls, [](const QPointer<TObjectHook>& c) { return c.isNull(); });
    m_controlAt.clear();
    for (size_t i = 0; i < m_controls.size(); ++i) m_controlAt[m_controls[i].data()] = i;
    m_emptyControls = 0;
}

void TWindowHook::executeAction(int action) {
    updateServerCoords();
    auto* m = new MESSAGE_ZR_EXECUTEACTION(objectId());
    m->actionId = static_cast<uint16_t>(action);
    SendMessage(m);
}

// ---- life cycle slots ----

void TWindowHook::FormStartedEvent() {
    QApplication::restoreOverrideCursor();
    blockInput(false, "FormStartedEvent()");
    if (m_state & StateInitBlock) {
        updateServerCoords();
        SendMessage(new MESSAGE_ZR_FORMSTART(objectId()));
    }
}

void TWindowHook::FormClose() {
    // The server has ended this window: its activation is answered and the hook goes, whether or not
    // it is the session's main window. The server may end an outer dialog inside a request of one
    // opened after it; kept up, its activation would stay open under the inner one's, the session
    // would answer neither, and the ended window, locked for good, would take no input again.
    releaseActivation();
    releasePendingWait();
    // A window of its own goes off the screen now: the deletion waits for the event loop it was
    // asked in, and a box's loop opened meanwhile (a question inside the same request) would leave
    // the ended window up, locked. (A dialog inside a workspace leaves its stack and its sub-window
    // as it is deleted.)
    if (QWidget* w = m_windowWidget.data(); w && w->isWindow()) w->hide();
    deleteLater();
}

void TWindowHook::SysClose() {
    m_closeOut = true;
    SendMessage(new MESSAGE_ZR_SYSCLOSE(objectId()));
}

void TWindowHook::onFocusChange(zrboolean active) {
    // An ended window reports nothing more: the server is done with it.
    if (m_state & StateEnded) return;
    auto* m = new MESSAGE_ZR_TWINHASFOCUS(objectId());
    m->hasFocus = active;
    SendMessage(m);
}

void TWindowHook::onWindowStateChange(Qt::WindowStates state) {
    const int value = static_cast<int>(state);
    if (value == m_lastWindowState || (m_state & StateEnded)) return;
    m_lastWindowState = value;
    auto* m = new MESSAGE_ZR_TWINSTATE(objectId());
    m->state = value;
    SendMessage(m);
}

void TWindowHook::ControlExit(TObjectHook* control) {
    m_exited = control;
    m_exitedSinceEnter = true;
}

void TWindowHook::ControlEnter(TObjectHook* control, TFocusEventReason reason) {
    if ((m_state & (StateServerFocus | StateFocusPending | StateHidden)) || !m_windowWidget || reason == FocusOther)
        return;
    // The control that has the focus gains it again with no loss in between (the folder gives the
    // focused field its focus-in again when it turns to a page): nothing moved, and a report from
    // the control that last lost the focus would repeat a move the server has had already.
    if (control == m_current && !m_exitedSinceEnter) return;
    m_exitedSinceEnter = false;
    m_current = control;
    m_focused = control;
    TObjectHook* exited = m_exited.data();
    if (exited && !exited->isValueValid()) {
        exited->setFocus();
        return;
    }
    if (m_current == exited || !exited || exited->objectId() == 0) return;
    if (auto* hold = dynamic_cast<TFocusReportHoldLink*>(control); hold && hold->holdsFocusReport()) return;
    m_state |= StateFocusPending;
    updateServerCoords();
    auto* m = new MESSAGE_ZR_FOCUSCHANGED(objectId());
    m->fromId = exited->objectId();
    m->toId = m_current ? m_current->objectId() : 0;
    m->reason = reason == FocusMouse ? '0' : reason == FocusBacktab ? '1' : '2';
    SendMessage(m);
}

// ---- input ----

bool TWindowHook::blockInput(bool block, const char* reason) { return m_input.blockInput(block, reason); }

bool TWindowHook::closesOnEscape() const {
    if (auto* window = qobject_cast<TWindow*>(m_windowWidget.data())) return window->escapeCloses();
    if (auto* dialog = qobject_cast<TModalDialog*>(m_windowWidget.data())) return dialog->escapeCloses();
    return false;
}

bool TWindowHook::isUserClose(const QEvent* event) const {
    if (event->type() == QEvent::Close) return true;
    if (event->type() != QEvent::KeyPress || !event->spontaneous() ||
        static_cast<const QKeyEvent*>(event)->key() != Qt::Key_Escape)
        return false;
    // Escape in an open pop-up (held with the window's input while it waits) closes the pop-up.
    if (QApplication::activePopupWidget()) return false;
    return closesOnEscape();
}

closerule::Waits TWindowHook::closeWaits(const QWidget* aimedAt) const {
    closerule::Waits w;
    w.formEnded = m_state & StateEnded;
    w.formWaits = m_input.waits();
    w.serverSilentMs = silentserver::silentForMs(terminalHook());
    w.buffer = m_input.buffer();
    const TApplication* app = application();
    w.blocked = aimedAt && app && app->isWidgetBlocked(aimedAt);
    return w;
}

bool TWindowHook::closeWhileWaiting(QWidget* asked, std::function<void()> carryOut, closerule::Door door) {
    // (the close being carried out goes now, whatever is held behind it)
    if (m_carryingOutClose) door = closerule::Door::Replay;
    QWidget* window = asked ? asked : m_windowWidget.data();
    const closerule::Course course = closerule::decide(this, door, closeWaits(window));
    switch (course) {
    case closerule::Course::Drop:
        return true;
    case closerule::Course::Go:
        // It goes now; watched, should the server then stay silent that long, the question comes.
        if (door != closerule::Door::Replay) silentserver::userClose(terminalHook(), window);
        return false;
    case closerule::Course::Hold:
    case closerule::Course::Ask:
        // Kept against this form behind what is held; with nothing of the form's own waiting the
        // question's end replays it. The question comes too should the server have been silent
        // that long (or once it has).
        m_input.holdClose(this, std::move(carryOut), course == closerule::Course::Hold);
        silentserver::userClose(terminalHook(), window);
        return true;
    }
    return true;
}

void TWindowHook::carryOutClose(QWidget* aimedAt) {
    QWidget* w = aimedAt ? aimedAt : m_windowWidget.data();
    if (!w || !m_windowWidget) return;
    if (closerule::decide(this, closerule::Door::Replay, closeWaits(w)) == closerule::Course::Drop) return;
    // As the window manager's close of the window it was aimed at (the form's window, or the
    // workspace folder that holds it): its close event, which the hold lets through this once.
    const QPointer<TWindowHook> self(this);
    // Aimed at the form's frame (its sub-window's close button): the press on that button took the
    // focus off the form's control, which sent its value before the close; the press went to the
    // frame without it while the input was held (the application's filter), so the close carried
    // out after that input does it now. A press that took the focus itself has done so already (the
    // frame hands the focus back to the control it had): taken off again, the control reported
    // its leave twice for one press.
    auto* frame = qobject_cast<QMdiSubWindow*>(w);
    TApplication* app = application();
    if (frame && app && app->takeFrameCloseWithoutFocus(frame)) {
        QWidget* focus = QApplication::focusWidget();
        if (focus && focus != frame && frame->isAncestorOf(focus)) frame->setFocus(Qt::MouseFocusReason);
        if (!self || !m_windowWidget || (m_state & StateEnded)) return;
    }
    m_carryingOutClose = true;
    QCloseEvent close;
    QCoreApplication::sendEvent(w, &close);
    if (self) m_carryingOutClose = false;
}

void TWindowHook::sendWorkspaceClose(TSendMessage* message) {
    // Waited here only: the window's input goes into the buffer until the answer, and the session's
    // replay after a request of the server leaves it there meanwhile (flushInputBuffer). Let through,
    // a click or a key made within the close's round trip reached the server after the form's end.
    m_closeOut = true;
    message->setFlag(TMessage::WaitAnswer);
    SendMessage(message);
}

void TWindowHook::closeFromBox(bool escape) {
    if (!m_windowWidget || (m_state & StateEnded) || (escape && !closesOnEscape())) return;
    // The window's own close, by the same rule as the window manager's on the window itself.
    QPointer<TWindowHook> self(this);
    const auto carryOut = [self] {
        if (self) self->carryOutClose();
    };
    if (!closeWhileWaiting(m_windowWidget.data(), carryOut, closerule::Door::Box)) carryOut();
}

bool TWindowHook::queueInputEvent(QEvent* event) {
    // The close being carried out goes to the window.
    if (event && event->type() == QEvent::Close && m_carryingOutClose) return false;
    // The person's close, whatever the door that brought it to the window (the window manager's,
    // Alt+F4, the title bar, a box's over it, the sub-window's title bar), and Escape that closes
    // the window: what becomes of it is the close rule's (remote/input/README.md).
    if (event && isUserClose(event)) {
        // The widget the close was aimed at: the form's window, or what holds it (the workspace
        // folder, whose close the application's filter hands to the form with the focus).
        TApplication* app = application();
        QPointer<QWidget> aimedAt = event->type() == QEvent::Close && app && app->inputReceiver()
                                        ? app->inputReceiver()
                                        : m_windowWidget.data();
        QPointer<TWindowHook> self(this);
        const auto carryOut = [self, aimedAt] {
            if (self && aimedAt) self->carryOutClose(aimedAt.data());
        };
        if (event->type() == QEvent::Close) {
            event->ignore();
            const closerule::Door door =
                qobject_cast<const QMdiSubWindow*>(aimedAt.data()) ? closerule::Door::SubWindow : closerule::Door::Window;
            if (closeWhileWaiting(m_windowWidget.data(), carryOut, door)) return true;
            event->accept();
            return false;
        }
        switch (closerule::decide(this, closerule::Door::Escape, closeWaits())) {
        case closerule::Course::Ask:
            // The session waits for a silent server though the window does not: Escape is held
            // all the same, and the question's end replays it.
            m_input.holdKey(event);
            silentserver::userClose(terminalHook(), m_windowWidget.data());
            return true;
        case closerule::Course::Hold:
        case closerule::Course::Go:
            // Held as a key while the window waits, or gone to the window now: the question may
            // come (now, or should the server stay silent that long).
            silentserver::userClose(terminalHook(), m_windowWidget.data());
            break;
        case closerule::Course::Drop:
            break;
        }
    }
    m_input.setIsMainHook(isMainHook());
    return m_input.queueInputEvent(event);
}

void TWindowHook::flushInputBuffer() {
    // While the person's close is out the server is ending the form, or about to refuse: what was
    // held meanwhile waits for the close's answer (replayed should the form go on, dropped with
    // it should it end) rather than reach a form on its way out with a request of its own.
    if (m_closeOut) return;
    m_input.flushInputBuffer();
}

bool TWindowHook::event(QEvent* e) {
    if (e->type() == TFlushEventsEvent::kType) {
        m_input.replay();
        return true;
    }
    if (e->type() == TSendMessageReturnEvent::kType) {
        TSendMessage* m = static_cast<TSendMessageReturnEvent*>(e)->message();
        if (m && m->code == MESSAGE_ZR_FOCUSCHANGED::Code) m_state &= static_cast<uint8_t>(~StateFocusPending);
        if (m && (m->code == MESSAGE_ZR_SYSCLOSE::Code || m->code == MESSAGE_ZR_WORKSPACECLOSE::Code)) m_closeOut = false;
    }
    return TObjectHook::event(e);
}

bool TWindowHook::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_windowWidget.data() &&
        (e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate))
        m_input.activationChanged();
    return TObjectHook::eventFilter(watched, e);
}
