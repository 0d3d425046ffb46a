#include "lib_comm/downloadclient.h"

#include "lib_base/appseam.h"
#include "lib_base/logging.h"
#include "lib_base/qtext.h"
#include "lib_base/stringz.h"
#include "lib_comm/sslconfig.h"

#include <QEventLoop>
#include <QFile>
#include <QSaveFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

#include <openssl/ssl.h>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// Text of the thread's code page as bytes, in pieces that each fit a tString (never splitting a
// surrogate pair).
QByteArray toBytes(const QString& text) {
    QByteArray out;
    constexpr qsizetype Piece = 65536;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype n = std::min(Piece, text.size() - at);
        if (at + n < text.size() && text.at(at + n - 1).isHighSurrogate()) --n;
        const tString part = fromQString(text.mid(at, n));
        out.append(part.c_str(), part.Length());
        at += n;
    }
    return out;
}

// The process-wide TLS settings for an HTTPS request, as every other TLS connection of the client
// takes them: the extra CA file beside the system's store, verification (off only with its WARN
// line) and the minimum version (an exact version when minimum and maximum agree).
void applyTlsSettings(QNetworkRequest& request) {
    tSSLConfig c;
    {
        tWaiting guard(&sslConfigLock());
        c = GetSSLConfig();
    }
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    if (!c.caFile.IsEmpty()) {
        const QList<QSslCertificate> authorities = QSslCertificate::fromPath(QString::fromUtf8(c.caFile.c_str()));
        if (authorities.isEmpty())
            logPrintf("logmsg", 16, 3, -1, nullptr, nullptr, "\n[ERROR][SSL] Unable to load CA file '%s'.\n",
                      c.caFile.c_str());
        ssl.addCaCertificates(authorities);
    }
    if (!c.verifyPeer) {
        ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
        const std::string text = "\n[WARN ][SSL] Server certificate verification is off for " +
                                 request.url().host().toStdString() + " (setting \"sslverify\").\n";
        writeLogWarning(text.c_str());
    }
    int lo = 0, hi = 0;
    if (c.VersionRange(&lo, &hi, nullptr)) {
        if (lo == TLS1_3_VERSION)
            ssl.setProtocol(QSsl::TlsV1_3OrLater);
        else if (lo == TLS1_2_VERSION)
            ssl.setProtocol(hi == TLS1_2_VERSION ? QSsl::TlsV1_2 : QSsl::TlsV1_2OrLater);
        else
            ssl.setProtocol(QSsl::AnyProtocol);
    }
    request.setSslConfiguration(ssl);
}

} // namespace

httpclient::httpclient(QObject* parent) : QNetworkAccessManager(parent), m_timer(new QTimer(this)) {
    m_timer->setSingleShot(true);
}

httpclient::~httpclient() = default;

void httpclient::setUrl(const QString& text) {
    m_url = text;
    if (!text.contains(QLatin1String("http://"), Qt::CaseInsensitive) &&
        !text.contains(QLatin1String("https://"), Qt::CaseInsensitive))
        m_url.prepend(QLatin1String("http://"));
}

void httpclient::setUser(const QString& user, const QString& password) {
    m_user = user;
    m_password = password;
}

void httpclient::setTimeout(int seconds) {
    // In milliseconds, with room for the finishing guard's five seconds (waitForFinished).
    m_timeout = int(std::clamp<int64_t>(int64_t(seconds) * 1000, 0, INT_MAX - 5000));
}

void httpclient::addHeader(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('|'));
    if (parts.size() < 2) {
        fail(-30, "Reguest head Fail");
        return;
    }
    m_request.setRawHeader(toBytes(parts.at(0)), toBytes(parts.at(1)));
}

void httpclient::fail(int status, const char* text) {
    if (m_state == Failed) return;
    m_state = Failed;
    m_status = status;
    m_statusText = QString::fromLatin1(text);
}

bool httpclient::begin() {
    connect(m_timer, &QTimer::timeout, this, &httpclient::timeout, Qt::UniqueConnection);
    m_started = true;
    if (m_url.isEmpty()) {
        fail(404, "Url Not found");
        m_finished = true;
        return false;
    }
    QUrl url(m_url);
    if (!m_user.isEmpty()) {
        url.setUserName(m_user);
        url.setPassword(m_password);
    }
    if (m_port != 0) url.setPort(m_port);
    m_request.setUrl(url);
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) applyTlsSettings(m_request);
    m_request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return true;
}

