// The office bridges. The state is process-wide and touched only on the GUI thread (inside the
// session hook's handling of the local commands), so it needs no lock.
#include "remote/services/officebridge.h"

#include "lib_base/logging.h"
#include "lib_base/qtext.h"
#include "lib_base/stringz.h"
#include "platform/dynlib.h"
#include "platform/files.h"
#include "platform/serverpath.h"
#include "remote/app/tapplication.h"
#include "remote/services/execinclient.h"
#include "remote/services/officebridge_abi.h"
#include "remote/session/connection_socket.h"
#include "remote/session/terminal_hook.h"

#include <QPointer>

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// A library and the exports found in it.
struct Bridge {
    const char* name;
    std::unique_ptr<platform::DynamicLibrary> library;
    std::map<std::string, void*> exports;
    bool loaded = false;

    void load(const std::vector<const char*>& names) {
        library = std::make_unique<platform::DynamicLibrary>();
        exports.clear();
        if (library->load(name))
            for (const char* n : names)
                if (void* address = library->symbol(n)) exports[n] = address;
        loaded = true;
    }
    void unload() {
        exports.clear();
        library.reset();
        loaded = false;
    }
    // The export as its function type; null when it was not found (or nothing is loaded).
    template <class F>
    F get(const char* exportName) const {
        if (!loaded) return nullptr;
        auto it = exports.find(exportName);
        return it == exports.end() ? nullptr : reinterpret_cast<F>(it->second);
    }
};

const std::vector<const char*> kWordExports = {
    "OLECreateLink",       "OLECloseLink",          "OLEInitialize",          "OLENewFile",
    "OLEOpenFile",         "OLESaveFile",           "OLESaveAsFile",          "OLECloseFile",
    "OLEPrintFile",        "OLEUpDateFields",       "OLESetDocumentVar",      "OLEExecuteMacro",
    "OLELoadAddIn",        "OLESetProperty",        "OLEGetProperty",         "OLECheckError",
    "OLEWordIsConnected",  "OLESetPrintPreview",    "OLEGetPrintPreview",     "OLESetCommandBarState",
    "OLEGetCommandBarsState", "OLEBringAppToFront", "OLECreateLinkWithoutHeaderFooter"};
const std::vector<const char*> kMessageExports = {"YtDllMessageQt"};
const std::vector<const char*> kComExports = {"YtInterfaceLoad", "YtInterfaceUnLoad", "YtCallbackProcAddr",
                                              "YtGetProperty",   "YtSetProperty",     "YtMethod",
                                              "YtAddEvent",      "YtDelEvent",        "YtComClientIsOk"};

struct Bridges {
    Bridge word{"zvword", {}, {}, false};
    Bridge excel{"zvexcel", {}, {}, false};
    Bridge project{"zvproject", {}, {}, false};
    Bridge com{"zvvisio.vsl", {}, {}, false};
    // The session whose program made the COM object: it hears the object's events.
    QPointer<TTerminalMessageHook> comSession;
    // COM libraries replaced by a later "ComCreateDispatch": they stay loaded (the object they made
    // may still call back) but are no longer used.
    std::vector<std::unique_ptr<platform::DynamicLibrary>> retired;
};

Bridges& bridges() {
    static Bridges b;
    return b;
}

// A bridge's answer in a buffer: trusted neither as to its length nor as to its end. At most
// `size` bytes, up to the first NUL, and no more than `claimed` when that is given.
QString bufferText(const char* buffer, int size, int claimed = -1) {
    int n = 0;
    while (n < size && buffer[n] != '\0') ++n;
    if (claimed >= 0 && claimed < n) n = claimed;
    return toQString(buffer, n);
}

QByteArray serverText(const std::string& text) { return fromQString(QString::fromStdString(text)).c_str(); }

// The COM object's events go to the server as an expression for the session that made the object.
// A single quote inside the texts would end the quoted text: it becomes a double quote.
extern "C" void visioEvent(int a, int b, int c, const char* first, const char* second) {
    TTerminalMessageHook* session = bridges().comSession.data();
    if (!session) return;
    auto quoted = [](const char* text) {
        QString s = text ? toQString(text) : QString();
        return s.replace(QLatin1Char('\''), QLatin1Char('"'));
    };
    session->execInServer(QStringLiteral("VisioEvents(%1, %2, %3,'%4', '%5')")
                              .arg(a)
                              .arg(b)
                              .arg(c)
                              .arg(quoted(first), quoted(second)));
}

