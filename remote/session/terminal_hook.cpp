#include "remote/session/terminal_hook.h"
#include "remote/session/replay_links.h"

#include "lib_base/buildvariant.h"

#include "lib_base/appseam.h"
#include "lib_base/bounds.h"
#include "lib_base/logging.h"
#include "lib_base/qtext.h"
#include "remote/input/eventbuffer.h"
#include "remote/app/imagerepository.h"
#include "remote/app/tapplication.h"
#include "remote/messages/all_messages.h"
#include "remote/messages/message_codes.h"
#include "remote/messages/message_event.h"
#include "remote/session/connection.h"
#include "remote/session/environment.h"
#include "remote/session/terminal.h"

#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <cctype>

#include <mutex>

namespace {

struct Registry {
    std::mutex lock;
    std::array<TTerminalMessageHook::SubHookMaker, TTerminalMessageHook::SubHookCount> makers;
    TTerminalMessageHook::SubHookMaker agentLibraryManager;
    std::map<uint16_t, TTerminalMessageHook::Request> requests;
    TTerminalMessageHook::ParentResolver resolver;
    TTerminalMessageHook::ChartListMaker chartList;
};

Registry& registry() {
    static Registry r;
    return r;
}

QStringList toQStringList(const tStringList& list) {
    QStringList out;
    for (const char* text : list) out << toQString(text);
    return out;
}

// Without a registered parent lookup (the window layer registers the real one), a session opened
// by the server gets its windows at the top level.
QWidget* defaultParent(TTerminalMessageHook&, uint16_t, bool, bool& drop) {
    drop = false;
    return nullptr;
}

// ZR_CREATESESSION: a further session of the same user, on a thread of its own.
void createSessionRequest(TTerminalMessageHook& session, TReceiveMessage& message) {
    auto& m = static_cast<MESSAGE_ZR_CREATESESSION&>(message);
    QString program = toQString(m.program);
    const bool is4gl = program.contains(QLatin1String(".4gl"), Qt::CaseInsensitive);
    TTerminalMessageHook::ParentResolver resolver;
    {
        std::lock_guard<std::mutex> guard(registry().lock);
        resolver = registry().resolver;
    }
    bool drop = false;
    QWidget* parent = resolver ? resolver(session, m.hostId, is4gl, drop) : defaultParent(session, m.hostId, is4gl, drop);
    if (drop) return;
    QByteArray startParameter;
    if (is4gl) {
        const int hash = program.indexOf(QLatin1Char('#'));
        QString parameter = program;
        if (hash >= 0) {
            parameter = program.mid(hash + 1).simplified();
            program = program.left(hash);
        }
        startParameter = fromQString(parameter).c_str();
    }
    const tString attachKey = m.extraText;
    const QString name = toQString(m.sessionName);
    const QStringList arguments = toQStringList(m.arguments);
    // The answer goes before the start: the start waits for the new session's broker, which may
    // take minutes to reply, and meanwhile the main session must go on reading its own server (a
    // quit from it ends the program, the start with it). The request carries nothing back, and a
    // start that fails is reported by the new session's end either way. (The message belongs to
    // the session thread from here on.)
    session.sendAnswer(&message);
    session.terminal()->createSession(name, program, arguments, parent, true,
                                      is4gl ? startParameter.constData() : nullptr, attachKey.c_str());
}

void setPulseTimeoutRequest(TTerminalMessageHook& session, TReceiveMessage& message) {
    auto& m = static_cast<MESSAGE_ZR_SETPULSETIMEOUT&>(message);
    // At least a second between two pulses (0 or less would send one at every pass of the idle
    // loop, four a second), at most a day.
    if (TTerminalThread* thread = session.thread())
        thread->control().pulseTimeout = lfbounds::within(m.seconds, lfbounds::kMinPulseSeconds,
                                                          lfbounds::kMaxPulseSeconds, "TTerminalMessageHook",
                                                          "pulse time-out");
}

// The server's language letter, lower-cased: it decides every text from now on (the same rule as
// the command line's and the settings' letter). The earlier build hands it on as received, so an
// upper-case letter there falls to the locale's choice.
void setLanguageRequest(TTerminalMessageHook&, TReceiveMessage& message) {
    auto& m = static_cast<MESSAGE_ZR_SETLANGUAGE&>(message);
    TApplication* app = application();
    const auto letter = static_cast<unsigned char>(m.language);
    if (app && app->imageRepository())
        app->imageRepository()->setLanguage(static_cast<char>(isEarlierBuild() ? letter : std::tolower(letter)));
}

// The session's own requests built so far; the other subsystems register theirs.
void registerBuiltinRequests() {
    static std::once_flag once;
    std::call_once(once, [] {
        Registry& r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        r.requests.emplace(MESSAGE_ZR_CREATESESSION::Code, &createSessionRequest);
        r.requests.emplace(MESSAGE_ZR_SETPULSETIMEOUT::Code, &setPulseTimeoutRequest);
        r.requests.emplace(MESSAGE_ZR_SETLANGUAGE::Code, &setLanguageRequest);
    });
}

} // namespace

