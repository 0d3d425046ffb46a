#pragma once
// The agent kind of library manager: every opened library gets an agent process of its own (the
// program "rozavadavira", "virazoradidarezov" for the other brands, from the application folder),
// and every call travels through two small files in the client's temporary folder: the client
// writes one request line into "<pid>_<library>.rmt" and polls "<pid>_<library>.agt" for the
// answer. The agent is not part of this program; the files, the line formats and the timing are
// what both sides rely on. All of it runs on the GUI thread; its waits run a local event loop
// that repaints but takes no user input.
#include "remote/services/libmanager.h"

#include <memory>
#include <string>
#include <string_view>

// One opened library: its agent process and the two files.
class TRozavadAviraLink {
public:
    // `program` is the agent's path, `libraryFile` the name part of the library asked for,
    // `workFolder` the temporary folder with '/' and a trailing '/'.
    TRozavadAviraLink(std::string program, std::string libraryFile, std::string workFolder, bool log);
    // Writes the close request once more when the request file exists; the agent ends on it.
    ~TRozavadAviraLink();
    TRozavadAviraLink(const TRozavadAviraLink&) = delete;
    TRozavadAviraLink& operator=(const TRozavadAviraLink&) = delete;

    // Request kinds.
    static constexpr const char* kText = "_ZR_EXECINDLLRUN0";
    static constexpr const char* kRun2 = "_ZR_EXECINDLLRUN2";
    static constexpr const char* kRun3 = "_ZR_EXECINDLLRUN3";
    static constexpr const char* kClose = "_ZR_EXECINDLLCLOSE";
    // What readAnswer gives when the agent ended while it waited.
    static constexpr int kAgentDied = -9999;

    // Starts the agent and names the files after its process id; false when it cannot start.
    bool start();
    // Waits 250 ms and reads the key the agent wrote into the answer file (-1 when none).
    int readKey();
    // Restarts an agent that has ended (up to 10 times, 10 ms apart); false (after the box) when
    // none runs.
    bool ensureRunning();
    // One request line; false (after the boxes) when the request file cannot be written.
    bool writeRequest(const char* kind, int procedure, std::string_view input);
    // Waits for one answer and copies its text into `output` (`room` bytes and a NUL): the result
    // code for the kinds that carry one (-1 when it is missing), 0 for a text call, -1 when the
    // answer file cannot be opened, kAgentDied when the agent ended.
    int readAnswer(bool withResult, char* output, int room);
    // Empties the answer file.
    void resetAnswerFile();

    bool running();
    bool requestFileExists() const;
    int key() const { return m_key; }
    int pid() const { return m_pid; }
    const std::string& answerFile() const { return m_answerFile; }
    const std::string& requestFile() const { return m_requestFile; }

    // The file stem of a library for an agent process: the folder, the process id, "_", the file
    // name without any ".dll" (in any case).
    static std::string fileStem(const std::string& workFolder, int pid, const std::string& libraryFile);
    // The answer text after its first "_": for the kinds with a result code, the number between
    // the first two "%" (-1 when they are missing) and the text after the next "_".
    static std::string parseAnswer(std::string_view answer, bool withResult, int& result);

private:
    // Opens the file (closing it first when still open): 10 attempts, 10 ms apart; the box when
    // all fail. -1 then.
    int openFile(int& fd, const std::string& path, bool write);
    // Reads up to `room` bytes into `data`, polling every 10 ms; every second without data the
    // agent's life is checked. False when it ended.
    bool waitForData(int fd, std::string& data, int room);

    std::string m_program;
    std::string m_libraryFile;
    std::string m_workFolder;
    std::string m_logWord;
    std::string m_answerFile;
    std::string m_requestFile;
    int m_pid = -1;
    bool m_ended = true;
    int m_key = -1;
    int m_answerFd = -1;
    int m_requestFd = -1;
};

class TLibManager2 : public TLibManagerAbs {
public:
    TLibManager2(TTerminalMessageHook& session, bool log);
    // Tells every agent to close, then lets the links go.
    ~TLibManager2() override;

    int ExecInDllOpen(const QString& name) override;
    std::string ExecinDllRun(int handle, int procedure, const std::string& input) override;
    int ExecinDllRun2(int handle, int procedure, const tBinBlock& input, tBinBlock& output) override;
    int ExecinDllRun3(int handle, int procedure, const tBinBlock& input, tBinBlock& output) override;
    void ExecinDllClose(int handle) override;

    // Block sizes of the calls through an agent.
    static constexpr int kAgentRoom = 20000;

    const std::string& agentProgram() const { return m_program; }

private:
    std::shared_ptr<TRozavadAviraLink> link(int handle) const;
    std::string m_program;
    std::map<int, std::shared_ptr<TRozavadAviraLink>> m_links;
};

// Waits `ms` milliseconds in a local event loop that repaints but takes no user input (a plain
// sleep without an application).
void agentWait(int ms);
