#pragma once
// The numbers of the client's own Qt event types, in one list, so that no two classes take the same
// one. Each event class takes its number from here as `kType`:
//     static constexpr QEvent::Type kType = lfEventType(TEventNumber::FolderChange);
// This folder is the lowest that every event's users can include.
#include <QEvent>

enum class TEventNumber : int {
    ApplicationQuit = 2001,    // TApplicationQuitEvent (remote/app/tapplication.h)
    FlushEvents = 2002,        // TFlushEventsEvent (remote/app/eventbuffer.h)
    FolderChange = 2003,       // TFolderEvent (remote/windows/folder.h)
    ReceiveMessage = 2004,     // TReceiveMessageEvent (remote/messages/message_event.h)
    SendMessageReturn = 2005,  // TSendMessageReturnEvent (remote/messages/message_event.h)
    TerminalQuit = 2006,       // TTerminalQuitEvent (remote/session/terminal.h)
    RemoveMDISession = 2007,   // TTerminalRemoveMDISessionEvent (remote/session/terminal.h)
    DeleteMeLater = 2008,      // TDeleteMeLaterEvent (remote/app/tapplication.h)
    Flush4GLAccel = 2009,      // TFlush4GLAccelEvent (remote/app/fourgl.h)
    EnsureVisible = 2010,      // TScrollBoxEnsureVisibleEvent (remote/hooks/ensurevisible.h)
};

constexpr QEvent::Type lfEventType(TEventNumber number) { return static_cast<QEvent::Type>(static_cast<int>(number)); }
