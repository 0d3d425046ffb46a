#include "remote/session/terminal.h"

#include "remote/session/selfupdate_link.h"

#include "lib_base/appseam.h"
#include "lib_base/assertion.h"
#include "lib_base/buildvariant.h"
#include "lib_base/clientutils.h"
#include "lib_base/qtext.h"
#include "lib_comm/connerror.h"
#include "lib_comm/msgmanager.h"
#include "lib_comm/sockets.h"
#include "platform/net.h"
#include "platform/process.h"
#include "platform/thread.h"
#include "remote/app/helperthreads.h"
#include "remote/app/inisettings.h"
#include "remote/app/startup.h"
#include "remote/app/tapplication.h"
#include "remote/app/userboxes.h"
#include "remote/messages/all_messages.h"
#include "remote/session/connection_socket.h"
#include "remote/session/terminal_hook.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cstdio>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

constexpr const char* kSource = "tterminalthread";
// The longest sleep of the session loop's idle wait, and the longest time between two checks of
// the peer while the GUI thread keeps waking it: the idle wait of an exchange's receive loop sleeps
// as long (tMsgManager::IdleSleepMs). The wait ends at once when the socket or the GUI thread has
// something, so the check only finds what no wake-up tells: a peer gone behind unread bytes.
constexpr int64_t LivenessCheckMs = 5000;

int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Work a session thread hands to the controller on the GUI thread (`postToTerminal`). The session
// thread makes the event, with the work and everything the work carries, before the hand-over mark
// and posts it after, as every post of a session thread is made: a queued lambda would have Qt make
// its carrier and copy its captures inside the call, after the mark, unordered for the thread
// checker with the GUI thread's reading and freeing them.
class TTerminalCallEvent : public QEvent {
public:
    static QEvent::Type eventType() {
        static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    explicit TTerminalCallEvent(std::function<void(TTerminal&)> work)
        : QEvent(eventType()), work(std::move(work)) {}
    std::function<void(TTerminal&)> work;
};

// Session thread: the controller lives as long as every session it made.
void postToTerminal(TTerminal* terminal, std::function<void(TTerminal&)> work) {
    postMarked(terminal, new TTerminalCallEvent(std::move(work)));
}

struct ThreadSettings {
    std::mutex lock;
    TTerminalThread::HandlerMaker fileManager;
    TTerminalThread::HandlerMaker lineReader;
    int handshakeTimeout = 0;
};

ThreadSettings& threadSettings() {
    static ThreadSettings s;
    return s;
}

// The application's collector as the connection hands messages to it.
class AppCollector : public TMessageCollector {
public:
    explicit AppCollector(TGarbageCollectorThread* collector) : m_collector(collector) {}
    bool beginMove() override { return m_collector->beginMove(); }
    void endMove() override { m_collector->endMove(); }
    void append(TMessage* message) override { m_collector->enqueue(message); }

private:
    TGarbageCollectorThread* m_collector;
};

// The text of a connection error that ends a session; empty for kind 14 (the self-update).
std::string connectionEndText(const tConnnErrorException& e) {
    switch (e.code()) {
    case 0:
        return brandedText("ERR0005: Conexão entre Velmoran Derazu e Velmoran Server encerrada pelo Velmoran "
                           "Server (Interrompida pelo administrador).");
    case 3:
        return brandedText("ERR0003: Incompatibilidade de versão entre Velmoran Derazu e Velmoran Server. "
                           "Contate o administrador do sistema.");
    case 8:
        return brandedText("ERR0032: Conexão entre Velmoran Derazu e Velmoran Server interrompida. Contate o "
                           "administrador do sistema.") +
               "\n" + e.utf8Text();
    case 10:
        return brandedText("ERR0027: Velmoran Derazu conectou com Velmoran Server mas houve erro no início de "
                           "validação de conexão.");
    case 14:
        return std::string();
    case -1:
        return brandedText("ERR0004: Conexão entre Velmoran Derazu e Velmoran Server interrompida. Contate o "
                           "administrador do sistema.");
    default:
        return applyBrandNames(e.utf8Text());
    }
}

// The kinds whose text carries an ERR code of its own.
bool hasOwnErrorCode(int8_t code) { return code == 0 || code == 3 || code == 8 || code == 10 || code == -1; }

// "Conectando a host:port" with Cancel, shown while a session's connection takes more than a
// second; not modal, so every other window keeps working.
std::unique_ptr<QWidget> makeConnectingIndication(const QString& server, int port, std::function<void()> cancel) {
    auto widget = std::make_unique<QWidget>(nullptr, Qt::Dialog);
    widget->setObjectName(QStringLiteral("connectingIndication"));
    widget->setWindowTitle(QString::fromUtf8(brandTitle("@BUILD Lumenfront").c_str()));
    widget->setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QHBoxLayout(widget.get());
    layout->addWidget(new QLabel(QStringLiteral("Conectando a %1:%2 ...").arg(server).arg(port), widget.get()));
    auto* button = new QPushButton(QStringLiteral("&Cancelar"), widget.get());
    button->setObjectName(QStringLiteral("cancel"));
    layout->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, widget.get(), [cancel, button] {
        button->setEnabled(false);
        cancel();
    });
    widget->show();
    return widget;
}

