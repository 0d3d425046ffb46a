// TApplication's services for the rest of the program: the maker's extension library, the colour
// set, style sheets, the self-update offer, the server's HTTP requests, the splash and the tray.
#include "remote/app/tapplication.h"

#include "remote/app/builtinfonts.h"
#include "remote/app/colorscheme4gl.h"

#include "lib_base/logging.h"
#include "lib_comm/downloadclient.h"
#include "platform/dynlib.h"
#include "remote/app/selfupdate.h"
#include "remote/app/splash.h"
#include "remote/app/userboxes.h"

#include <QCoreApplication>
#include <QNetworkProxy>
#include <QSystemTrayIcon>
#include <QUrl>

namespace {

const char* const kWin32ExtLibrary = "vurur32ore";

QString branded(const QString& text) { return QString::fromUtf8(applyBrandNames(text.toUtf8().toStdString()).c_str()); }

// The desktop's proxy for a URL, as the usual variables give it: http_proxy / https_proxy (either
// case; "host:port" with or without "http://"), unless no_proxy names the host or a domain it ends
// with ("*" for every host). No variable: a direct connection.
QNetworkProxy environmentProxy(const QString& url) {
    const QUrl target(url);
    const QString host = target.host().toLower();
    auto variable = [](const char* name) {
        QByteArray v = qgetenv(name);
        if (v.isEmpty()) v = qgetenv(QByteArray(name).toUpper().constData());
        return QString::fromLocal8Bit(v).trimmed();
    };
    const QString noProxy = variable("no_proxy");
    for (QString entry : noProxy.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        entry = entry.trimmed().toLower();
        if (entry.startsWith(QLatin1Char('.'))) entry.remove(0, 1);
        if (entry == QLatin1String("*") || host == entry || host.endsWith(QLatin1Char('.') + entry))
            return QNetworkProxy(QNetworkProxy::NoProxy);
    }
    QString proxy = variable(target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? "https_proxy"
                                                                                                          : "http_proxy");
    if (proxy.isEmpty()) return QNetworkProxy(QNetworkProxy::NoProxy);
    if (!proxy.contains(QLatin1String("://"))) proxy.prepend(QLatin1String("http://"));
    const QUrl p(proxy);
    if (p.host().isEmpty()) return QNetworkProxy(QNetworkProxy::NoProxy);
    return QNetworkProxy(QNetworkProxy::HttpProxy, p.host(), quint16(p.port(8080)), p.userName(), p.password());
}

int webRequest(bool post, const QString& url, const QString& data, int timeoutSeconds, const QStringList& headers,
               QString& replyHeaders, QString& replyBody, QString& reason) {
    httpclient client;
    client.setProxy(environmentProxy(url));
    client.setUrl(url);
    client.setTimeout(timeoutSeconds);
    for (const QString& header : headers) client.addHeader(header);
    // The request runs on the network access manager's thread, which Qt hands it to (and later its
    // end) through posted calls: marked as a post is, here and at the end, for the thread checker.
    releaseBeforePost();
    if (post) client.post(data);
    else client.get();
    if (client.state() != httpclient::Failed) {
        client.waitForFinished();
        replyHeaders = client.getReply(2);
        replyBody = client.getReply(1);
    }
    const int status = client.getStatus(reason);
    releaseBeforePost();
    return status;
}

} // namespace

bool TApplication::registerWin32Ext() {
    if (m_win32ExtRegistered) return true;
    platform::DynamicLibrary library;
    if (!library.load(kWin32ExtLibrary)) return false;
    using Entry = int (*)();
    auto registerServer = reinterpret_cast<Entry>(library.symbol("DllRegisterServer"));
    if (!registerServer || registerServer() != 0) return false;
    m_win32ExtRegistered = true;
    return true;
}

void TApplication::unregisterWin32Ext() {
    if (!m_win32ExtRegistered) return;
    platform::DynamicLibrary library;
    if (!library.load(kWin32ExtLibrary)) return;
    using Entry = int (*)();
    if (auto unregisterServer = reinterpret_cast<Entry>(library.symbol("DllUnregisterServer"))) unregisterServer();
    m_win32ExtRegistered = false;
}

t4JSColorScheme& TApplication::colorSet() {
    if (!m_colorSet) m_colorSet = std::make_unique<t4JSColorScheme>();
    return *m_colorSet;
}

void TApplication::setAppStyleSheet(const QString& text) {
    if (text.isEmpty()) m_flagsB &= static_cast<unsigned char>(~FlagStyleSheet);
    else m_flagsB |= FlagStyleSheet;
    QString sheet;
    if (text.startsWith(QLatin1Char('#'))) {
        QString key = text;
        key.remove(QLatin1Char('#'));
        if (m_styleSheets) sheet = m_styleSheets->cssDictionaryValue(key);
    } else {
        sheet = text;
        if (m_styleSheets) m_styleSheets->resolveCssImages(sheet);
    }
    useBuiltinFontsNamedIn(sheet);
    setStyleSheet(sheet);
}

void TApplication::offerSelfUpdate() {
    const QString question = branded(QStringLiteral("Velmoran Derazu e Velmoran Server estão incompatíveis em versão.\n"
                                                    "Deseja atualizar a versão do Velmoran Derazu ?"));
    if (showCriticalDialog(nullptr, question, 3, 4) != 3) return;
    // Without an update machinery in the build the update fails like any other.
    TSelfUpdateResult result;
    if (m_selfUpdate) result = m_selfUpdate();
    // The box sends the user to the folder the update could not write, the one the client log
    // names: the program's, not the working folder the program was started from.
    if (result.programFolder.isEmpty()) result.programFolder = QCoreApplication::applicationDirPath();
    showCriticalDialog(nullptr, branded(selfUpdateStatusText(result.status, result.failedFile, result.programFolder)), 1);
}

int TApplication::webPost(const QString& url, const QString& data, int timeoutSeconds,
                          const QStringList& requestHeaders, QString& replyHeaders, QString& replyBody,
                          QString& reason) {
    return webRequest(true, url, data, timeoutSeconds, requestHeaders, replyHeaders, replyBody, reason);
}

int TApplication::webGet(const QString& url, int timeoutSeconds, const QStringList& requestHeaders,
                         QString& replyHeaders, QString& replyBody, QString& reason) {
    return webRequest(false, url, QString(), timeoutSeconds, requestHeaders, replyHeaders, replyBody, reason);
}

void TApplication::showSplash(bool blank) {
    if (!m_splash) return;
    TSplash splash(blank);
    splash.exec();
}

QSystemTrayIcon* TApplication::systemTray() const { return qobject_cast<QSystemTrayIcon*>(m_systemTray.data()); }

void TApplication::setSystemTray(QSystemTrayIcon* tray) { m_systemTray = tray; }

// ---- global services ----

const char* brandPrefix() {
    TApplication* app = application();
    return app ? app->brandPrefix().c_str() : "";
}

void processEvents() {
    if (application()) QCoreApplication::processEvents();
}

void logProtocolMessage(const char* messageName, bool elapsed) {
    TApplication* app = application();
    if (TLogFile* log = app ? app->clientLog() : nullptr) log->LogReceive(messageName, elapsed);
}

void logSentMessage(const char* messageName, bool elapsed) {
    TApplication* app = application();
    if (TLogFile* log = app ? app->clientLog() : nullptr) log->LogSend(messageName, elapsed);
}

void writeLocalLog(const QString& text, bool stamp) { writeLocalLog(text.toUtf8().constData(), stamp); }
