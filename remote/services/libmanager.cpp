#include "remote/services/libmanager.h"

#include "lib_base/appseam.h"
#include "lib_base/assertion.h"
#include "lib_base/qtext.h"
#include "lib_comm/binblock.h"
#include "platform/dynlib.h"
#include "platform/serverpath.h"
#include "remote/messages/all_messages.h"
#include "remote/services/agentrunner.h"
#include "remote/services/libentry.h"
#include "remote/session/terminal_hook.h"

#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The remote exception of a failed operation: the session hook's error handling shows it.
[[noreturn]] void fail(const QString& text, int line) {
    throw TRemoteException(text.toUtf8().constData(), "libmanager", line);
}

bool endsWithNoCase(const std::string& text, const char* tail) {
    const size_t n = std::strlen(tail);
    return text.size() >= n && QByteArray::fromStdString(text.substr(text.size() - n)).toLower() == tail;
}

// A name the server gives with a folder: "C:\libs\x.dll", "..\x", "/opt/x".
bool hasServerPath(const QString& name) {
    return name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/')) ||
           (name.size() >= 2 && name.at(1) == QLatin1Char(':'));
}

}  // namespace

// ---- TLibManagerAbs ----

// The two calls that answer a block and a result code; the answer is set only once the call is
// done.
template <class Message>
void TLibManagerAbs::runBlock(Message& m, BlockCall call, const char* operation) {
    const int procedure = m.command;
    try {
        tBinBlock output;
        const int result = (this->*call)(m.libraryNumber, procedure, m.parameter, output);
        m.result = std::move(output);
        m.returnValue = result;
    } catch (...) {
        fail(QStringLiteral("Unknow error in %1() procedure %2").arg(QLatin1String(operation)).arg(procedure), __LINE__);
    }
}

const char* TLibManagerAbs::inputText(const tBinBlock& input) {
    return input.bytes ? reinterpret_cast<const char*>(input.bytes) : "";
}

TLibManagerAbs::TLibManagerAbs(TTerminalMessageHook& session, Kind kind, bool log)
    : TMessageHook(1, static_cast<TMessageHook*>(&session)), m_kind(kind), m_log(log) {}

void TLibManagerAbs::ExecMessage(TReceiveMessage* message) {
    switch (message->code) {
    case MESSAGE_ZR_EXECINDLLOPEN::Code: {
        auto& m = static_cast<MESSAGE_ZR_EXECINDLLOPEN&>(*message);
        const QString name = toQString(m.library);
        m.libraryNumber = -1;
        try {
            m.libraryNumber = ExecInDllOpen(name);
        } catch (...) {
            fail(QStringLiteral("Unknow error in ExecInDllOpen(%1)").arg(name), __LINE__);
        }
        return;
    }
    case MESSAGE_ZR_EXECINDLLRUN::Code: {
        auto& m = static_cast<MESSAGE_ZR_EXECINDLLRUN&>(*message);
        const int procedure = m.command;
        try {
            const std::string input(m.parameter.c_str(), size_t(m.parameter.Length()));
            const std::string output = ExecinDllRun(m.libraryNumber, procedure, input);
            m.result = output.c_str();  // no NUL inside: the text before the first one
        } catch (...) {
            fail(QStringLiteral("Unknow error in ExecinDllRun() procedure %1").arg(procedure), __LINE__);
        }
        return;
    }
    case MESSAGE_ZR_EXECINDLLRUN2::Code:
        runBlock(static_cast<MESSAGE_ZR_EXECINDLLRUN2&>(*message), &TLibManagerAbs::ExecinDllRun2, "ExecinDllRun2");
        return;
    case MESSAGE_ZR_EXECINDLLRUN3::Code:
        runBlock(static_cast<MESSAGE_ZR_EXECINDLLRUN3&>(*message), &TLibManagerAbs::ExecinDllRun3, "ExecinDllRun3");
        return;
    case MESSAGE_ZR_EXECINDLLCLOSE::Code: {
        auto& m = static_cast<MESSAGE_ZR_EXECINDLLCLOSE&>(*message);
        try {
            ExecinDllClose(m.libraryNumber);
        } catch (...) {
            fail(QStringLiteral("Unknow error in ExecinDllClose()"), __LINE__);
        }
        return;
    }
    default: return;
    }
}

// ---- TRmtLibrary ----

std::vector<std::string> libraryFilesFor(const QString& name) {
    if (!hasServerPath(name)) return {name.toStdString()};
    const platform::LocalPath mapped = platform::mapServerPath(name.toStdString());
    if (mapped.path.empty() || mapped.device) return {};
    const size_t slash = mapped.path.rfind('/');
    const std::string folder = mapped.path.substr(0, slash + 1);
    const std::string file = mapped.path.substr(slash + 1);
    if (file.empty()) return {};
    if (endsWithNoCase(file, ".so") || file.find(".so.") != std::string::npos) return {mapped.path};
    const std::string base = endsWithNoCase(file, ".dll") ? file.substr(0, file.size() - 4) : file;
    if (base.empty()) return {};
    // The file names as the mapping resolves them (the server may have changed their case).
    return {platform::resolveCase(folder + "lib" + base + ".so"), platform::resolveCase(folder + base + ".so")};
}

