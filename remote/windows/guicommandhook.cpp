#include "remote/windows/guicommandhook.h"

#include "lib_base/qtext.h"
#include "lib_base/qvariantconv.h"
#include "lib_base/variant.h"
#include "remote/hooks/objecthook.h"
#include "remote/messages/all_messages.h"
#include "remote/session/connection.h"
#include "remote/windows/guicommand.h"

#include <QPointer>
#include <QWidget>
#include "remote/session/terminal_hook.h"

namespace {

QVariantList toQVariants(const tVariantList& list) {
    QVariantList out;
    out.reserve(list.Count());
    for (const tVariant* v : list) {
        QVariant value;
        if (v) tVariantToQVariant(*v, value);
        out << value;
    }
    return out;
}

}  // namespace

TGuiCommandHook::TGuiCommandHook(TTerminalMessageHook& session)
    : TMessageHook(1, static_cast<TMessageHook*>(&session)), m_command(new TGUICommand(this)), m_session(session) {
    connect(m_command, &TGUICommand::guiEvent, this, &TGuiCommandHook::OnGuiEvent);
}

// The hook goes only with its session hook, in the middle of that hook's destruction: runs still
// open are not released then (the session and its connection's levels end anyway).
TGuiCommandHook::~TGuiCommandHook() = default;

void TGuiCommandHook::endRun() {
    std::atomic<uint8_t>* marker = m_runMarkers.back();
    m_runMarkers.pop_back();
    if (auto* c = dynamic_cast<TConnection*>(m_session.connection()))
        c->releaseModalSlot(marker);
    // Without a connection the level went with it: nothing left to release.
}

void TGuiCommandHook::ExecMessage(TReceiveMessage* message) {
    switch (message->code) {
    case MESSAGE_ZR_GUICOMMAND::Code: {
        auto& m = static_cast<MESSAGE_ZR_GUICOMMAND&>(*message);
        if (m.command == TGUICommand::CommandClose && running()) {
            endRun();
            return;
        }
        QVariant result;
        m_command->execute(m.target, m.command, toQVariants(m.args), result);
        return;
    }
    case MESSAGE_ZR_GUICOMMANDCOMMIT::Code: {
        auto& m = static_cast<MESSAGE_ZR_GUICOMMANDCOMMIT&>(*message);
        QPointer<TGuiCommandHook> self(this);
        QVariant result;
        // A modal run may outlast the session (its end deletes this hook): nothing of it is
        // touched afterwards then.
        const bool handled = m_command->execute(m.target, m.command, toQVariants(m.args), result);
        if (self && handled) qVariantToTVariant(result, m.result);
        return;
    }
    case MESSAGE_ZR_GUICOMMANDRUNAPP::Code:
        if (std::atomic<uint8_t>* flag = message->takeRunningFlag()) m_runMarkers.push_back(flag);
        return;
    default: return;
    }
}

QWidget* TGuiCommandHook::FindWidget(int id) const { return m_command->widget(id); }

void TGuiCommandHook::OnGuiEvent(int id, const QString& callback, const QVariantList& values) {
    auto* m = new MESSAGE_ZR_GUICOMMAND_EVENT_RUN(m_session.objectId());
    m->event = id;
    m->text = fromQString(callback);
    for (const QVariant& value : values) {
        auto* v = new tVariant;
        qVariantToTVariant(value, *v);
        m->values.Add(v);
    }
    m_session.SendMessage(m);
}

void registerGuiCommands() {
    TTerminalMessageHook::setSubHookMaker(TTerminalMessageHook::GuiCommands,
                                          [](TTerminalMessageHook& session) -> TMessageHook* {
                                              return new TGuiCommandHook(session);
                                          });
    // A 4GL session goes first into a GUI-command container of that id, else (and for every other
    // program) into the widget of the object hook; without either the request is dropped.
    TTerminalMessageHook::setParentResolver(
        [](TTerminalMessageHook& session, uint16_t parentId, bool is4gl, bool& drop) -> QWidget* {
            QWidget* parent = nullptr;
            if (is4gl)
                if (auto* commands = qobject_cast<TGuiCommandHook*>(session.subHook(TTerminalMessageHook::GuiCommands)))
                    parent = commands->FindWidget(parentId);
            if (!parent)
                if (TMessageHook* hook = session.findObjectHook(parentId))
                    parent = static_cast<TObjectHook*>(hook)->widget();
            drop = parent == nullptr;
            return parent;
        });
}
