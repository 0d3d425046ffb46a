#include "remote/app/startup.h"

#include "lib_base/appseam.h"
#include "lib_base/assertion.h"
#include "lib_base/qtext.h"
#include "lib_comm/sockets.h"
#include "platform/desktop.h"
#include "platform/net.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "remote/app/commandline.h"
#include "remote/app/imagerepository.h"
#include "remote/app/selfupdate.h"
#include "remote/app/singleinstance.h"
#include "remote/app/startforms.h"
#include "remote/app/tapplication.h"
#include "remote/app/userboxes.h"
#include "remote/utils/accessible.h"

#include <QApplication>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

TMainSessionStarter& starter() {
    static TMainSessionStarter s;
    return s;
}

// Until the session layer is in: check that the server accepts a connection.
void connectCheck(TApplication& app) {
    bool connected = false;
    if (!app.server().isEmpty() && app.port() != 0) {
        QTcpSocket socket;
        socket.connectToHost(app.server(), app.port());
        connected = socket.waitForConnected(10000);
        socket.abort();
    }
    if (connected) {
        std::fprintf(stderr, "lumenfront: %s:%u accepts connections; sessions are not part of this build yet\n",
                     app.server().toUtf8().constData(), static_cast<unsigned>(app.port()));
        QTimer::singleShot(0, &app, [] { postToApplication(new TApplicationQuitEvent(0)); });
        return;
    }
    const std::string text = connectionErrorText(app.server(), app.port());
    app.writeErrorLog(text);
    QTimer::singleShot(0, &app, [text] {
        showCriticalDialog(nullptr, QString::fromUtf8(text.c_str()));
        postToApplication(new TApplicationQuitEvent(-1));
    });
}

} // namespace

void setMainSessionStarter(TMainSessionStarter s) { starter() = std::move(s); }

std::string connectionErrorText(const QString& server, unsigned port) {
    std::string text = brandedText(
        "ERR0002: Não foi possível estabelecer conexão com Velmoran Server. Verifique suas configurações (rede ou "
        "Velmoran Derazu) ou contate o administrador do sistema.\n");
    text += "Server = " + server.toUtf8().toStdString() + "\nPort = " + std::to_string(port);
    return text;
}

std::string connectionFailureCause(int socketError, const QString& tlsFailure) {
    namespace wsa = platform::net::wsa;
    QString why;
    if (!tlsFailure.isEmpty()) {
        why = trText("falha de TLS: %1").arg(tlsFailure);
    } else {
        switch (socketError) {
        case 0: return std::string();
        case wsa::ConnRefused: why = trText("conexão recusada"); break;
        case wsa::HostNotFound:
        case wsa::TryAgain:
        case wsa::NoRecovery:
        case wsa::NoData: why = trText("nome do servidor não encontrado"); break;
        case wsa::NetUnreach:
        case wsa::NetDown:
        case wsa::HostUnreach:
        case wsa::HostDown: why = trText("rede inalcançável"); break;
        case wsa::TimedOut: why = trText("tempo de conexão esgotado"); break;
        default:
            why = trText("erro de rede %1 (%2)")
                      .arg(socketError)
                      .arg(QString::fromUtf8(tSocket::ErrorText(socketError)));
            break;
        }
    }
    return (trText("Causa: %1").arg(why)).toUtf8().toStdString();
}

std::string remoteExceptionText(const TRemoteException& e) {
    std::string text = e.text();
    if (e.file() && *e.file()) text += "\n" + std::string(e.file()) + " - line " + std::to_string(e.line());
    return text;
}

std::string assertExceptionText(const tAssertException& e) {
    const QString text =
        trText("ERR0030: Erro interno no Velmoran Derazu. Contate o administrador do sistema.\n %1 Linha %2 "
               "Arquivo %3")
            .arg(QString::fromUtf8(e.text() ? e.text() : ""))
            .arg(e.line())
            .arg(QString::fromUtf8(e.file() ? e.file() : ""));
    return applyBrandNames(text.toUtf8().toStdString());
}

std::string unknownExceptionText() {
    return brandedText("ERR0000: Falha indeterminada na execução do Velmoran Derazu.\nComunique os passos para "
                       "reprodução do erro para o administrador do sistema.");
}

void reportStartupError(TApplication& app, const std::string& text) {
    if (app.debugNumber() != 0) return;
    app.writeErrorLog(text);
    showCriticalDialog(nullptr, QString::fromUtf8(text.c_str()), 1, 0);
}

std::string missingDisplay() {
    const char* platformName = std::getenv("QT_QPA_PLATFORM");
    const std::string name = platformName ? platformName : "";
    auto set = [](const char* var) {
        const char* v = std::getenv(var);
        return v && *v;
    };
    if (name.rfind("xcb", 0) == 0)
        return set("DISPLAY") ? platform::x11DisplayProblem(std::getenv("DISPLAY"))
                              : "QT_QPA_PLATFORM asks for X11 (xcb) but DISPLAY is not set";
    if (name.rfind("wayland", 0) == 0)
        return set("WAYLAND_DISPLAY") ? std::string()
                                      : "QT_QPA_PLATFORM asks for Wayland but WAYLAND_DISPLAY is not set";
    if (!name.empty()) return {};   // offscreen, vnc, eglfs, ...: the platform needs no desktop
    if (set("WAYLAND_DISPLAY")) return {};
    // The toolkit would abort on a DISPLAY whose X server is gone.
    if (set("DISPLAY")) return platform::x11DisplayProblem(std::getenv("DISPLAY"));
    return "neither DISPLAY nor WAYLAND_DISPLAY is set (start it in a desktop session, or with "
           "QT_QPA_PLATFORM=offscreen for a run without windows)";
}