void TTerminalMessageHook::setSubHookMaker(SubHook slot, SubHookMaker maker) {
    std::lock_guard<std::mutex> guard(registry().lock);
    registry().makers[slot] = std::move(maker);
}

void TTerminalMessageHook::setChartListMaker(ChartListMaker maker) {
    std::lock_guard<std::mutex> guard(registry().lock);
    registry().chartList = std::move(maker);
}

void TTerminalMessageHook::setAgentLibraryManagerMaker(SubHookMaker maker) {
    std::lock_guard<std::mutex> guard(registry().lock);
    registry().agentLibraryManager = std::move(maker);
}

void TTerminalMessageHook::registerRequest(uint16_t code, Request request) {
    registerBuiltinRequests();
    std::lock_guard<std::mutex> guard(registry().lock);
    registry().requests[code] = std::move(request);
}

void TTerminalMessageHook::setParentResolver(ParentResolver resolver) {
    std::lock_guard<std::mutex> guard(registry().lock);
    registry().resolver = std::move(resolver);
}

TTerminalMessageHook::TTerminalMessageHook(TTerminal* terminal, TTerminalThread* thread, QWidget* parentWidget,
                                           const QString& program, const QStringList& arguments,
                                           const QString& attachKey)
    : TMessageHook(1, static_cast<QObject*>(terminal)),
      m_terminal(terminal),
      m_thread(thread),
      m_parentWidget(parentWidget),
      m_program(program),
      m_arguments(arguments),
      m_attachKey(attachKey) {
    registerBuiltinRequests();
    static std::once_flag environment;
    std::call_once(environment, registerEnvironmentRequests);
    m_dateSettings = std::make_unique<TDateSettings>();
    m_inputBuffer = std::make_unique<TEventBuffer>();
    // The sub-hooks are made in their construction order, which differs from the order of the
    // offers.
    std::array<SubHookMaker, SubHookCount> makers;
    {
        std::lock_guard<std::mutex> guard(registry().lock);
        makers = registry().makers;
    }
    auto make = [&](SubHook slot) {
        TMessageHook* hook = makers[slot] ? makers[slot](*this) : nullptr;
        if (!hook) hook = new TMessageHook(1, static_cast<TMessageHook*>(this));
        m_subHooks[slot] = hook;
    };
    make(ComponentFactory);
    make(ResourceManager);
    make(LinePrinter);
    make(LibraryManager);
    make(WaitDialogs);
    make(HotKeys);
    make(GraphicPrint);
    make(HelpText);
    make(MessageBox);
    {
        ChartListMaker maker;
        {
            std::lock_guard<std::mutex> guard(registry().lock);
            maker = registry().chartList;
        }
        if (maker) m_chartList = maker();
    }
    make(ReportPrinter);
    make(GuiCommands);
    make(HSM);
}

TTerminalMessageHook::~TTerminalMessageHook() {
    if (m_mdiMainObject) {
        if (m_mdiMainObject->parent())
            m_mdiMainObject->deleteLater();
        else
            delete m_mdiMainObject;
        m_mdiMainObject = nullptr;
    }
}

QWidget* TTerminalMessageHook::windowlessHolder() {
    if (!m_windowlessHolder) {
        zrprintf("TTerminalMessageHook: controls placed in no window are held hidden\n");
        m_windowlessHolder = std::make_unique<QWidget>();
        m_windowlessHolder->setObjectName(QStringLiteral("windowlessHolder"));
    }
    return m_windowlessHolder.get();
}

void TTerminalMessageHook::setMdiMainObject(QObject* object) {
    if (m_mdiMainObject == object) return;
    delete m_mdiMainObject;
    m_mdiMainObject = object;
}

void TTerminalMessageHook::switchLibraryManager(bool agent, bool option) {
    if (agent == m_libraryAgent) return;
    SubHookMaker maker;
    {
        std::lock_guard<std::mutex> guard(registry().lock);
        maker = agent ? registry().agentLibraryManager : registry().makers[LibraryManager];
    }
    // The old manager goes first (it closes its libraries or agents); the new one reads the kind
    // and the option when it is made.
    delete m_subHooks[LibraryManager].data();
    m_libraryAgent = agent;
    m_libraryAgentOption = agent && option;
    TMessageHook* hook = maker ? maker(*this) : nullptr;
    if (!hook) hook = new TMessageHook(1, static_cast<TMessageHook*>(this));
    m_subHooks[LibraryManager] = hook;
}

