#pragma once
// TGuiCommandHook: the session's GUI-command sub-hook. It runs the server's ZR_GUICOMMAND and
// ZR_GUICOMMANDCOMMIT on its TGUICommand, keeps the modal level of ZR_GUICOMMANDRUNAPP as its run
// marker, and sends the bound user events back as ZR_GUICOMMAND_EVENT_RUN through the session
// hook. Every other code is ignored.
//
// The run: ZR_GUICOMMANDRUNAPP keeps the server's request open (the connection's modal level) until
// the next command 2, which only ends the run: its level is released, so the request is done and
// the level free again. Runs may nest; each command 2 ends the newest. Runs still open when the
// session ends go with it.
#include "remote/messages/message_hook.h"

#include <QVariant>

#include <atomic>
#include <cstdint>
#include <vector>

class QWidget;
class TGUICommand;
class TTerminalMessageHook;

class TGuiCommandHook : public TMessageHook {
    Q_OBJECT
public:
    explicit TGuiCommandHook(TTerminalMessageHook& session);
    ~TGuiCommandHook() override;

    void ExecMessage(TReceiveMessage* message) override;
    // The live widget of a command id, else null (a container for a session the server opens).
    QWidget* FindWidget(int id) const;
    TGUICommand* command() const { return m_command; }
    // Whether a run (ZR_GUICOMMANDRUNAPP) is still open.
    bool running() const { return !m_runMarkers.empty(); }

public slots:
    void OnGuiEvent(int id, const QString& callback, const QVariantList& values);

private:
    void endRun();

    TGUICommand* m_command;
    std::vector<std::atomic<uint8_t>*> m_runMarkers;
    TTerminalMessageHook& m_session;
};

// Puts the GUI-command hook in its slot of every new session hook and makes the session's parent
// lookup for ZR_CREATESESSION ask it first for a 4GL program.
void registerGuiCommands();