namespace {

// True when an argument asks only for a text (help or build information).
bool asksForText(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QString key = commandKeyAlias(splitCommandArgument(QString::fromLocal8Bit(argv[i])).key);
        if (key == QLatin1String("?") || key == QLatin1String("T")) return true;
    }
    return false;
}

// The letter of the command line's -L (0 without one).
char languageLetter(int argc, char** argv) {
    char letter = 0;
    for (int i = 1; i < argc; ++i) {
        const TCommandArgument arg = splitCommandArgument(QString::fromLocal8Bit(argv[i]));
        if (commandKeyAlias(arg.key) == QLatin1String("L") && !arg.value.isEmpty() && arg.value.at(0).unicode() <= 0xFF)
            letter = static_cast<char>(arg.value.at(0).unicode());
    }
    return letter;
}

// Why the private folder cannot be used, in the interface language (the folder layer says it in
// English for the log and the terminal).
QString reasonText(const std::string& problem) {
    const auto detail = [&](const char* prefix) { return QString::fromStdString(problem.substr(std::strlen(prefix))); };
    unsigned owner = 0, self = 0;
    if (problem == "it is not a folder") return trText("não é uma pasta");
    if (std::sscanf(problem.c_str(), "it belongs to another user (uid %u, not %u)", &owner, &self) == 2)
        return trText("pertence a outro usuário (uid %1, não %2)").arg(owner).arg(self);
    if (problem.rfind("it cannot be created ", 0) == 0) return trText("não pode ser criada %1").arg(detail("it cannot be created "));
    if (problem.rfind("it cannot be read ", 0) == 0) return trText("não pode ser lida %1").arg(detail("it cannot be read "));
    return QString::fromStdString(problem);
}

// The private folder is where the logs, the error log and the per-user settings go; when it is not
// ours nothing is written anywhere else: the start is refused.
bool privateFolderUsable(int& argc, char** argv, bool withDisplay) {
    const std::string problem = platform::privateFolderProblem("lumenfront");
    if (problem.empty()) return true;
    const std::string text =
        "the private folder " + platform::privateFolderPath("lumenfront") + " cannot be used: " + problem;
    std::fprintf(stderr, "lumenfront: %s\n", text.c_str());
    if (withDisplay) {
        // No application object yet (it would use the folder): the program's own box, in the
        // language the command line (-L) or else the locale gives, as every other text.
        QApplication bare(argc, argv);
        TImageRepository translation;
        translation.setLanguage(languageLetter(argc, argv));
        showCriticalBox(QStringLiteral("Lumenfront"),
                        trText("A pasta privada %1 não pode ser usada: %2")
                            .arg(QString::fromStdString(platform::privateFolderPath("lumenfront")), reasonText(problem)));
    }
    return false;
}

} // namespace

int lumenfrontMain(int& argc, char** argv, const QString& socketPath) {
    int exitCode = -1;
    // Before the toolkit starts: without a display it would abort the process. The help and build
    // texts still work from a terminal (the toolkit then runs without windows).
    bool textOnly = false;
    if (const std::string missing = missingDisplay(); !missing.empty()) {
        if (!asksForText(argc, argv)) {
            std::fprintf(stderr, "lumenfront: no display: %s\n", missing.c_str());
            return exitCode;
        }
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        textOnly = true;
    }
    if (!privateFolderUsable(argc, argv, !textOnly)) return exitCode;
    auto app = std::make_unique<TApplication>(argc, argv, socketPath);
    app->setTextOnly(textOnly);
    if (!textOnly && !multipleInstancesAllowed(app->arguments()) &&
        app->singleInstance().sendMessage(QStringLiteral("Do I exist?"), 5000)) {
        std::fprintf(stderr, "lumenfront: a running client was found and brought to the front\n");
        return 0;
    }
    try {
        app->startInstanceReceiver();
        app->detectBrand();
        checkFreeMemory();
        const bool formNeeded = app->parseCommandLine();
        app->setRemoteSession(platform::isRemoteSession());
        if (app->quitRequested()) return exitCode;
        if (app->accessibilityActive()) {
            installAccessibleFactory();
            qDebug("Módulo de acessibilidade ativo.");
        }
        if (!app->readSettings()) return exitCode;
        cleanUpAfterUpdate();
        app->showSplash(false);
        if (formNeeded && !showStartParametersForm()) return exitCode;
        app->startLocalServer();
        if (starter()) starter()(*app);
        else connectCheck(*app);
        exitCode = app->exec();
    } catch (const TRemoteException& e) {
        reportStartupError(*app, remoteExceptionText(e));
    } catch (const tAssertException& e) {
        reportStartupError(*app, assertExceptionText(e));
    } catch (...) {
        reportStartupError(*app, unknownExceptionText());
    }
    return exitCode;
}