QString TTerminalMessageHook::libraryAgentBaseName() {
    return brandLetter() == 'B' ? QStringLiteral("rozavadavira") : QStringLiteral("virazoradidarezov");
}

TMessageHook* TTerminalMessageHook::findObjectHook(uint16_t id) {
    TMessageHook* hook = findHook(id);
    return hook && hook->isObjectHook() ? hook : nullptr;
}

void flushSessionInput(TTerminalMessageHook& session) {
    if (auto* main = dynamic_cast<TInputReplayLink*>(session.mainHook())) main->flushInputBuffer();
}

TMessageHook* TTerminalMessageHook::mainHook() const {
    for (auto it = m_mainHooks.rbegin(); it != m_mainHooks.rend(); ++it)
        if (TMessageHook* hook = it->data()) return hook;
    return nullptr;
}

std::vector<TMessageHook*> TTerminalMessageHook::mainHooks() const {
    std::vector<TMessageHook*> out;
    for (const QPointer<TMessageHook>& h : m_mainHooks)
        if (h) out.push_back(h.data());
    return out;
}

void TTerminalMessageHook::setMainHook(TMessageHook* hook) {
    m_mainHooks.clear();
    m_mainHooksSwept = 0;
    if (hook) m_mainHooks.emplace_back(hook);
}

void TTerminalMessageHook::takeMainHook(TMessageHook* hook) {
    // Hooks that went without giving the role back leave no trace: those on top at once, the others
    // in a sweep once the stack has doubled since the last one (a sweep at every window made each
    // window cost a step for every window open: a workspace holds hundreds of dialogs).
    while (!m_mainHooks.empty() && m_mainHooks.back().isNull()) m_mainHooks.pop_back();
    if (m_mainHooks.size() >= 2 * m_mainHooksSwept + 16) {
        std::erase_if(m_mainHooks, [](const QPointer<TMessageHook>& h) { return h.isNull(); });
        m_mainHooksSwept = m_mainHooks.size();
    }
    if (hook) m_mainHooks.emplace_back(hook);
}

void TTerminalMessageHook::giveBackMainHook(TMessageHook* hook) {
    // The latest time it took the role (a box's owner takes it once per open box).
    for (auto it = m_mainHooks.rbegin(); it != m_mainHooks.rend(); ++it)
        if (it->data() == hook) {
            m_mainHooks.erase(std::next(it).base());
            return;
        }
}

bool TTerminalMessageHook::isMdiSession() const {
    return !m_thread || m_thread->name().compare(QLatin1String("MAIN_THREAD"), Qt::CaseInsensitive) != 0;
}

namespace {

// Whether the session thread may already be answering the message (its answer was let go, or its
// modal operation ended), and so rewriting its code: nothing more may be offered it then.
bool answerLetGo(const TReceiveMessage& message) {
    if (message.runningFlag) return message.runningFlag->load(std::memory_order_acquire) == 0;
    return message.answers() && !message.isPending();
}

}  // namespace

void TTerminalMessageHook::ExecMessage(TReceiveMessage* message) {
    if (!message) return;
    // Once a handler lets the answer go, the session thread may rewrite the code: kept here.
    const uint16_t code = message->code;
    const uint16_t objectId = message->objectId;
    logProtocolMessage(code, false);
    // A handler may run a loop of its own in which the session ends (and this hook with it).
    QPointer<TTerminalMessageHook> self(this);
    bool executed = false;
    try {
        if (objectId == 1) {
            Request request;
            {
                std::lock_guard<std::mutex> guard(registry().lock);
                auto it = registry().requests.find(code);
                if (it != registry().requests.end()) request = it->second;
            }
            if (request) {
                request(*this, *message);
            } else {
                static constexpr SubHook order[] = {ComponentFactory, ResourceManager, HotKeys,      HelpText,
                                                    LibraryManager,   HSM,             LinePrinter,  WaitDialogs,
                                                    GraphicPrint,     ReportPrinter,   GuiCommands,  MessageBox};
                bool first = true;
                for (SubHook slot : order) {
                    if (!first && applicationQuitRequested()) break;
                    // A sub-hook before this one let the answer go: the session thread owns the
                    // message again (it rewrites the code as it answers), and the message was
                    // taken anyway.
                    if (!first && answerLetGo(*message)) break;
                    first = false;
                    if (TMessageHook* hook = m_subHooks[slot].data()) hook->ExecMessage(message);
                    if (!self) return;
                }
            }
            executed = true;
        } else if (TMessageHook* hook = findHook(objectId)) {
            if (code == ZR_FREE)
                delete hook;  // the hook's destructor unbinds its pending message under its lock
            else
                hook->ExecMessage(message);
            executed = true;
        } else {
            answerWithoutHook(*message, "without a live hook");
        }
    } catch (...) {
        // The failure is reported by the batch walk; a modal operation the failing handler never
        // took is ended here all the same.
        if (self && message->runningFlag && !message->isTaken() && !answerLetGo(*message))
            answerWithoutHook(*message, "whose handler failed");
        throw;
    }
    // A live object that does not run a modal message (a push button asked for a message box, a
    // form for a help dialog, id 1 for an activation) leaves it as it came: it is ended with its
    // default answer, as for a missing object.
    if (executed && self && code != ZR_FREE && message->runningFlag && !message->isTaken() && !answerLetGo(*message))
        answerWithoutHook(*message, "that no hook runs");
    logProtocolMessage(code, true);
}

