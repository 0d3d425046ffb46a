// The download client (Qt's network access manager) against lighttpd and a scripted peer.
#include "lib_comm/downloadclient.h"
#include "lib_comm/sslconfig.h"
#include "http_peer.h"
#include "http_services.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include "tests/support/unavailable.h"

using httpservices::Lighttpd;
using Step = HttpPeer::Step;
using After = HttpPeer::After;

namespace {

// The event loop of the requests needs an application object.
// (made once, kept for the life of the program).
QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "test_lib_comm";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    return *QCoreApplication::instance();
}

} // namespace

TEST(DownloadClient, UrlGetsTheSchemeItLacks) {
    application();
    const char* cases[][2] = {
        {"example.org/x", "http://example.org/x"},
        {"HTTP://example.org/x", "HTTP://example.org/x"},
        {"https://example.org/x", "https://example.org/x"},
        {"host:8080", "http://host:8080"},
    };
    for (auto& c : cases) {
        httpclient client;
        client.setUrl(QString::fromLatin1(c[0]));
        EXPECT_EQ(client.url().toStdString(), c[1]);
    }
}

TEST(DownloadClient, GetTextAndHeadersFromLighttpd) {
    application();
    Lighttpd server;
    if (!server.missing.empty()) LF_UNAVAILABLE(server.missing);
    httpclient client;
    client.setUrl(QString::fromStdString(server.url("/hello.txt")));
    client.get();
    client.waitForFinished();
    QString text;
    EXPECT_EQ(client.getStatus(text), 200);
    EXPECT_EQ(text.toStdString(), "OK");
    EXPECT_EQ(client.getReply(1).toStdString(), Lighttpd::Hello);
    const std::string headers = client.getReply(2).toStdString();
    EXPECT_NE(headers.find("Content-Type: text/plain\r\n"), std::string::npos) << headers;
    EXPECT_NE(headers.find("Content-Length: 20\r\n"), std::string::npos) << headers;
}

TEST(DownloadClient, PostLeavesTheReplyTextEmpty) {
    application();
    Lighttpd server;
    if (!server.missing.empty()) LF_UNAVAILABLE(server.missing);
    httpclient client;
    client.setUrl(QString::fromStdString(server.url("/echo.sh")));
    client.addHeader(QStringLiteral("Content-Type|application/x-www-form-urlencoded"));
    client.post(QStringLiteral("a=1&b=2"));
    client.waitForFinished();
    QString text;
    EXPECT_EQ(client.getStatus(text), 200);
    EXPECT_TRUE(client.getReply(1).isEmpty());
    EXPECT_NE(client.getReply(2).toStdString().find("X-Echo: yes\r\n"), std::string::npos);
}

TEST(DownloadClient, HeadersTakeTheFirstTwoParts) {
    application();
    HttpPeer peer({{"HTTP/1.1 201 Created\r\nContent-Length: 2\r\nX-Reply: r\r\n\r\nok"}});
    httpclient client;
    client.setUrl(QString::fromStdString(peer.url("/h")));
    client.addHeader(QStringLiteral("X-Token|abc|ignored"));
    client.get();
    client.waitForFinished();
    QString text;
    EXPECT_EQ(client.getStatus(text), 201);
    EXPECT_EQ(text.toStdString(), "Created");
    EXPECT_EQ(client.getReply(1).toStdString(), "ok");
    ASSERT_EQ(peer.requests().size(), 1u);
    EXPECT_NE(peer.requests()[0].find("\r\nX-Token: abc\r\n"), std::string::npos) << peer.requests()[0];
}

TEST(DownloadClient, Failures) {
    application();
    {
        httpclient client;
        client.get();
        client.waitForFinished();
        QString text;
        EXPECT_EQ(client.getStatus(text), 404);
        EXPECT_EQ(text.toStdString(), "Url Not found");
        EXPECT_EQ(client.state(), httpclient::Failed);
    }
    {
        HttpPeer peer({{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}});
        httpclient client;
        client.setUrl(QString::fromStdString(peer.url()));
        client.addHeader(QStringLiteral("no separator"));
        QString text;
        EXPECT_EQ(client.getStatus(text), -30);
        EXPECT_EQ(text.toStdString(), "Reguest head Fail");
        EXPECT_EQ(client.state(), httpclient::Failed);
        client.get();
        client.waitForFinished();
        EXPECT_EQ(client.getStatus(text), -30) << "the first failure stays";
    }
    {
        HttpPeer peer({{"", After::Stall}});
        httpclient client;
        client.setUrl(QString::fromStdString(peer.url("/slow")));
        client.setTimeout(1);
        const auto start = std::chrono::steady_clock::now();
        client.get();
        client.waitForFinished();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
        QString text;
        EXPECT_EQ(client.getStatus(text), 503);
        EXPECT_EQ(text.toStdString(), "Gateway timeout");
        EXPECT_EQ(client.state(), httpclient::Failed);
    }
    {
        int port;
        {
            HttpPeer gone({});
            port = gone.port();
        }
        httpclient client;
        client.setUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
        client.get();
        client.waitForFinished();
        QString text;
        EXPECT_EQ(client.getStatus(text), QNetworkReply::ConnectionRefusedError);
        EXPECT_EQ(text.toStdString(), "Http Error");
    }
}

TEST(DownloadClient, HttpsTrustsTheCaOfTheTlsSettingsOnly) {
    application();
    httpservices::Folder dir;
    httpservices::Certificates certs(dir);
    if (!certs.error.empty()) LF_UNAVAILABLE(certs.error);
    Lighttpd server(&certs);
    if (!server.missing.empty()) LF_UNAVAILABLE(server.missing);
    auto fetch = [&] {
        httpclient client;
        client.setUrl(QString::fromStdString(server.tlsUrl("/hello.txt")));
        client.get();
        client.waitForFinished();
        QString text;
        return std::make_pair(client.getStatus(text), client.getReply(1).toStdString());
    };
    sslCleanup();
    EXPECT_NE(fetch().first, 200) << "a private CA is not trusted unless the settings name it";
    {
        tWaiting guard(&sslConfigLock());
        GetSSLConfig().SetCAFile(certs.ca.c_str());
    }
    EXPECT_EQ(fetch(), std::make_pair(200, std::string(Lighttpd::Hello)));
    {
        tWaiting guard(&sslConfigLock());
        GetSSLConfig().SetCAFile("");
        GetSSLConfig().SetVerifyPeer(false);
    }
    EXPECT_EQ(fetch().first, 200) << "verification off";
    sslCleanup();
}