std::mutex g_lossPingLock;
// The system ping unless a test put its own in its place.
bool g_lossPingSystem = true;
std::function<bool(const std::string&, std::string&, int)> g_lossPing;

// Dialogs closed over the end of one session before the end goes ahead regardless.
constexpr int32_t kMaxDialogsClosed = 64;

TTerminal* g_mainTerminal = nullptr;

} // namespace

// ---- events ----

TTerminalQuitEvent::TTerminalQuitEvent(int session, const char* text, const char* file, int line)
    : QEvent(kType), sessionId(session), sourceLine(line) {
    if (text) {
        std::strncpy(errorText, text, sizeof errorText - 1);
        showError = true;
        if (TApplication* app = application()) app->writeErrorLog(text);
    }
    if (file) std::strncpy(sourceFile, file, sizeof sourceFile - 1);
}

TTerminalQuitEvent::TTerminalQuitEvent(const TTerminalQuitEvent& other)
    : QEvent(other),
      sessionId(other.sessionId),
      sourceLine(other.sourceLine),
      showError(other.showError),
      runUpdate(other.runUpdate),
      endedByUser(other.endedByUser),
      dialogsClosed(other.dialogsClosed) {
    std::memcpy(errorText, other.errorText, sizeof errorText);
    std::memcpy(sourceFile, other.sourceFile, sizeof sourceFile);
}

// ---- controller ----

TTerminal::TTerminal() : m_sessions(std::make_unique<std::map<int, TTerminalThread*>>()) {}

TTerminal::~TTerminal() {
    removeSession(1);
    for (TTerminalThread* thread : m_abandoned) delete thread;
    m_abandoned.clear();
    for (auto& entry : *m_sessions) delete entry.second;
    m_sessions->clear();
    m_count = 0;
    if (g_mainTerminal == this) g_mainTerminal = nullptr;
}

TTerminalThread* TTerminal::session(int number) const {
    auto it = m_sessions->find(number);
    return it == m_sessions->end() ? nullptr : it->second;
}

std::vector<int> TTerminal::sessionNumbers() const {
    std::vector<int> numbers;
    for (const auto& entry : *m_sessions) numbers.push_back(entry.first);
    return numbers;
}

void TTerminal::registerSession(int number, TTerminalThread* thread) {
    (*m_sessions)[number] = thread;
    m_count = static_cast<int>(m_sessions->size());
}

TTerminalMessageHook* TTerminal::createSession(const QString& name, const QString& program,
                                               const QStringList& arguments, QWidget* parentWidget, bool attach,
                                               const char* startParameter, const char* attachKey) {
    TApplication* app = application();
    if (app && app->remoteSession()) {
        const std::string line =
            "\n[METAFRAME EXECUTION] [Thread: " + std::to_string(currentThreadNumber()) + "]\n";
        app->writeErrorLog(line);
        writeLocalLog(line.c_str(), false);
    }
    const bool is4gl = program.contains(QLatin1String(".4gl"), Qt::CaseInsensitive);
    auto* thread = new TTerminalThread(this, name, is4gl);
    const QString key = attachKey ? toQString(attachKey) : QString();
    auto* hook = new TTerminalMessageHook(this, thread, parentWidget, program, arguments, key);
    thread->setHook(hook);
    if (startParameter) hook->setStartParameter(toQString(startParameter));
    ++m_starting;
    // A session removed while it was starting (the main session ended meanwhile) goes once its
    // start has returned, and the caller gets no hook.
    auto finishStart = [this, thread] {
        --m_starting;
        auto it = std::find(m_abandoned.begin(), m_abandoned.end(), thread);
        if (it == m_abandoned.end()) return false;
        m_abandoned.erase(it);
        delete thread;  // joins (its connection was interrupted)
        return true;
    };
    try {
        thread->startSession(attach && !key.isEmpty());
    } catch (...) {
        if (finishStart()) return nullptr;
        throw;
    }
    if (finishStart()) return nullptr;
    return hook;
}

TTerminal::HoldEnds::HoldEnds(TTerminal* terminal) : m_terminal(terminal) {
    if (terminal) ++terminal->m_holds;
}

TTerminal::HoldEnds::~HoldEnds() {
    if (TTerminal* t = m_terminal.data(); t && --t->m_holds == 0) t->m_endHeld = false;
}

