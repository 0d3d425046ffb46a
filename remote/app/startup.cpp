#include "remote/app/startup.h"

#include "lib_base/appseam.h"
#include "lib_base/assertion.h"
#include "platform/system.h"
#include "remote/app/commandline.h"
#include "remote/app/selfupdate.h"
#include "remote/app/singleinstance.h"
#include "remote/app/startforms.h"
#include "remote/app/tapplication.h"
#include "remote/app/userboxes.h"
#include "remote/utils/accessible.h"

#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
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
        QTimer::singleShot(0, &app, [] { postToApplication(new TApplicationQuitEvent); });
        return;
    }
    const std::string text = connectionErrorText(app.server(), app.port());
    app.writeErrorLog(text);
    QTimer::singleShot(0, &app, [text] {
        showCriticalDialog(nullptr, QString::fromUtf8(text.c_str()));
        postToApplication(new TApplicationQuitEvent);
    });
}

} // namespace

void setMainSessionStarter(TMainSessionStarter s) { starter() = std::move(s); }

std::string connectionErrorText(const QString& server, unsigned port) {
    std::string text = applyBrandNames(
        "ERR0002: Não foi possível estabelecer conexão com Velmoran Server. Verifique suas configurações (rede ou "
        "Velmoran Derazu) ou contate o administrador do sistema.\n");
    text += "Server = " + server.toUtf8().toStdString() + "\nPort = " + std::to_string(port);
    return text;
}

std::string remoteExceptionText(const TRemoteException& e) {
    std::string text = e.text();
    if (e.file() && *e.file()) text += "\n" + std::string(e.file()) + " - line " + std::to_string(e.line());
    return text;
}

std::string assertExceptionText(const tAssertException& e) {
    const QString text =
        QStringLiteral("ERR0030: Erro interno no Velmoran Derazu. Contate o administrador do sistema.\n %1 Linha %2 "
                       "Arquivo %3")
            .arg(QString::fromUtf8(e.text() ? e.text() : ""))
            .arg(e.line())
            .arg(QString::fromUtf8(e.file() ? e.file() : ""));
    return applyBrandNames(text.toUtf8().toStdString());
}

std::string unknownExceptionText() {
    return applyBrandNames("ERR0000: Falha indeterminada na execução do Velmoran Derazu.\nComunique os passos para "
                           "reprodução do erro para o administrador do sistema.");
}

void reportStartupError(TApplication& app, const std::string& text) {
    if (app.debugNumber() != 0) return;
    app.writeErrorLog(text);
    showCriticalDialog(nullptr, QString::fromUtf8(text.c_str()), 1, 0);
}

int lumenfrontMain(int& argc, char** argv, const QString& socketPath) {
    int exitCode = -1;
    auto app = std::make_unique<TApplication>(argc, argv, socketPath);
    if (!multipleInstancesAllowed(app->arguments()) &&
        app->singleInstance().sendMessage(QStringLiteral("Do I exist?"), 5000))
        return 0;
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
