#include "remote/services/agentrunner.h"

#include "lib_base/appseam.h"
#include "lib_base/clientutils.h"
#include "lib_comm/binblock.h"
#include "platform/dynlib.h"
#include "platform/launch.h"
#include "remote/app/userboxes.h"
#include "remote/session/terminal_hook.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

void errorBox(const QString& text) { showInformationBox(QStringLiteral("Erro"), text); }

QString fileText(const std::string& path) { return QString::fromStdString(path); }

// The decimal number at the start of the text (blanks and a sign allowed), 0 when there is none;
// kept within an Int.
int decimal(std::string_view text) {
    const std::string s(text);
    errno = 0;
    const long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return int(v);
}

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The name part of the library the server asked for: after the last separator of either kind.
std::string nameOnly(const QString& name) {
    const int slash = std::max(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')));
    return name.mid(slash + 1).toStdString();
}

// The client's temporary folder as the agent is told it: '/' separators, a trailing '/'.
std::string workFolder() {
    std::string folder = getTempDir();
    if (folder.empty()) return "./";
    if (folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

void agentWait(int ms) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// ---- TRozavadAviraLink ----

TRozavadAviraLink::TRozavadAviraLink(std::string program, std::string libraryFile, std::string workFolder, bool log)
    : m_program(std::move(program)),
      m_libraryFile(std::move(libraryFile)),
      m_workFolder(std::move(workFolder)),
      m_logWord(log ? "log" : "nolog") {}

TRozavadAviraLink::~TRozavadAviraLink() {
    if (requestFileExists()) writeRequest(kClose, 0, std::string_view());
    closeFd(m_answerFd);
    closeFd(m_requestFd);
    // The agent ends on the close request; the client never ends it. Once it has, it is reaped.
    if (m_pid > 0 && !m_ended) platform::leaveProgram(m_pid);
}

std::string TRozavadAviraLink::fileStem(const std::string& workFolder, int pid, const std::string& libraryFile) {
    std::string name = libraryFile;
    for (size_t i = 0; i + 4 <= name.size();) {
        if (::strncasecmp(name.c_str() + i, ".dll", 4) == 0)
            name.erase(i, 4);
        else
            ++i;
    }
    return workFolder + std::to_string(pid) + "_" + name;
}

bool TRozavadAviraLink::start() {
    closeFd(m_answerFd);
    closeFd(m_requestFd);
    const platform::StartedProgram started =
        platform::startProgram(m_program, {m_program, m_libraryFile, m_workFolder, m_logWord}, std::string(), true);
    const bool ok = started.error == 0 && started.pid > 0;
    const std::string line = "[INFO ] [LIBRARY] agent " + m_program + " " + m_libraryFile + " " + m_workFolder + " " +
                             m_logWord + (ok ? ": process " + std::to_string(started.pid) : ": not started") + "\n";
    writeLocalLog(line.c_str(), true);
    if (!ok) return false;
    m_pid = started.pid;
    m_ended = false;
    const std::string stem = fileStem(m_workFolder, m_pid, m_libraryFile);
    m_answerFile = stem + ".agt";
    m_requestFile = stem + ".rmt";
    return true;
}

bool TRozavadAviraLink::running() {
    if (m_ended || m_pid <= 0) return false;
    int exitCode = 0;
    if (platform::programEnded(m_pid, exitCode)) m_ended = true;
    return !m_ended;
}

bool TRozavadAviraLink::requestFileExists() const {
    struct stat st{};
    return !m_requestFile.empty() && ::stat(m_requestFile.c_str(), &st) == 0;
}

int TRozavadAviraLink::openFile(int& fd, const std::string& path, bool write) {
    if (fd >= 0) {
        agentWait(10);
        closeFd(fd);
    }
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (attempt) agentWait(10);
        const int f = write ? ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)
                            : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (f < 0) continue;
        struct stat st{};
        if (::fstat(f, &st) == 0 && S_ISREG(st.st_mode)) {
            fd = f;
            return f;
        }
        ::close(f);
    }
    errorBox(QStringLiteral("Nao abriu o file %1").arg(fileText(path)));
    return -1;
}

bool TRozavadAviraLink::waitForData(int fd, std::string& data, int room) {
    std::vector<char> buffer(size_t(std::max(room, 1)));
    auto checked = std::chrono::steady_clock::now();
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), size_t(room));
        if (n > 0) {
            data.assign(buffer.data(), size_t(n));
            return true;
        }
        if (std::chrono::steady_clock::now() - checked >= std::chrono::seconds(1)) {
            checked = std::chrono::steady_clock::now();
            if (!running()) return false;
        }
        agentWait(10);
    }
}