void TTerminal::abandonStarts(int except) {
    for (auto& entry : *m_sessions)
        if (entry.first != except && entry.second->isStarting()) entry.second->requestStop();
}

void TTerminal::stopAndDelete(TTerminalThread* thread, int waitMs) {
    thread->requestStop();
    if (thread->isStarting()) {
        // Its start runs further down this very stack, in the event loop: deleted when it returns.
        m_abandoned.push_back(thread);
        return;
    }
    if (waitMs > 0 && !thread->wait(QDeadlineTimer(waitMs)))
        writeLocalLog("[WARN ][SERVER] session thread still running after its stop wait; waiting for it\n", true);
    delete thread;   // joins
}

void TTerminal::removeSession(int number) {
    TTerminalThread* thread = nullptr;
    auto it = m_sessions->find(number);
    if (it != m_sessions->end()) {
        thread = it->second;
        m_sessions->erase(it);
    }
    if (number == 1) {
        // The main session takes every other one with it: all are asked to stop first, so that
        // none waits for another.
        std::vector<TTerminalThread*> others;
        for (auto& entry : *m_sessions) others.push_back(entry.second);
        m_sessions->clear();
        for (TTerminalThread* t : others) t->requestStop();
        for (TTerminalThread* t : others) stopAndDelete(t, 0);
    } else if (thread) {
        notifyMdiSessionRemoved(thread);
    }
    m_count = static_cast<int>(m_sessions->size());
    if (thread) stopAndDelete(thread, 1000);
    if (m_sessions->empty()) postToApplication(new TApplicationQuitEvent(m_exitCode));
}

void TTerminal::notifyMdiSessionRemoved(TTerminalThread* thread) {
    TTerminalThread* main = session(1);
    if (!main || !main->hook()) return;
    QCoreApplication::postEvent(main->hook(), new TTerminalRemoveMDISessionEvent(thread->name()));
}

bool TTerminal::event(QEvent* e) {
    if (e->type() == TTerminalCallEvent::eventType()) {
        static_cast<TTerminalCallEvent*>(e)->work(*this);
        return true;
    }
    if (e->type() != TTerminalQuitEvent::kType) return QObject::event(e);
    auto* quit = static_cast<TTerminalQuitEvent*>(e);
    if (m_starting > 0 || m_holds > 0) {
        // A session start (or a handler's wait) is running in the event loop: this end is handled
        // after it. The main session's end takes every session with it, so a start that still
        // waits for its broker is given up now (the program ends at once, not when the broker's
        // reply time runs out); a handler's wait ends at its next step.
        if (quit->sessionId == 1) abandonStarts(1);
        if (m_holds > 0) m_endHeld = true;
        auto later = std::make_shared<TTerminalQuitEvent>(*quit);
        QTimer::singleShot(50, this, [this, later] { QCoreApplication::postEvent(this, new TTerminalQuitEvent(*later)); });
        return true;
    }
    if (quit->sessionId == 1 && (quit->showError || quit->endedByUser)) m_exitCode = -1;
    TTerminalThread* thread = session(quit->sessionId);
    // The earlier build closes the dialog for the end of any session, not only the main one.
    if (QPointer<QDialog> dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        dialog && thread && quit->dialogsClosed < kMaxDialogsClosed &&
        (isEarlierBuild() || thread->name().startsWith(QLatin1String("MAIN_THREAD")))) {
        // Closed without its accept action: a confirmation the user never gave is never sent.
        dialog->reject();
        // A dialog may refuse the close: a server dialog whose click still waits for its answer
        // holds it back like any input, and the answer will never come now. It goes all the same.
        if (dialog && dialog->isVisible()) {
            dialog->setResult(QDialog::Rejected);
            dialog->hide();
        }
        // The end is handled once the dialog's loop has returned; posted again only while dialogs
        // go, never for one that stays.
        if (QApplication::activeModalWidget() != dialog.data()) {
            auto* again = new TTerminalQuitEvent(*quit);
            ++again->dialogsClosed;
            QCoreApplication::postEvent(this, again);
            return true;
        }
        writeLocalLog("[WARN ][SERVER] a modal dialog stays open over the end of its session\n", true);
    }
    if (quit->runUpdate) {
        if (TApplication* app = application()) app->offerSelfUpdate();
        removeSession(quit->sessionId);
        return true;
    }
    // A gone MDI session is reported to the server once, by removeSession.
    if (thread) thread->closeIndication();
    if (quit->showError) {
        QString text;
        const QString error = QString::fromUtf8(quit->errorText);
        if (quit->sessionId == 1) {
            text = error;
        } else if (quit->errorText[0] == 0) {
            text = trText("ERR0028: Falha de execução no Workspace = %1\n").arg(quit->sessionId);
        } else {
            text = QStringLiteral("Workspace %1\n").arg(quit->sessionId) + error;
        }
        if (quit->sourceLine != 0)
            text += trText("\nLinha %1 Arquivo %2").arg(quit->sourceLine).arg(QString::fromUtf8(quit->sourceFile));
        showCriticalDialog(nullptr, text);
    }
    removeSession(quit->sessionId);
    return true;
}

