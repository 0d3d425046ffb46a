#pragma once
// What the session's own requests need of hooks in the layers above the session: the main hook's
// replay of held-back input and the workspace hook's close request. The hooks up there implement
// these interfaces; the session finds them with dynamic_cast, so a call that no longer fits fails
// to compile instead of failing quietly at run time.
class TTerminalMessageHook;

// The session's main hook as the replay after a round trip reaches it: a form's window hook and
// the 4GL main window's hook replay their held-back input; a box that stands in for the main hook
// while it is open hands the request to the hook it replaced.
class TInputReplayLink {
public:
    virtual ~TInputReplayLink() = default;
    virtual void flushInputBuffer() = 0;
};

// The session's workspace hook as a session kill reaches it: the workspace asks the server to
// close it (the flag as the workspace's close request carries it).
class TWorkspaceLink {
public:
    virtual ~TWorkspaceLink() = default;
    virtual void closeWorkspace(bool flag) = 0;
};

// The session's replay after a round trip (ZR_REFRESH, ZR_SYSREFRESH): the main hook replays its
// held-back input.
void flushSessionInput(TTerminalMessageHook& session);
