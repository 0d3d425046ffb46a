#pragma once
// TComponentFactoryHook: turns the server's create messages into hooks. It is the first sub-hook of
// the session hook. For each create code it finds the parent hook the message names, builds the
// hook class registered for that code, records the new hook in the session's lookup cache and
// stamps it with its create code. The widget comes later, with ZR_SETPARENTWINDOW.
//
// The hook classes arrive with their controls: each registers a creator for its code
// (registerCreator). A code of the table whose control has not arrived yet builds nothing and is
// logged once. Codes outside the table (ZR_CREATEMDIWINDOW, ZR_CREATETILE, ...) are ignored.
//
// Besides, the factory carries four 4GL requests: creating and closing 4GL main windows and the
// two 4GL colours (which go to the application's 4GL colour scheme).
#include "remote/messages/message_hook.h"

#include <QScrollArea>

#include <cstdint>
#include <functional>

class QWidget;
class TObjectHook;
class TTerminalMessageHook;

// The scroll area that shows a session's 4GL application in a workspace tab; it gives the
// application back (no parent) when it goes, so that the application does not die with it.
class CTempScroll : public QScrollArea {
    Q_OBJECT
public:
    explicit CTempScroll(QWidget* parent = nullptr) : QScrollArea(parent) {}
    ~CTempScroll() override;
};

class TComponentFactoryHook : public TMessageHook {
public:
    // Builds the hook of a create message. `parent` is the object hook the message names (null for
    // none); ZR_CREATERAS gets null, the three 4GL codes with ids inside their fields get their
    // message for the fields.
    using Creator = std::function<TMessageHook*(uint16_t id, TObjectHook* parent, TTerminalMessageHook& session,
                                                TReceiveMessage& message)>;
    // Process-wide; an empty creator removes the code's creator.
    static void registerCreator(uint16_t code, Creator creator);
    static bool hasCreator(uint16_t code);
    // Whether the code is one the factory builds a hook for, and the name of that hook class.
    static bool isCreateCode(uint16_t code);
    static const char* hookClassName(uint16_t code);
    // The object and parent ids of a create message (false for other codes).
    static bool createIds(TReceiveMessage& message, uint16_t& id, uint16_t& parentId);

    // The 4GL front-end's makers (remote/4gl registers them; without them a plain widget stands
    // for the application and no main-window hook is built).
    using FourGLApplicationMaker = std::function<QWidget*(QWidget* topLevel, TTerminalMessageHook& session, uint16_t id)>;
    using FourGLMainWindowMaker = std::function<TObjectHook*(uint16_t id, TObjectHook* parent,
                                                             TTerminalMessageHook& session, TReceiveMessage& message,
                                                             QWidget* application)>;
    static void set4GLMakers(FourGLApplicationMaker application, FourGLMainWindowMaker mainWindow);

    explicit TComponentFactoryHook(TTerminalMessageHook& session);
    void ExecMessage(TReceiveMessage* message) override;

private:
    void createMainWindow4GL(TReceiveMessage& message);
    TTerminalMessageHook& m_session;
};

// The creator of a hook built from its id, parent and session alone (most controls' hooks).
template <class Hook>
TComponentFactoryHook::Creator hookCreator() {
    return [](uint16_t id, TObjectHook* parent, TTerminalMessageHook& session, TReceiveMessage&) -> TMessageHook* {
        return new Hook(id, parent, &session);
    };
}

// Registers the sub-hooks this library makes (component factory, resource manager, hot keys) with
// the session hook. Call once before the first session starts.
void registerCoreSubHooks();