// ---- spreadsheet and project ----

void messageBridge(Bridge& bridge, const TExecParameters& p, QStringList& results) {
    if (p.count() < 2) throw std::out_of_range("the bridge's command is missing");
    const int command = p.number(1);
    if (!bridge.loaded) bridge.load(kMessageExports);
    if (auto call = bridge.get<YtDllMessageQtFn>("YtDllMessageQt")) {
        char buffer[kBridgeBufferSize] = {};
        if (p.count() > 2) {
            const QByteArray data = p.data(2, kBridgeBufferSize);
            std::memcpy(buffer, data.constData(), size_t(data.size()));
        }
        const int result = call(command, buffer, kBridgeBufferSize);
        if (result > 0) results << bufferText(buffer, kBridgeBufferSize, result);
    }
    if (command == 0 || command == 2) bridge.unload();
}

// ---- the spreadsheet add-in ----

void xlInfo(TTerminalMessageHook& session, QStringList& results) {
    TApplication* app = application();
    QString host = app ? app->server() : QString();
    int port = app ? app->port() : 0;
    if (auto* socket = dynamic_cast<TConnectionSocket*>(session.connection())) {
        host = socket->server();
        port = socket->port();
    }
    results << host << (app ? app->environment() : QString()) << QString::number(port)
            << QString::fromStdString(platform::currentDir()) << QString(app && app->isSecure() ? "1" : "0");
}

// The add-in's files come from the program's own folder (never from whatever the current folder
// happens to be); a failure is logged and the answer stays empty.
void xlCopy() {
    const std::string target = "c:\\vododav";
    if (int error = platform::makeDir(target); error != 0 && platform::fileAttributes(target) == platform::attr::kInvalid)
        logPrintf("logmsg", 16, 4, -1, nullptr, nullptr, "\n[WARN ][OFFICE] cannot create %s (%d)\n", target.c_str(), error);
    const std::string folder = platform::applicationFolder();
    for (const char* file : {"vododav80.xla", "riror.dll", "riror64.dll"}) {
        const std::string source = platform::toServerPath(folder + file);
        if (!platform::copyFile(source, target + "\\" + file))
            logPrintf("logmsg", 16, 4, -1, nullptr, nullptr, "\n[WARN ][OFFICE] cannot copy %s%s to %s (%u)\n",
                      folder.c_str(), file, target.c_str(), platform::lastError());
    }
}

// ---- COM ----

void comCreate(TTerminalMessageHook& session, const TExecParameters& p, QStringList& results) {
    const QByteArray progId = p.text(1);
    Bridges& b = bridges();
    if (b.com.library) b.retired.push_back(std::move(b.com.library));
    b.com.unload();
    b.comSession = &session;
    int result = 0;
    if (progId == "Visio.Application") {
        b.com.load(kComExports);
        auto callback = b.com.get<YtCallbackProcAddrFn>("YtCallbackProcAddr");
        if (callback) callback(visioEvent);
        if (auto load = b.com.get<YtInterfaceLoadFn>("YtInterfaceLoad")) result = load();
        if (result == 0) {
            if (callback) callback(nullptr);
            b.com.unload();
        }
    }
    results << QString::number(result);
}