void TTerminalMessageHook::answerWithoutHook(TReceiveMessage& message, const char* why) {
    // Nothing executes it. A message the server waits for is answered at once with the fields it
    // was built with; a modal one as if its modal operation had ended - otherwise server and client
    // would wait on each other for ever.
    const bool modal = message.runningFlag != nullptr;
    if (!modal && !message.answers()) return;
    // Read before the answer goes: the session thread rewrites the code as it answers.
    const uint16_t code = message.code;
    const std::string line = std::string("[WARN ][SERVER] ") + messageName(code) + " for object " +
                             std::to_string(message.objectId) + " " + why + ": answered with its defaults\n";
    writeLocalLog(line.c_str(), true);
    if (message.answers()) sendAnswer(&message);
    // Last: a modal message is answered as soon as its running byte drops.
    if (modal) {
        if (auto* c = dynamic_cast<TConnection*>(connection()))
            c->releaseModalSlot(message.runningFlag);
        else
            message.runningFlag->store(0);
    }
}

bool TTerminalMessageHook::event(QEvent* e) {
    // The session's send-return events all come here first; those of other hooks go on to them.
    if (TSendMessageReturnEvent::deliverRelayed(this, e)) return true;
    if (m_thread && (e->type() == TReceiveMessageEvent::kType || e->type() == TSendMessageReturnEvent::kType))
        m_thread->serverSpoke();
    if (e->type() == TSendMessageReturnEvent::kType) {
        if (TSendMessage* m = static_cast<TSendMessageReturnEvent*>(e)->message()) {
            if (m->code == MESSAGE_ZR_EXECINSERVER::Code) {
                m_execAnswer = toQStringList(static_cast<MESSAGE_ZR_EXECINSERVER*>(m)->result);
                m_lastAnswered = m;
            }
        }
        return TMessageHook::event(e);
    }
    if (e->type() == TTerminalRemoveMDISessionEvent::kType) {
        sendMdiSessionRemoved(static_cast<TTerminalRemoveMDISessionEvent*>(e)->name);
        return true;
    }
    return TMessageHook::event(e);
}

QStringList TTerminalMessageHook::execInServer(const QString& text) {
    auto* m = new MESSAGE_ZR_EXECINSERVER(objectId());
    m->command = fromQString(text);
    // A flag left by an earlier interruption does not end this wait.
    m_interruptWait = false;
    m_lastAnswered = nullptr;
    const TMessage* mine = m;
    SendMessage(m);
    // A local event loop: it runs the session's batches and send-return events meanwhile and looks
    // at the two conditions after every event (and at least every 100 ms), without spinning.
    // The session may end while the loop runs (another session's request evaluated here): the
    // wait then ends with an empty answer and touches nothing of the deleted hook.
    QPointer<TTerminalMessageHook> self(this);
    auto waiting = [&] { return self && m_lastAnswered != mine && !m_interruptWait && connection(); };
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(100);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (!waiting()) loop.quit();
    });
    tick.start();
    while (waiting()) loop.processEvents(QEventLoop::WaitForMoreEvents);
    if (!self) return QStringList();
    const bool answered = m_lastAnswered == mine;
    m_lastAnswered = nullptr;
    return answered ? m_execAnswer : QStringList();
}

void TTerminalMessageHook::callHelp() {
    SendMessage(new MESSAGE_ZR_HELP(objectId()));
}

void TTerminalMessageHook::sendMdiSessionRemoved(const QString& name) {
    m_interruptWait = true;
    auto* m = new MESSAGE_ZR_MDISESSIONS_REMOVE(objectId());
    m->session = fromQString(name);
    SendMessage(m);
}
