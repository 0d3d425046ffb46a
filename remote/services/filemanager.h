#pragma once
// TFileManager: the client's half of every file transfer. It carries out the server's file
// requests on the local file system, on the session thread inside the connection's receive step:
// a request it takes is answered there and never reaches the GUI thread, so transfers go on while
// the user interface is busy (a modal dialog included). One per session connection; its handles
// belong to that session alone.
//
// TFileHandleTable takes the requests on open files (by handle number), TFileManager the requests
// on paths. Every failure travels in the answer (-1, 0, false, 0xFFFFFFFF) and, where the disk
// manager sets it, in the FE code that ZR_FILEERROR reads; nothing is shown or logged.
#include "remote/session/session_links.h"

#include "lib_base/diskman.h"
#include "lib_base/stringz.h"

#include <memory>

class TFileHandleTable {
public:
    TFileHandleTable();
    ~TFileHandleTable();
    TFileHandleTable(const TFileHandleTable&) = delete;
    TFileHandleTable& operator=(const TFileHandleTable&) = delete;

    // The handle requests; true when the code is one of them (its answer fields are set).
    bool ExecMessage(TReceiveMessage& message);
    tDiskManLocal& disk() { return m_disk; }
    // The number of an open file of this table, or 0 (refused with an FE code) for a number that
    // was never given out or is closed. Keeps the disk manager's "invalid handle used" assertion,
    // which would end the session, away from the server's numbers.
    int openNumber(uint32_t wireHandle);
    // ZR_FILEERROR: the table's own refusal code when the last request was refused here, else the
    // disk manager's last error.
    int lastError();
    // Forgets a refusal: the disk manager's code counts again.
    void clearRefusal() { m_refused = false; }
    // Answers -1 with this FE code for the request (a value the wire cannot carry).
    void refuse(int feCode);

    // The largest block one answer can carry (the frame limit less the message's own bytes).
    static int64_t largestBlock();

private:
    bool fileOpen(TReceiveMessage& message);
    tDiskManLocal m_disk;
    int m_highest = 0;   // the highest number ever given out: 1..m_highest are the list's slots
    bool m_refused = false;
    int m_refusal = 0;
};

class TFileManager : public TSessionRequestHandler {
public:
    TFileManager();
    ~TFileManager() override;

    bool ExecMessage(TReceiveMessage& message) override;
    TFileHandleTable& table() { return *m_table; }

private:
    bool checksum(TReceiveMessage& message);
    std::unique_ptr<TFileHandleTable> m_table;
};

// The path of a file request as the disk manager gets it: lower-cased when the request's flag is
// set and the program language is 1, every "/" turned into "\".
tString normalizeRequestPath(const tString& path, bool lower);
