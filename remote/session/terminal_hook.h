#pragma once
// TTerminalMessageHook: the session hook (object id 1) of one session, on the GUI thread. Every
// batch the session receives is executed through it: a message for another object id goes to the
// live hook of that id (ZR_FREE deletes that hook; for an id without a hook a message the server waits for is answered
// at once with its defaults, any other dropped), a message for
// id 1 is one of the session's own requests or is offered to the twelve sub-hooks in their fixed
// order (component factory, resources, hot keys, help text, library manager, HSM, line printer,
// wait dialogs, graphic print, report printer, GUI commands, message box).
//
// The sub-hooks are made by the subsystems that own them: each registers a maker for its slot. A
// slot without a maker gets a plain hook that ignores every message, so the order and the offers
// stay the same while the subsystems arrive.
#include "remote/messages/message_hook.h"
#include "remote/session/session_links.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TEventBuffer;
class TMessage;
class TTerminal;
class TTerminalThread;

// The session's edit-field settings.
struct TDateSettings {
    enum : uint8_t { Century = 0x01, Accents = 0x02, InsertMode = 0x04 };
    uint8_t flags = 0;
    int32_t epoch = 1900;
    int32_t pictureFormat = 0;
    QString dateFormat = QStringLiteral("mm/dd/yy");
    QString extra;
};

// The session's chart list lives in the controls library, which registers its maker; the session
// hook makes it with itself, deletes it with itself and hands it out (null without a maker).
class TClientChartList;

class TTerminalMessageHook : public TMessageHook, public TSessionHookLink {
public:
    // The sub-hooks, in the order the session hook offers them a message.
    enum SubHook : int {
        ComponentFactory,
        ResourceManager,
        HotKeys,
        HelpText,
        LibraryManager,
        HSM,
        LinePrinter,
        WaitDialogs,
        GraphicPrint,
        ReportPrinter,
        GuiCommands,
        MessageBox,
        SubHookCount
    };
    using SubHookMaker = std::function<TMessageHook*(TTerminalMessageHook& session)>;
    // Registers the maker of a slot (process-wide; an empty maker restores the placeholder).
    static void setSubHookMaker(SubHook slot, SubHookMaker maker);
    // The maker of the agent-based library manager (the slot's own maker makes the in-process one).
    static void setAgentLibraryManagerMaker(SubHookMaker maker);
    // A session request (a message for id 1 whose whole code, flags included, is the key).
    using Request = std::function<void(TTerminalMessageHook& session, TReceiveMessage& message)>;
    static void registerRequest(uint16_t code, Request request);
    // Where a session opened by the server (ZR_CREATESESSION) places its windows: the widget for the
    // parent id, or null. `drop` set means the request is dropped (no widget although one is needed).
    using ParentResolver =
        std::function<QWidget*(TTerminalMessageHook& session, uint16_t parentId, bool is4gl, bool& drop)>;
    static void setParentResolver(ParentResolver resolver);
    using ChartListMaker = std::function<std::shared_ptr<TClientChartList>()>;
    static void setChartListMaker(ChartListMaker maker);

    TTerminalMessageHook(TTerminal* terminal, TTerminalThread* thread, QWidget* parentWidget, const QString& program,
                         const QStringList& arguments, const QString& attachKey);
    ~TTerminalMessageHook() override;

    void ExecMessage(TReceiveMessage* message) override;
    bool event(QEvent* e) override;

    // findHook of the id when it is an object hook.
    TMessageHook* findObjectHook(uint16_t id);
    // Asks the server to evaluate a text (ZR_EXECINSERVER) and waits, in a local event loop, for the
    // answer or an interruption (sendMdiSessionRemoved); an interrupted wait gives an empty list.
    QStringList execInServer(const QString& text);
    bool isMdiSession() const;
    // Sends ZR_HELP (the sender waits).
    void callHelp();
    // Interrupts a running execInServer and sends ZR_MDISESSIONS_REMOVE with the session's name.
    void sendMdiSessionRemoved(const QString& name);

