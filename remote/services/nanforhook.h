#pragma once
// TNanforHook: the server's line-by-line reading of a local text file (open, read the current
// line, skip, go to, go to the top, end test, record number, record count, close), on the session
// thread like the file manager: the connection offers it every message the file manager did not
// take, and a message it takes is answered there. One per session connection, one file at a time.
#include "remote/session/session_links.h"

#include "lib_base/nanfor.h"

class TNanforHook : public tNanFor, public TSessionRequestHandler {
public:
    TNanforHook();
    ~TNanforHook() override;

    bool ExecMessage(TReceiveMessage& message) override;
};
