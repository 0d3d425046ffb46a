// The earlier build's TLS set-up on the session's own connection: a whole session over TLS (the
// test server behind socat) logs that build's texts, and settings that allow TLS 1.0 alone refuse
// the connection in that build (its flags are off until the server sends them: TLS 1.0 excluded)
// where this build makes it.
#include "tests/legacy/variant.h"

#include "tests/remote/session/tlssession.h"

#include "legacy/earliertls.h"
#include "lib_comm/sslconfig.h"
#include "tests/support/unavailable.h"

#include <gtest/gtest.h>

using namespace tlssession;

TEST(EarlierTlsSession, TheSessionConnectionTakesEachBuildsTlsSetUp) {
    installEarlierTls();
    Folder dir;
    Certificates certs(dir);
    if (!certs.error.empty()) LF_UNAVAILABLE(certs.error);
    for (BuildVariant build : kBothBuilds) {
        SCOPED_TRACE(buildName(build));
        ScopedBuildVariant variant(build);
        const bool earlier = build == BuildVariant::R11572;
        {
            ts::Server server(announcedAndQuit(), behindTheFront());
            server.start();
            TlsFront front(certs, server.port());
            if (!front.missing.empty()) LF_UNAVAILABLE(front.missing);
            Client client("server=127.0.0.1\nport=" + std::to_string(front.port) + "\nsslcafile=" + certs.ca + "\n");
            {
                tWaiting guard(&sslConfigLock());
                GetSSLConfig().verbose = true;
            }
            ASSERT_TRUE(client.runSession());
            ts::Result r = server.wait(kFrontWait);
            EXPECT_TRUE(r.ok) << r.text();
            const std::string log = client.clientLog();
            EXPECT_NE(log.find(earlier ? "[tSSLSocketAPI][Connect] Connecting SSL Ok" : "[tSSLSocketAPI][Connect] Connecting SSL OK."),
                      std::string::npos)
                << log;
        }
        ts::Script none;
        ts::Server server(std::move(none));
        server.start();
        TlsFront front(certs, server.port());
        if (!front.missing.empty()) LF_UNAVAILABLE(front.missing);
        Client client("server=127.0.0.1\nport=" + std::to_string(front.port) + "\nsslcafile=" + certs.ca +
                      "\nsslminversion=1.0\nsslmaxversion=1.0\n");
        ASSERT_TRUE(client.runSession());
        if (earlier) {
            ASSERT_EQ(client.boxes.boxes.size(), 1u);
            const std::string text = client.boxes.boxes[0].text.toStdString();
            EXPECT_NE(text.find("No TLS version is left: TLS 1.0 is off and the allowed versions end at TLS1.0"),
                      std::string::npos)
                << text;
        } else {
            // this build reaches the front over TLS 1.0 (socat's hello is then the server's matter)
            EXPECT_EQ(client.clientLog().find("No TLS version is left"), std::string::npos);
        }
        sslCleanup();
    }
}