    TTerminal* terminal() const { return m_terminal; }
    TTerminalThread* thread() const { return m_thread; }
    QWidget* parentWidget() const { return m_parentWidget.data(); }
    // The hidden widget that holds the controls the server places in no window (made on first use,
    // never shown; it goes with the session).
    QWidget* windowlessHolder();
    const QString& program() const { return m_program; }
    const QStringList& arguments() const { return m_arguments; }
    const QString& attachKey() const { return m_attachKey; }
    const QString& startParameter() const { return m_startParameter; }
    void setStartParameter(const QString& text) { m_startParameter = text; }
    const QString& defaultCaption() const { return m_defaultCaption; }
    void setDefaultCaption(const QString& text) { m_defaultCaption = text; }
    TDateSettings& dateSettings() { return *m_dateSettings; }
    // The session's input buffer (owned).
    TEventBuffer* inputBuffer() const { return m_inputBuffer.get(); }
    TClientChartList* chartList() const { return m_chartList.get(); }
    TMessageHook* subHook(SubHook slot) const { return m_subHooks[slot].data(); }
    // The main hook: the window (or the open box's owner) that the session's replayed input and the
    // server's focus go to.
    TMessageHook* mainHook() const;
    // Replaces the main hook and every one before it (the 4GL front-end's current window).
    void setMainHook(TMessageHook* hook);
    // A window takes the role while it is up (a box's owner while the box is up) and gives it back
    // when it goes: the role then returns to the latest one taken that is still held and alive,
    // whatever order they go in - the server may end an outer dialog while an inner one is up.
    void takeMainHook(TMessageHook* hook);
    void giveBackMainHook(TMessageHook* hook);
    // The main hooks held and alive, latest last (a form, then the owners of boxes open over it).
    std::vector<TMessageHook*> mainHooks() const;
    TMessageHook* workspaceHook() const { return m_workspaceHook.data(); }
    void setWorkspaceHook(TMessageHook* hook) { m_workspaceHook = hook; }
    // The MDI main object (owned; deleted with the hook).
    void setMdiMainObject(QObject* object);
    QObject* mdiMainObject() const { return m_mdiMainObject; }
    // ZR_ROZAVADAVIRA: an agent-based library manager (`agent` true, with the server's option) or
    // an in-process one takes the slot; a manager already of that kind stays.
    void switchLibraryManager(bool agent, bool option);
    bool libraryAgent() const { return m_libraryAgent; }
    bool libraryAgentOption() const { return m_libraryAgentOption; }
    // The agent library's base name: "rozavadavira" for brand 'B', else "virazoradidarezov".
    static QString libraryAgentBaseName();
    std::map<int, QString>& folderKeys() { return m_folderKeys; }
    const QStringList& execAnswer() const { return m_execAnswer; }
    bool interruptWait() const { return m_interruptWait; }

    // ---- TSessionHookLink ----
    QObject* eventTarget() override { return this; }
    void clearConnection() override { setConnection(nullptr); }
    void packAnswered() override {}

private:
    // A message nothing executes (`why` says what, for the log line): answered at once with its
    // defaults when the server waits, a modal one by ending its level.
    void answerWithoutHook(TReceiveMessage& message, const char* why);

    TTerminal* m_terminal;
    TTerminalThread* m_thread;
    std::unique_ptr<TDateSettings> m_dateSettings;
    std::unique_ptr<TEventBuffer> m_inputBuffer;
    std::shared_ptr<TClientChartList> m_chartList;
    // Every hook that took the main role and has not given it back, the latest last.
    std::vector<QPointer<TMessageHook>> m_mainHooks;
    size_t m_mainHooksSwept = 0;  // the stack's size after its last sweep
    QPointer<TMessageHook> m_workspaceHook;
    QPointer<QWidget> m_parentWidget;
    std::array<QPointer<TMessageHook>, SubHookCount> m_subHooks;
    QString m_program;
    QStringList m_arguments;
    QString m_attachKey;
    QString m_defaultCaption;
    QObject* m_mdiMainObject = nullptr;
    QString m_startParameter;
    bool m_interruptWait = false;
    bool m_libraryAgent = false;
    bool m_libraryAgentOption = false;
    std::map<int, QString> m_folderKeys;
    QStringList m_execAnswer;
    TMessage* m_lastAnswered = nullptr;
    std::unique_ptr<QWidget> m_windowlessHolder;
    bool m_answerArrived = false;
};