// ---- session thread ----

void TTerminalThread::setFileManagerMaker(HandlerMaker maker) {
    std::lock_guard<std::mutex> g(threadSettings().lock);
    threadSettings().fileManager = std::move(maker);
}

void TTerminalThread::setLineReaderMaker(HandlerMaker maker) {
    std::lock_guard<std::mutex> g(threadSettings().lock);
    threadSettings().lineReader = std::move(maker);
}

void TTerminalThread::setHandshakeTimeout(int seconds) {
    std::lock_guard<std::mutex> g(threadSettings().lock);
    threadSettings().handshakeTimeout = seconds;
}

TTerminalThread::TTerminalThread(TTerminal* terminal, const QString& name, bool is4gl)
    : m_terminal(terminal), m_name(name.left(255)), m_is4gl(is4gl) {
    m_control.thread = this;
    m_control.lastActivityMs = steadyMs();
    m_indicationTimer.setSingleShot(true);
    m_indicationTimer.setInterval(1000);
    QObject::connect(&m_indicationTimer, &QTimer::timeout, this, [this] { showIndication(); });
    TApplication* app = application();
    m_control.sessionId = static_cast<uint16_t>(app ? app->allocateSessionNumber() : 1);
    if (app && app->collector()) m_collector = std::make_unique<AppCollector>(app->collector());
    if (terminal) terminal->registerSession(m_control.sessionId, this);
}

TTerminalThread::~TTerminalThread() {
    m_indicationTimer.stop();
    m_indication.reset();
    requestStop();
    wait();
    acquirePosted();  // what run() did after its end was posted (see run)
    m_state = Finished;
    if (TApplication* app = application()) app->releaseSessionNumber(m_control.sessionId);
    delete m_hook;
    m_hook = nullptr;
    if (TConnectionSocket* c = m_connection.exchange(nullptr)) {
        c->Disconnect();
        delete c;
    }
}

void TTerminalThread::requestStop() {
    if (m_state.load() != Finished) m_state = Stopping;
    m_stoppedByController = true;
    m_control.stopRequested = true;
    if (TConnectionSocket* c = m_connection.load()) c->shutdownForStop();
}

void TTerminalThread::endByUser(bool quietly) {
    m_endedByUser = quietly ? EndCancelled : EndSilentServer;
    m_control.stopRequested = true;
    if (TConnectionSocket* c = m_connection.load()) c->shutdownForStop();
}

bool TTerminalThread::shouldStop() const {
    TConnectionSocket* c = m_connection.load();
    return m_control.stopRequested.load() || !c || c->IsClosed();
}

void TTerminalThread::startSession(bool attached) {
    TApplication* app = application();
    m_state = Starting;
    m_control.attached = attached;
    m_control.keepAlive = !app || app->debugNumber() == 0;
    // The alternates are read here, on the GUI thread that owns the settings.
    m_alternates.clear();
    if (app && app->iniSettings()) {
        QString section = app->connectionName();
        const int comma = section.indexOf(QLatin1Char(','));
        if (comma > 0) section = section.left(comma);
        for (int i = 1; i < 10; ++i) {
            const QString server = app->iniSettings()->readString(section, QStringLiteral("server%1").arg(i));
            const int port = app->iniSettings()->readInt(section, QStringLiteral("port%1").arg(i), 0);
            m_alternates.emplace_back(server, port);
        }
        TIniSettings& ini = *app->iniSettings();
        const QString config = QStringLiteral("config");
        TKeepAliveSettings keepAlive;
        m_keepAlive.idleSeconds =
            std::max(1, ini.readInt(config, QStringLiteral("keepaliveidle"), keepAlive.idleSeconds));
        m_keepAlive.intervalSeconds =
            std::max(1, ini.readInt(config, QStringLiteral("keepaliveinterval"), keepAlive.intervalSeconds));
        m_keepAlive.count = std::max(1, ini.readInt(config, QStringLiteral("keepalivecount"), keepAlive.count));
    }
    try {
        // Until the server first speaks (the connection, then the announcement's exchange) a
        // small window offers Cancel after a second: a silent server never leaves the user
        // without a way out.
        m_indicationTimer.start();
        m_codePage = threadCodePage();
        start(QThread::InheritPriority);
        {
            // The controller must not delete this session while the wait below runs the event loop.
            m_inStart = true;
            struct EndOfWait {
                bool& starting;
                ~EndOfWait() { starting = false; }
            } endOfWait{m_inStart};
            waitWhileConnecting();
        }
        // Failed (reported by the thread's quit event), or stopped meanwhile: nothing to announce.
        if (m_state.load() != Running) return;
        auto* m = new MESSAGE_ZR_REMOTESTARTED(1);
        m->build = 0x4050214;
        m->reserved = 0;
        m->program = fromQString(m_hook ? m_hook->program() : QString());
        m->debugNumber = app ? app->debugNumber() : 0;
        m->twoTier = app && app->isTwoTier();
        m->environment = fromQString(app ? app->environment() : QString());
        if (m_hook)
            for (const QString& argument : m_hook->arguments()) m->arguments.Add(fromQString(argument));
        if (app && !app->samlId().isEmpty()) m->arguments.Add(fromQString(QStringLiteral("SAMLID=") + app->samlId()));
        m->session = connectionType();
        QWidget* window = app ? app->mainWindow() : nullptr;
        QScreen* screen = window ? window->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            m->screenWidth = screen->geometry().width();
            m->screenHeight = screen->geometry().height();
        }
        m->errorLog = (m_control.sessionId == 1 && app && app->errorLogExists()) ? 1 : 0;
        if (m_hook) m_hook->SendMessage(m);
        else delete m;
    } catch (...) {
        throw TRemoteException(brandedText("ERR0001: Falha na execução de programa no Velmoran Derazu.").c_str());
    }
}