int TRozavadAviraLink::readKey() {
    m_key = -1;
    agentWait(250);
    if (openFile(m_answerFd, m_answerFile, false) < 0) {
        errorBox(QStringLiteral("Nao abriu o file %1 - retHandle").arg(fileText(m_answerFile)));
        return m_key;
    }
    std::string data;
    if (waitForData(m_answerFd, data, 200)) {
        m_key = decimal(std::string_view(data).substr(0, data.find('_')));
        resetAnswerFile();
    }
    closeFd(m_answerFd);
    return m_key;
}

bool TRozavadAviraLink::ensureRunning() {
    if (running()) return true;
    bool restarted = false;
    for (int attempt = 0; attempt < 10 && !restarted; ++attempt) {
        if (attempt) agentWait(10);
        restarted = start();
    }
    if (restarted && running()) {
        agentWait(100);
        resetAnswerFile();
        return true;
    }
    errorBox(QStringLiteral("No Process online and Can´t start one"));
    return false;
}

bool TRozavadAviraLink::writeRequest(const char* kind, int procedure, std::string_view input) {
    std::string line = std::to_string(m_key) + kind + "_" + std::to_string(procedure) + "_";
    line.append(input);
    if (openFile(m_requestFd, m_requestFile, true) < 0) {
        errorBox(QStringLiteral("Nao escreveu no file %1").arg(fileText(m_requestFile)));
        return false;
    }
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(m_requestFd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    closeFd(m_requestFd);
    if (done < line.size()) {
        errorBox(QStringLiteral("Nao escreveu no file %1").arg(fileText(m_requestFile)));
        return false;
    }
    return true;
}

std::string TRozavadAviraLink::parseAnswer(std::string_view answer, bool withResult, int& result) {
    std::string_view rest = answer;
    // Drops up to and including the first "_" from `from` on (nothing when there is none).
    auto dropThroughUnderscore = [&rest](size_t from) {
        const size_t u = rest.find('_', from);
        if (u != std::string_view::npos) rest.remove_prefix(u + 1);
    };
    dropThroughUnderscore(0);
    result = withResult ? -1 : 0;
    if (withResult) {
        size_t from = 0;
        const size_t first = rest.find('%');
        const size_t second = first == std::string_view::npos ? first : rest.find('%', first + 1);
        if (second != std::string_view::npos) {
            result = decimal(rest.substr(first + 1, second - first - 1));
            from = second + 1;
        }
        dropThroughUnderscore(from);
    }
    return std::string(rest);
}

int TRozavadAviraLink::readAnswer(bool withResult, char* output, int room) {
    if (openFile(m_answerFd, m_answerFile, false) < 0) {
        errorBox(QStringLiteral("Nao aguardou resposta %1").arg(fileText(m_answerFile)));
        return -1;
    }
    std::string data;
    if (!waitForData(m_answerFd, data, room)) return kAgentDied;
    int result = 0;
    const std::string text = parseAnswer(data, withResult, result);
    const size_t n = std::min(text.size(), size_t(room));
    std::memcpy(output, text.data(), n);
    output[n] = '\0';
    resetAnswerFile();
    return result;
}

void TRozavadAviraLink::resetAnswerFile() {
    closeFd(m_answerFd);
    if (openFile(m_answerFd, m_answerFile, true) < 0) {
        errorBox(QStringLiteral("Nao resetou o file %1").arg(fileText(m_answerFile)));
        return;
    }
    // Opened with truncation: the file is empty now.
    closeFd(m_answerFd);
}

// ---- TLibManager2 ----

TLibManager2::TLibManager2(TTerminalMessageHook& session, bool log)
    : TLibManagerAbs(session, Agent, log),
      m_program(platform::applicationFolder() + TTerminalMessageHook::libraryAgentBaseName().toStdString()) {}

TLibManager2::~TLibManager2() {
    for (auto& entry : m_links)
        if (entry.second->requestFileExists()) entry.second->writeRequest(TRozavadAviraLink::kClose, 0, {});
    m_links.clear();
}

std::shared_ptr<TRozavadAviraLink> TLibManager2::link(int handle) const {
    auto it = m_links.find(handle);
    return it == m_links.end() ? nullptr : it->second;
}

// The waits below run the event loop, which may end this manager (a session that ends, another
// switch of kind): each link is held by the call that uses it, and nothing of the manager is
// touched once a wait has run, but through a guard.
int TLibManager2::ExecInDllOpen(const QString& name) {
    auto link = std::make_shared<TRozavadAviraLink>(m_program, nameOnly(name), workFolder(), logFlag());
    if (!link->start()) {
        errorBox(QStringLiteral("No Start"));
        return -1;
    }
    QPointer<TLibManager2> self(this);
    if (link->readKey() < 1) {
        errorBox(QStringLiteral("No key"));
        return -1;
    }
    if (!self) return -1;
    const int handle = nextHandle();
    m_links[handle] = link;
    return handle;
}

std::string TLibManager2::ExecinDllRun(int handle, int procedure, const std::string& input) {
    const std::shared_ptr<TRozavadAviraLink> l = link(handle);
    if (!l || !l->ensureRunning()) return std::string();
    if (!l->writeRequest(TRozavadAviraLink::kText, procedure, input)) return std::string();
    char output[kRunRoom + 1] = {};
    if (l->readAnswer(false, output, kRunRoom) == TRozavadAviraLink::kAgentDied)
        showInformationBox(QStringLiteral("Library Error"), QStringLiteral("Undefined error, library callback necessary..."));
    return std::string(output);
}

int TLibManager2::ExecinDllRun2(int handle, int procedure, const tBinBlock& input, tBinBlock& output) {
    output.Clear();
    const std::shared_ptr<TRozavadAviraLink> l = link(handle);
    if (!l || !l->ensureRunning()) return 0;
    // 20001 bytes answered, one more zero byte behind them.
    output.Resize(kAgentRoom + 1);
    if (!l->writeRequest(TRozavadAviraLink::kRun2, procedure, inputText(input))) return 0;
    return l->readAnswer(true, reinterpret_cast<char*>(output.bytes), kAgentRoom);
}

int TLibManager2::ExecinDllRun3(int handle, int procedure, const tBinBlock& input, tBinBlock& output) {
    output.Clear();
    const std::shared_ptr<TRozavadAviraLink> l = link(handle);
    if (!l || !l->ensureRunning()) return 0;
    std::vector<char> buffer(kAgentRoom);
    if (!l->writeRequest(TRozavadAviraLink::kRun3, procedure, inputText(input))) return 0;
    // The answer's text and its terminating NUL fit the buffer.
    const int result = l->readAnswer(true, buffer.data(), kAgentRoom - 1);
    output.Assign(buffer.data(), uint32_t(std::strlen(buffer.data())));
    return result;
}

void TLibManager2::ExecinDllClose(int handle) {
    auto it = m_links.find(handle);
    if (it == m_links.end()) return;
    const std::shared_ptr<TRozavadAviraLink> l = it->second;
    m_links.erase(it);
    l->writeRequest(TRozavadAviraLink::kClose, 0, {});
    // Going now, it writes the close request once more.
}