bool TRmtLibrary::load() {
    std::string why;
    std::string tried;  // the files looked for, for a library that was not found
    for (const std::string& file : libraryFilesFor(m_name)) {
        if (m_library.load(file)) break;
        if (why.empty()) why = m_library.error();
        for (const std::string& candidate : platform::libraryCandidates(file))
            tried += (tried.empty() ? "" : ", ") + candidate;
    }
    if (m_library.isLoaded()) {
        m_entry = m_library.symbol(LF_EXECINCLIENT_NAME);
        if (!m_entry) m_entry = m_library.symbol(LF_EXECINCLIENT_OLD_NAME);
        if (!m_entry) why = m_library.path() + " exports no " LF_EXECINCLIENT_NAME;
    } else {
        if (why.empty()) why = "no such library";
        if (!tried.empty()) why += "; looked for " + tried;
    }
    // A server can make the client load any library: every attempt leaves its trace, naming the
    // file, in the client log when it is on and on the standard error (the desktop's log) always.
    QString line = QStringLiteral("[INFO ] [LIBRARY] ExecInDllOpen(%1): ").arg(m_name);
    if (m_entry)
        line += QStringLiteral("loaded %1\n").arg(QString::fromStdString(m_library.path()));
    else
        line += QStringLiteral("not loaded (%1)\n").arg(QString::fromStdString(why));
    const QByteArray text = line.toUtf8();
    writeLocalLog(text.constData(), true);
    std::fprintf(stderr, "lumenfront: %s", text.constData());
    if (!m_entry) m_library.unload();
    return m_entry != nullptr;
}

// ---- TLibManager ----

TLibManager::TLibManager(TTerminalMessageHook& session) : TLibManagerAbs(session, InProcess, false) {}

TLibManager::~TLibManager() = default;  // unloads every library still open

TRmtLibrary* TLibManager::library(int handle) const {
    auto it = m_libraries.find(handle);
    return it == m_libraries.end() ? nullptr : it->second.get();
}

int TLibManager::ExecInDllOpen(const QString& name) {
    // A failed open uses up its number too.
    const int handle = nextHandle();
    auto library = std::make_unique<TRmtLibrary>(name);
    if (!library->load()) return -1;
    m_libraries[handle] = std::move(library);
    return handle;
}

std::string TLibManager::ExecinDllRun(int handle, int procedure, const std::string& input) {
    TRmtLibrary* library = this->library(handle);
    if (!library) return std::string();
    char output[kRunRoom + 1] = {};
    const auto entry = reinterpret_cast<ExecInClientTextEntry>(library->entry());
    entry(procedure, input.c_str(), output, kRunRoom);
    return std::string(output, ::strnlen(output, sizeof output));
}

int TLibManager::ExecinDllRun2(int handle, int procedure, const tBinBlock& input, tBinBlock& output) {
    output.Clear();
    TRmtLibrary* library = this->library(handle);
    if (!library) return 0;
    // 512001 bytes answered, one more zero byte behind them.
    output.Resize(kRun2Room + 1);
    const auto entry = reinterpret_cast<ExecInClientTextEntry>(library->entry());
    return entry(procedure, inputText(input), reinterpret_cast<char*>(output.bytes), kRun2Room);
}

int TLibManager::ExecinDllRun3(int handle, int procedure, const tBinBlock& input, tBinBlock& output) {
    output.Clear();
    TRmtLibrary* library = this->library(handle);
    if (!library) return 0;
    std::vector<char> buffer(kRun3Room);
    int size = kRun3Room;
    const auto entry = reinterpret_cast<ExecInClientSizedEntry>(library->entry());
    const int result = entry(procedure, inputText(input), int(input.size), buffer.data(), &size);
    // The size comes from the library: what it says it wrote, within the buffer it was given.
    output.Assign(buffer.data(), uint32_t(std::clamp(size, 0, kRun3Room)));
    return result;
}

void TLibManager::ExecinDllClose(int handle) { m_libraries.erase(handle); }

// ---- registration ----

void registerLibraryManagers() {
    TTerminalMessageHook::setSubHookMaker(TTerminalMessageHook::LibraryManager,
                                          [](TTerminalMessageHook& session) -> TMessageHook* {
                                              return new TLibManager(session);
                                          });
    TTerminalMessageHook::setAgentLibraryManagerMaker([](TTerminalMessageHook& session) -> TMessageHook* {
        return new TLibManager2(session, session.libraryAgentOption());
    });
}