void comCommand(const QByteArray& sub, const TExecParameters& p, QStringList& results) {
    Bridge& com = bridges().com;
    if (sub == "ComReleaseDispatch") {
        if (!com.loaded) return;
        if (auto callback = com.get<YtCallbackProcAddrFn>("YtCallbackProcAddr")) callback(nullptr);
        if (auto unload = com.get<YtInterfaceUnLoadFn>("YtInterfaceUnLoad")) unload();
        com.unload();
    } else if (sub == "ComGetProperty" || sub == "ComMethod") {
        const int a = p.number(1), b = p.number(2), c = p.number(3);
        const bool method = sub == "ComMethod";
        auto call = method ? com.get<YtMethodFn>("YtMethod") : com.get<YtGetPropertyFn>("YtGetProperty");
        if (!call) return;
        char buffer[kBridgeBufferSize] = {};
        if (method && p.count() > 4) {
            const QByteArray argument = p.text(4);
            std::memcpy(buffer, argument.constData(), size_t(std::min<qsizetype>(argument.size(), kBridgeBufferSize - 1)));
        }
        if (call(a, b, c, buffer, kBridgeBufferSize) > 0) results << bufferText(buffer, kBridgeBufferSize);
    } else if (sub == "ComSetProperty") {
        const int a = p.number(1), b = p.number(2), c = p.number(3);
        auto call = com.get<YtSetPropertyFn>("YtSetProperty");
        if (!call || p.count() < 5) return;
        const QByteArray data = p.text(4);
        call(a, b, c, data.constData(), int(data.size()));
    } else if (sub == "ComAddEvent" || sub == "ComDelEvent") {
        auto call = com.get<YtAddEventFn>(sub == "ComAddEvent" ? "YtAddEvent" : "YtDelEvent");
        if (call && p.count() >= 2) call(p.number(1));
    } else if (sub == "ComClientIsOk") {
        // a library object of its own, gone again afterwards
        platform::DynamicLibrary library;
        int result = 0;
        if (library.load(com.name))
            if (auto call = reinterpret_cast<YtComClientIsOkFn>(library.symbol("YtComClientIsOk")))
                result = call("visio.application");
        results << QString::number(result);
    }
}

// ---- the word processor ----

void wordLink(const TExecParameters& p, QStringList& results) {
    Bridge& word = bridges().word;
    if (p.count() == 0) {
        results << QStringLiteral("-1");
        return;
    }
    if (!word.loaded) word.load(kWordExports);
    int link = -1;
    if (auto create = word.get<OLECreateLinkFn>("OLECreateLink")) {
        const int headerFlag = p.count() > 1 ? p.number(1) : 1;
        const QByteArray document = p.text(0);
        if (headerFlag != 0)
            link = create(document.constData());
        else if (auto bare = word.get<OLECreateLinkWithoutHeaderFooterFn>("OLECreateLinkWithoutHeaderFooter"))
            link = bare(document.constData());
    }
    if (link >= 0) {
        results << QString::number(link);
        return;
    }
    results << QStringLiteral("-1");
    word.unload();
}

QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

void keyedCommand(const TExecParameters& p, QStringList& results) {
    const Bridge& word = bridges().word;
    const QByteArray key = p.text(0);
    const int n = p.count();
    if (key == "#WORDISOK#") {
        if (auto call = word.get<OLEWordIsConnectedFn>("OLEWordIsConnected")) results << flag(call() >= 1);
    } else if (key == "#LOADADDIN#") {
        auto call = word.get<OLETwoTextsFn>("OLELoadAddIn");
        if (!call || n < 3) return;
        const QByteArray addIn = p.text(2);
        const QByteArray folder = addIn.isEmpty() ? QByteArray() : serverText(platform::currentDir());
        call(p.number(1), addIn.constData(), folder.constData());
    } else if (key == "#SETPRINTPREVIEW#") {
        auto call = word.get<OLESetPrintPreviewFn>("OLESetPrintPreview");
        if (call && n >= 3) call(p.number(1), p.number(2));
    } else if (key == "#SETBARSTATE#") {
        auto call = word.get<OLESetCommandBarStateFn>("OLESetCommandBarState");
        if (call && n >= 4) call(p.number(1), p.text(2).constData(), p.number(3));
    } else if (key == "#GETBARSTATE#") {
        auto call = word.get<OLEGetCommandBarsStateFn>("OLEGetCommandBarsState");
        if (!call || n < 2) return;
        char buffer[kBarStateBufferSize] = {};
        if (call(p.number(1), buffer, kBarStateBufferSize) >= 1)
            results << bufferText(buffer, kBarStateBufferSize).split(QLatin1Char(';'));
    } else if (key == "#GETPRINTPREVIEW#") {
        auto call = word.get<OLEGetPrintPreviewFn>("OLEGetPrintPreview");
        if (call && n >= 2) results << flag(call(p.number(1)) >= 1);
    } else {
        auto call = word.get<OLEExecuteMacroFn>("OLEExecuteMacro");
        if (call && n == 2) call(p.number(0), p.text(1).constData());
    }
}

} // namespace