void TTerminalThread::waitWhileConnecting() {
    // The broker may take its time (120 s per reply): the program keeps painting and serving the
    // other sessions meanwhile, and the user may give up (the indication's Cancel). The session
    // thread wakes this wait when it connects (run) or ends (postQuit); the tick is only a
    // safety net.
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(50);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (m_state.load() != Starting) loop.quit();
    });
    tick.start();
    while (m_state.load() == Starting) loop.processEvents(QEventLoop::WaitForMoreEvents);
}

void TTerminalThread::showIndication() {
    if (m_serverSpoke || m_state.load() == Finished || m_indication ||
        !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    TApplication* app = application();
    m_indication = makeConnectingIndication(app ? app->server() : QString(), app ? app->port() : 0,
                                            [this] { endByUser(true); });
}

void TTerminalThread::closeIndication() {
    m_indicationTimer.stop();
    m_indication.reset();
}

void TTerminalThread::serverSpoke() {
    if (m_serverSpoke) return;
    m_serverSpoke = true;
    m_indicationTimer.stop();
    m_indication.reset();
}

bool TTerminalThread::connectToServer() {
    auto* c = new TConnectionSocket(static_cast<int16_t>(connectionType()), this);
    c->setAnnouncementSilenceCounts(m_is4gl);
    m_connection = c;
    int handshakeTimeout = 0;
    {
        std::lock_guard<std::mutex> g(threadSettings().lock);
        handshakeTimeout = threadSettings().handshakeTimeout;
    }
    if (handshakeTimeout > 0) c->setReplyTimeout(handshakeTimeout);
    c->setKeepAlive(m_keepAlive);
    if (m_control.stopRequested) return false;
    TApplication* app = application();
    QString server = app ? app->server() : QString();
    int port = app ? app->port() : 0;
    const bool ssl = app && app->isSecure();
    const tString environment = fromQString(app ? app->environment() : QString());
    const tString attachKey = fromQString(m_hook ? m_hook->attachKey() : QString());
    const bool attached = m_control.attached.load();
    const int kind = m_is4gl ? 14 : attached ? 12 : 1;
    for (int attempt = 0; attempt < 10;) {
        c->SetServer(server, port, ssl);
        if (c->Connect(kind, environment.c_str(), attached ? attachKey.c_str() : nullptr)) return true;
        ++attempt;
        if (attempt >= 10 || m_control.stopRequested) break;
        bool found = false;
        if (static_cast<size_t>(attempt) <= m_alternates.size()) {
            const auto& alternate = m_alternates[static_cast<size_t>(attempt) - 1];
            if (!alternate.first.isEmpty()) {
                server = alternate.first;
                found = true;
            }
            if (alternate.second != 0) {
                port = alternate.second;
                found = true;
            }
        }
        if (!found) break;
    }
    return false;
}

void TTerminalThread::postQuit(TTerminalQuitEvent* event) {
    // The controller may delete this object as soon as it has the event: its destructor waits for
    // run() to return, so run() may still read the stop flag afterwards, nothing else.
    TTerminal* terminal = m_terminal;
    m_state = Finished;
    if (terminal)
        postMarked(terminal, event);
    else
        delete event;
}

namespace {

// What each session costs on a terminal server of many users: the program's resident memory when
// the session has connected and when it ends, one line each in the client log.
void logResidentMemory(int session, const char* moment) {
    const long kib = platform::residentMemoryKiB();
    if (kib < 0) return;
    char line[128];
    std::snprintf(line, sizeof line, "[INFO ][MEMORY] session %d %s: resident %ld KiB (%.1f MiB)\n", session, moment,
                  kib, double(kib) / 1024.0);
    writeLocalLog(line, true);
}

} // namespace

void TTerminalThread::run() {
    setThreadCodePage(m_codePage);
    const int id = m_control.sessionId;
    // Found by its name in the system's tools: one thread a session.
    platform::nameCurrentThread(("lf-session " + std::to_string(id)).c_str());
    bool connecting = true;
    // How the session ended; the quit event is made once it is known (its error text goes to the
    // error log as it is made, so a text that the user's own end replaces is never written).
    bool showError = false;
    std::string text;
    std::string file;
    int line = 0;
    bool runUpdate = false;
    std::string pingHost;
    try {
        if (!connectToServer()) {
            m_state = Finished;
            TApplication* app = application();
            std::string error = connectionErrorText(app ? app->server() : QString(), app ? app->port() : 0);
            // The cause: a refused port, an unknown host, an unreachable network, a time-out, or
            // the TLS layer's reason (an untrusted certificate, a refused version).
            TConnectionSocket* c = m_connection.load();
            const std::string cause = c ? connectionFailureCause(c->connectError(), c->tlsFailure()) : std::string();
            if (!cause.empty()) error += "\n" + cause;
            throw TRemoteException(error.c_str());
        }
        connecting = false;
        logResidentMemory(id, "connected");
        if (m_hook) m_hook->setConnection(m_connection.load());
        int starting = Starting;
        if (m_state.compare_exchange_strong(starting, Running)) {
            // The GUI thread waits in waitWhileConnecting for this change: an empty event posted
            // to this object (which lives there) ends its wait now, not at its next tick. Made
            // before the hand-over mark, as every post is (a queued call would make its carrier
            // only after it).
            postMarked(this, new QEvent(QEvent::None));
        }
        // Ends when asked to stop, or when the connection has closed without a quit.
        while (!m_control.stopRequested.load() && pass(false)) {
        }
        m_control.stopRequested = true;
    } catch (const TQuitException&) {
        m_control.stopRequested = true;
        m_state = Quitting;
    } catch (const tAssertException& e) {
        showError = true;
        text = e.text() ? e.text() : "";
        file = e.file() ? e.file() : "";
        line = e.line();
    } catch (const tConnnErrorException& e) {
        text = connectionEndText(e);
        TConnectionSocket* c = m_connection.load();
        if (connecting && !hasOwnErrorCode(e.code()) && e.code() != 14) {
            // No session was ever made (a broker that answered short, for one): the connection
            // error ERR0002 with the broker's code as its cause.
            TApplication* app = application();
            text = connectionErrorText(app ? app->server() : QString(), app ? app->port() : 0) + "\n" +
                   trText("Causa: %1").arg(QString::fromUtf8(text.c_str())).toUtf8().toStdString();
            c = nullptr;   // the server and port are in the text already
        }
        if (c && !c->connectFailure().empty()) text += "\n" + c->connectFailure();
        if (e.code() == 14) {
            runUpdate = true;
        } else {
            showError = true;
            if (c) {
                pingHost = c->server().toUtf8().toStdString();
                text += "\nServer = " + pingHost + "\nPort = " + std::to_string(c->port()) + "\r";
            }
        }
    } catch (const TRemoteException& e) {
        showError = e.text() != nullptr;
        text = e.text() ? e.text() : "";
        file = e.file() ? e.file() : "";
        line = e.line();
    } catch (...) {
        showError = true;
        text = brandedText("ERR0006: Erro indeterminado (2) na execução do Velmoran Derazu.\nComunique os passos "
                           "para reproduzir o problema ao administrador do sistema.");
    }
    TConnectionSocket* c = m_connection.load();
    const bool connected = c && c->connectionId() != 0;
    if (!connecting) logResidentMemory(id, "ended");
    // The server learns at once that the session is over (a field it sent that does not fit, a
    // level too many): the socket is not left open while the user reads the box. (The connection
    // object stays for the GUI thread until the controller deletes the session.)
    if (c) c->Disconnect();
    bool endedByUser = false;
    if (const int byUser = m_endedByUser.load(); byUser != 0 && !m_stoppedByController.load()) {
        // The user's own end replaces whatever the interrupted wait made of it.
        endedByUser = true;
        runUpdate = false;
        pingHost.clear();
        file.clear();
        line = 0;
        showError = byUser != EndCancelled && connected;
        text.clear();
        if (showError)
            text = connectionEndText(tConnnErrorException(-1, kSource, 1700)) + "\nServer = " +
                   c->server().toUtf8().toStdString() + "\nPort = " + std::to_string(c->port()) + "\r";
    }
    if (m_stoppedByController.load()) {
        // The controller ended the session itself: nothing to report. Its destructor joins this
        // thread and frees what the end read; the join inside Qt is invisible to the thread
        // checker, so the end is marked as a post is.
        m_state = Finished;
        releaseBeforePost();
        return;
    }
    auto* event = new TTerminalQuitEvent(id, showError ? text.c_str() : nullptr, file.empty() ? nullptr : file.c_str(),
                                         line);
    event->runUpdate = runUpdate;
    event->endedByUser = endedByUser;
    // The user has just said to end it, having been told that the server does not answer: the
    // connection-lost text goes to the error log (made with the event), not into a box the user
    // would have to answer before the program could end.
    if (endedByUser) event->showError = false;
    postQuit(event);
    if (!pingHost.empty()) {
        pingAfterLoss(pingHost);
        // The destructor joins this thread before it frees what the ping read; the join inside Qt
        // is invisible to the thread checker, so the hand-over is marked as a post is.
        releaseBeforePost();
    }
}

void TTerminalThread::pingAfterLoss(const std::string& host) {
    bool system = false;
    std::function<bool(const std::string&, std::string&, int)> ping;
    {
        std::lock_guard<std::mutex> g(g_lossPingLock);
        system = g_lossPingSystem;
        ping = g_lossPing;
    }
    // The system ping takes seconds (about 12 for a host that does not answer): it runs after the
    // end was posted, so the user sees the error at once, and the stop that follows the box cuts it
    // short.
    std::string output;
    bool answered = false;
    if (system)
        answered = runPing(host, output, 3, &m_control.stopRequested);
    else if (ping)
        answered = ping(host, output, 3);
    if (answered)
        if (TApplication* app = application()) app->writeErrorLog("Ping test result:" + output);
}

bool TTerminalThread::pass(bool idleOnly) {
    if (shouldStop()) return false;
    TConnectionSocket* c = m_connection.load();
    if (!idleOnly && c->SendParked()) {
        if (m_control.keepAlive) {
            m_control.lastActivityMs = steadyMs();
            m_control.idleRounds = 0;
        }
        return true;
    }
    if (shouldStop()) return false;
    // Every wait of the session thread comes here, the nested ones included (a modal dialog's
    // activation, a 4GL input or menu, a request the GUI thread answers, a batch that waits for the
    // GUI thread): it sleeps until the GUI thread wakes it, the socket has something (the server
    // closed it, reset it, or sent what the next exchange reads), the keep-alive's pulse is due, or
    // the liveness check is - no tick.
    int64_t limit = LivenessCheckMs;
    if (m_control.keepAlive && !idleOnly) {
        const int64_t due = m_control.lastActivityMs.load() + int64_t(m_control.pulseTimeout.load()) * 1000 - steadyMs();
        limit = std::clamp<int64_t>(due, 0, limit);
    }
    const int fd = m_watchSocket ? c->liveHandle() : -1;
    TConnection::IdleWake wake = TConnection::IdleWake::TimedOut;
    if (fd >= 0)
        wake = c->waitForWorkOrSocket(fd, std::chrono::milliseconds(limit));
    else if (c->waitForWork(std::chrono::milliseconds(limit)))
        wake = TConnection::IdleWake::Work;
    if (shouldStop()) return false;
    // The peer is asked after a wait the socket or the clock ended, and otherwise at most once per
    // liveness period: a wait that work ended (the GUI thread's answer in the middle of a round
    // trip) would pay two system calls for nothing. The keep-alive gave up on the server (or it
    // closed or reset the connection) while nothing was being exchanged: the session ends now
    // rather than at the next pulse.
    const int64_t checkNow = steadyMs();
    if (wake != TConnection::IdleWake::Work || checkNow - m_peerCheckedMs >= LivenessCheckMs) {
        m_peerCheckedMs = checkNow;
        if (c->peerFailed()) throw tConnnErrorException(tMsgManager::SyncError, kSource, 1600);
        // Readable and not failed: bytes of the server's that the next exchange reads. Watched
        // again once a liveness period has passed without them.
        m_watchSocket = wake != TConnection::IdleWake::Socket;
    }
    if (!m_control.keepAlive) return true;
    ++m_control.idleRounds;
    const int64_t now = steadyMs();
    if (now - m_control.lastActivityMs.load() < static_cast<int64_t>(m_control.pulseTimeout.load()) * 1000) return true;
    // A batch held back for the GUI thread is mid-pack: the pulse waits for the next free pass.
    if (idleOnly) return true;
    m_control.lastActivityMs = now;
    m_control.idleRounds = 0;
    if (shouldStop()) return false;
    pulse();
    feedLatencyLogger();
    return !shouldStop();
}

namespace {

// Sends a message on the session thread and waits for its answer; the message stays with the
// connection, which releases it once it is marked done.
template <class M>
tString exchange(TConnectionSocket& c, TTerminalMessageHook* hook, M* message) {
    logSentMessage(*message, false);
    c.Send(hook, message);
    tString reply = message->reply;
    message->setFlag(TMessage::Done);
    return reply;
}

} // namespace

void TTerminalThread::pulse() {
    TConnectionSocket* c = m_connection.load();
    if (!c) return;
    const tString reply = exchange(*c, m_hook, new MESSAGE_ZR_PULSESERVER(1));
    if (std::strcmp(reply.c_str(), "OK") != 0) throw tConnnErrorException(16, kSource, 1651);
}

void TTerminalThread::feedLatencyLogger() {
    TApplication* app = application();
    TKorvingThread* logger = app ? app->latencyThread() : nullptr;
    TConnectionSocket* c = m_connection.load();
    if (!logger || !c) return;
    if (logger->state() == TKorvingThread::WaitingStart) {
        auto* m = new MESSAGE_ZR_SENDPINGINFO(1);
        m->text = "#check#";
        const tString reply = exchange(*c, m_hook, m);
        logger->serverGoAhead(static_cast<int>(std::strtol(reply.c_str(), nullptr, 10)),
                              c->server().toUtf8().toStdString(), currentThreadNumber());
    } else if (logger->state() == TKorvingThread::LineReady && logger->ownerThread() == currentThreadNumber()) {
        auto* m = new MESSAGE_ZR_SENDPINGINFO(1);
        m->text = logger->line().c_str();
        const tString reply = exchange(*c, m_hook, m);
        logger->lineSent(static_cast<int>(std::strtol(reply.c_str(), nullptr, 10)));
    }
}

// ---- the connection's view of the thread ----

bool TTerminalThread::waitForInput(bool waitingToPost) { return pass(waitingToPost); }

TSessionHookLink* TTerminalThread::sessionHook() { return m_hook; }

int TTerminalThread::terminalSessionCount() const { return m_terminal ? m_terminal->sessionCount() : 1; }

void TTerminalThread::removeFurtherSessions() {
    if (!m_terminal) return;
    postToTerminal(m_terminal, [](TTerminal& terminal) {
        for (int number : terminal.sessionNumbers())
            if (number != 1) terminal.removeSession(number);
    });
}

void TTerminalThread::processEvents() { QCoreApplication::processEvents(); }

void TTerminalThread::reportFailure(const tAssertException& failure) {
    if (!m_terminal) return;
    QString text = QString::fromUtf8(failure.text() ? failure.text() : "");
    // One box at a time, as for a handler's failure: a pack of codes this build lacks is counted.
    postToTerminal(m_terminal, [text = std::move(text)](TTerminal&) {
        if (TApplication* a = application()) {
            a->writeErrorLog(text.toUtf8().toStdString());
            a->showErrorBox(text);
        } else {
            showCriticalDialog(nullptr, text);
        }
    });
}

std::unique_ptr<TSessionRequestHandler> TTerminalThread::createFileManager(TConnection& connection) {
    HandlerMaker maker;
    {
        std::lock_guard<std::mutex> g(threadSettings().lock);
        maker = threadSettings().fileManager;
    }
    return maker ? maker(connection) : nullptr;
}

std::unique_ptr<TSessionRequestHandler> TTerminalThread::createLineReader(TConnection& connection) {
    HandlerMaker maker;
    {
        std::lock_guard<std::mutex> g(threadSettings().lock);
        maker = threadSettings().lineReader;
    }
    return maker ? maker(connection) : nullptr;
}

TMessageCollector* TTerminalThread::collector() { return m_collector.get(); }

void setConnectionLossPing(std::function<bool(const std::string&, std::string&, int)> ping) {
    std::lock_guard<std::mutex> g(g_lossPingLock);
    g_lossPingSystem = false;
    g_lossPing = std::move(ping);
}

// ---- the program's main session ----

TTerminal* mainTerminal() { return g_mainTerminal; }

void installSessionStarter() {
    setMainSessionStarter([](TApplication& app) {
        installSelfUpdateRunner(app);
        auto* terminal = new TTerminal;
        g_mainTerminal = terminal;
        QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [terminal] {
            if (g_mainTerminal == terminal) delete terminal;
        });
        terminal->createSession(QStringLiteral("MAIN_THREAD"), app.mainProgram(), app.programParameters(), nullptr,
                                false, nullptr, nullptr);
    });
}