void httpclient::watch(QNetworkReply* reply, void (httpclient::*done)(QNetworkReply*)) {
    m_reply = reply;
    connect(this, &QNetworkAccessManager::finished, this, done, Qt::UniqueConnection);
    connect(reply, &QNetworkReply::errorOccurred, this, &httpclient::netError);
    connect(reply, &QNetworkReply::readyRead, this, &httpclient::slotReadyRead);
    connect(reply, &QNetworkReply::downloadProgress, this, &httpclient::downProgress);
    connect(reply, &QNetworkReply::uploadProgress, this, &httpclient::upProgress);
    m_timer->start(m_timeout);
}

void httpclient::get() {
    if (!begin()) return;
    watch(QNetworkAccessManager::get(m_request), &httpclient::replytoString);
}

void httpclient::post(const QString& data) {
    if (!begin()) return;
    watch(QNetworkAccessManager::post(m_request, toBytes(data)), &httpclient::replySave);
}

void httpclient::waitForFinished() {
    if (!m_started || m_finished) return;
    QEventLoop loop;
    connect(this, &httpclient::requestDone, &loop, &QEventLoop::quit);
    // The time-out aborts the reply; this guard only keeps a toolkit that never reports the abort
    // from holding the caller.
    QTimer::singleShot(m_timeout + 5000, &loop, &QEventLoop::quit);
    if (!m_finished) loop.exec();
}

void httpclient::finish(QNetworkReply* reply) {
    m_timer->stop();
    m_reply = reply;
    if (reply->error() != QNetworkReply::NoError) m_state = Failed;
}

void httpclient::timeout() {
    fail(503, "Gateway timeout");
    if (m_reply) m_reply->abort();
}

void httpclient::replytoString(QNetworkReply* reply) {
    finish(reply);
    if (reply->error() == QNetworkReply::NoError) {
        const QByteArray bytes = reply->readAll();
        const qsizetype zero = bytes.indexOf('\0');
        const qsizetype length = zero < 0 ? bytes.size() : zero;
        m_replyText = toQString(bytes.constData(), static_cast<int>(length));
    }
    m_finished = true;
    emit requestDone();
}

void httpclient::replySave(QNetworkReply* reply) {
    finish(reply);
    m_finished = true;
    emit requestDone();
}

void httpclient::replytoFile(QNetworkReply* reply) {
    finish(reply);
    if (reply->error() == QNetworkReply::NoError) {
        // Written whole beside the file it replaces, then put in its place: a failed save leaves the
        // old file as it was.
        QSaveFile file(m_fileName);
        if (!file.open(QIODevice::WriteOnly) || file.write(reply->readAll()) < 0 || !file.commit())
            fail(-20, "Reply save fail.");
    }
    m_finished = true;
    emit requestDone();
}

void httpclient::slotReadyRead() {
    if (m_state != Failed) m_state = Receiving;
}

void httpclient::netError(QNetworkReply::NetworkError code) {
    if (m_state == Failed) return;
    m_state = Failed;
    m_status = code;
    m_statusText = QStringLiteral("Http Error");
}

void httpclient::downProgress(qint64 received, qint64 total) {
    if (total > m_downloaded && m_state != Failed) m_state = Downloading;
    m_downloaded = received;
}

void httpclient::upProgress(qint64 sent, qint64 total) {
    if (total > m_uploaded && m_state != Failed) m_state = Uploading;
    m_uploaded = sent;
}

int httpclient::getStatus(QString& text) {
    if (m_status == 0 && m_reply) {
        m_status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        m_statusText = m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    }
    text = m_statusText;
    return m_status;
}

QString httpclient::getReply(int part) const {
    if (part == 1) return m_replyText;
    if (part == 2 && m_reply) {
        QString headers;
        for (const auto& pair : m_reply->rawHeaderPairs()) {
            headers += toQString(pair.first.constData(), static_cast<int>(pair.first.size()));
            headers += QLatin1String(": ");
            headers += toQString(pair.second.constData(), static_cast<int>(pair.second.size()));
            headers += QLatin1String("\r\n");
        }
        return headers;
    }
    return QString();
}