void officeCommand(TTerminalMessageHook& session, const TExecParameters& p, QStringList& results) {
    const QByteArray sub = p.count() > 0 ? p.text(0) : QByteArray();
    if (p.count() > 0 && sub == "MsExcel") {
        messageBridge(bridges().excel, p, results);
    } else if (p.count() > 0 && sub == "MsProject") {
        messageBridge(bridges().project, p, results);
    } else if (p.count() > 0 && sub == "XlInfo") {
        xlInfo(session, results);
    } else if (p.count() > 0 && sub == "XlCopy") {
        xlCopy();
    } else if (p.count() > 0 && sub == "ComCreateDispatch") {
        comCreate(session, p, results);
    } else if (p.count() > 0 && (sub == "ComReleaseDispatch" || sub == "ComGetProperty" || sub == "ComSetProperty" ||
                sub == "ComMethod" || sub == "ComAddEvent" || sub == "ComDelEvent" || sub == "ComClientIsOk")) {
        comCommand(sub, p, results);
    } else {
        wordLink(p, results);
    }
}

void wordCommand(int code, const TExecParameters& p, QStringList& results) {
    Bridge& word = bridges().word;
    const int n = p.count();
    switch (code) {
    case 401:
        if (n >= 1)
            if (auto call = word.get<OLECloseLinkFn>("OLECloseLink")) call(p.number(0), n > 1 ? p.number(1) : 1);
        word.unload();
        break;
    case 402:
        if (auto call = word.get<OLENewFileFn>("OLENewFile"); call && n == 2) call(p.number(0), p.text(1).constData());
        break;
    case 403:
        if (auto call = word.get<OLEOpenFileFn>("OLEOpenFile"); call && n == 5)
            call(p.number(0), p.text(1).constData(), p.text(2).constData(), p.text(3).constData(), p.text(4).constData());
        break;
    case 405:
        if (auto call = word.get<OLESaveAsFileFn>("OLESaveAsFile"); call && n == 6)
            call(p.number(0), p.text(1).constData(), p.text(2).constData(), p.text(3).constData(),
                 p.text(4).constData(), p.text(5).constData());
        break;
    case 407:
        if (auto call = word.get<OLEPrintFileFn>("OLEPrintFile"); call && n == 5)
            call(p.number(0), p.text(1).constData(), p.number(2), p.number(3), p.number(4));
        break;
    case 409:
    case 412:
        if (auto call = word.get<OLETwoTextsFn>(code == 409 ? "OLESetDocumentVar" : "OLESetProperty"); call && n == 3)
            call(p.number(0), p.text(1).constData(), p.text(2).constData());
        break;
    case 404:
    case 406:
    case 408:
    case 410:
    case 416: {
        const int link = p.number(0);
        const char* name = code == 404 ? "OLESaveFile" : code == 406 ? "OLECloseFile" : code == 408 ? "OLEUpDateFields"
                         : code == 410 ? "OLEInitialize" : "OLEBringAppToFront";
        if (auto call = word.get<OLELinkFn>(name)) call(link);
        break;
    }
    case 411: {
        const int link = p.number(0);
        const QByteArray name = p.text(1);
        auto call = word.get<OLEGetPropertyFn>("OLEGetProperty");
        if (!call) break;
        char buffer[kBridgeBufferSize] = {};
        std::memcpy(buffer, name.constData(), size_t(std::min<qsizetype>(name.size(), kBridgeBufferSize - 1)));
        const int result = call(link, buffer);
        results << (result <= 0 ? QStringLiteral("0") : bufferText(buffer, kBridgeBufferSize));
        break;
    }
    case 413: {
        const int link = p.number(0);
        if (auto call = word.get<OLECheckErrorFn>("OLECheckError")) results << flag(call(link) < 1);
        break;
    }
    case 414:
        results << QStringLiteral(" ");
        break;
    case 415:
        keyedCommand(p, results);
        break;
    default:
        break;
    }
}
