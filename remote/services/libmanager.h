#pragma once
// The library manager: the session sub-hook that lets the server's programs call their own
// libraries on the client. The server opens a library by name and gets a handle, calls its single
// entry point (libentry.h) with a procedure number and input data as often as it likes, and
// closes it. Two kinds share the base: TLibManager loads the library into this process;
// TLibManager2 (agentrunner.h) has an agent process load it and talks to it through files.
// Each session holds exactly one manager; ZR_ROZAVADAVIRA swaps the kind.
#include "remote/messages/message_hook.h"
#include "platform/dynlib.h"

#include <QString>

#include <map>
#include <memory>
#include <string>
#include <vector>

class TTerminalMessageHook;
class TReceiveMessage;
class tBinBlock;

class TLibManagerAbs : public TMessageHook {
public:
    enum Kind { InProcess = 0, Agent = 1 };
    // Buffer sizes of the calls that answer a block with a result code.
    static constexpr int kRun2Room = 512000;
    static constexpr int kRun3Room = 512000;
    static constexpr int kRunRoom = 255;

    TLibManagerAbs(TTerminalMessageHook& session, Kind kind, bool log);

    Kind kind() const { return m_kind; }
    bool logFlag() const { return m_log; }

    // The five requests: ZR_EXECINDLLOPEN, ZR_EXECINDLLRUN, ZR_EXECINDLLRUN2, ZR_EXECINDLLRUN3 and
    // ZR_EXECINDLLCLOSE; every other code is left to the next sub-hook. A failure inside an
    // operation becomes a remote exception naming the operation (the answer keeps what it had).
    void ExecMessage(TReceiveMessage* message) override;

    // The operations, callable without a message. `name` is the server's library name, input and
    // output are the wire's 8-bit bytes. An unknown handle: -1 / empty text / empty block and 0.
    virtual int ExecInDllOpen(const QString& name) = 0;
    virtual std::string ExecinDllRun(int handle, int procedure, const std::string& input) = 0;
    virtual int ExecinDllRun2(int handle, int procedure, const tBinBlock& input, tBinBlock& output) = 0;
    virtual int ExecinDllRun3(int handle, int procedure, const tBinBlock& input, tBinBlock& output) = 0;
    virtual void ExecinDllClose(int handle) = 0;

protected:
    using BlockCall = int (TLibManagerAbs::*)(int, int, const tBinBlock&, tBinBlock&);
    template <class Message>
    void runBlock(Message& m, BlockCall call, const char* operation);
    // The input block of a call as a library reads it: its bytes, which tBinBlock always follows
    // with a zero byte, or an empty text for an empty block (which has no bytes at all).
    static const char* inputText(const tBinBlock& input);
    // Handles are given out from 1 upward and never reused.
    int nextHandle() { return ++m_counter; }

private:
    Kind m_kind;
    bool m_log;
    int m_counter = 0;
};

// One library loaded into the process, with the address of its entry point. Destroying it
// unloads the library.
class TRmtLibrary {
public:
    explicit TRmtLibrary(const QString& name) : m_name(name) {}
    // Loads the library and finds its entry point; false (nothing stays loaded) when either fails.
    // Every attempt is noted in the client log with the name asked for and the file loaded.
    bool load();
    void* entry() const { return m_entry; }
    const std::string& path() const { return m_library.path(); }

private:
    QString m_name;
    platform::DynamicLibrary m_library;
    void* m_entry = nullptr;
};

class TLibManager : public TLibManagerAbs {
public:
    explicit TLibManager(TTerminalMessageHook& session);
    ~TLibManager() override;

    int ExecInDllOpen(const QString& name) override;
    std::string ExecinDllRun(int handle, int procedure, const std::string& input) override;
    int ExecinDllRun2(int handle, int procedure, const tBinBlock& input, tBinBlock& output) override;
    int ExecinDllRun3(int handle, int procedure, const tBinBlock& input, tBinBlock& output) override;
    void ExecinDllClose(int handle) override;

private:
    TRmtLibrary* library(int handle) const;
    std::map<int, std::unique_ptr<TRmtLibrary>> m_libraries;
};

// The local file names a server library name stands for, in the order they are tried: a name
// with a server path is mapped and the library's file looked up in that folder ("x" or "x.dll"
// as "libx.so", then "x.so"); a bare name goes to the platform's library search.
std::vector<std::string> libraryFilesFor(const QString& name);

// Registers both kinds with the session hook: the in-process manager in the library-manager slot,
// the agent manager as the kind ZR_ROZAVADAVIRA switches to.
void registerLibraryManagers();
