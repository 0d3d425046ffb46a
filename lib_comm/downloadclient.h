#pragma once
// httpclient: the plain GET and POST requests the server asks the application for, over Qt's
// network access manager. One client per request: set the URL, time-out and headers, start the
// request, wait (waitForFinished runs a local event loop, bounded by the time-out), then read the
// status, the reply text and the reply headers.
//
// - State: 0 idle, 10 data arriving, 20 uploading, 30 downloading, 50 failed. The first failure
//   wins and is never cleared; getStatus then answers it instead of the reply's HTTP status:
//   404 "Url Not found" (no URL), 503 "Gateway timeout" (time-out), -20 "Reply save fail." (the
//   reply file could not be written), -30 "Reguest head Fail" (a header text without "|"), or the
//   toolkit's network error number with "Http Error".
// - A URL without "http://" or "https://" gets "http://" in front.
// - Redirects are not followed (the reply is the server's own answer).
// - Texts cross to and from the toolkit in the thread's code page (lib_base/qtext.h).
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>

class QTimer;

class httpclient : public QNetworkAccessManager {
    Q_OBJECT
public:
    enum State { Idle = 0, Receiving = 10, Uploading = 20, Downloading = 30, Failed = 50 };

    explicit httpclient(QObject* parent = nullptr);
    ~httpclient() override;

    void setUrl(const QString& text);
    QString url() const { return m_url; }
    void setUser(const QString& user, const QString& password);
    // 0: the URL's own port.
    void setPort(int port) { m_port = port; }
    void setTimeout(int seconds);
    int timeoutMs() const { return m_timeout; }
    // "name|value"; further "|" parts are ignored.
    void addHeader(const QString& text);
    // The file replytoFile writes.
    void setFileName(const QString& name) { m_fileName = name; }

    void get();
    void post(const QString& data);
    // Runs a local event loop until the request has finished (the time-out ends it at the latest).
    void waitForFinished();
    bool isFinished() const { return m_finished; }

    int getStatus(QString& text);
    // 1: the reply text; 2: the reply's headers, "name: value\r\n" each, in the reply's order.
    QString getReply(int part) const;
    int state() const { return m_state; }

signals:
    void requestDone();

public slots:
    void timeout();
    void replytoFile(QNetworkReply* reply);
    void replytoString(QNetworkReply* reply);
    void replySave(QNetworkReply* reply);
    void slotReadyRead();
    void netError(QNetworkReply::NetworkError code);
    void downProgress(qint64 received, qint64 total);
    void upProgress(qint64 sent, qint64 total);

private:
    bool begin();
    void watch(QNetworkReply* reply, void (httpclient::*done)(QNetworkReply*));
    void fail(int status, const char* text);
    void finish(QNetworkReply* reply);

    QNetworkRequest m_request;
    QNetworkReply* m_reply = nullptr;
    QString m_url;
    QString m_user;
    QString m_password;
    int m_port = 0;
    int m_timeout = 10000;  // milliseconds
    QString m_fileName;
    QString m_replyText;
    int m_state = Idle;
    int m_status = 0;
    QString m_statusText;
    QTimer* m_timer;
    bool m_started = false;
    bool m_finished = false;
    qint64 m_downloaded = 0;
    qint64 m_uploaded = 0;
};
