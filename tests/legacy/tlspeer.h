#pragma once
// The earlier build's TLS set-up in force for one test, and `openssl s_server` on loopback for the
// TLS tests of that build: the test CA and server certificate of tests/lib_comm/http_services.h,
// one server per call of start(), pinned to a version by its flags.
#include "tests/legacy/variant.h"

#include "legacy/earlierhttp.h"
#include "legacy/earliertls.h"
#include "lib_comm/sslconfig.h"
#include "tests/lib_base/test_seam.h"
#include "tests/lib_comm/http_services.h"

#include <chrono>
#include <thread>

// The earlier build as its start leaves it, with the client log on; the settings back to their
// defaults before and after.
struct EarlierTls {
    ScopedBuildVariant variant;
    TestSeam app;

    explicit EarlierTls(BuildVariant build = BuildVariant::R11572) : variant(build) {
        installEarlierTls();
        installEarlierHttpClients();
        app.flagsA = appflags::Trace | appflags::ClientLog;
        app.openLog();
        sslCleanup();
    }
    ~EarlierTls() { sslCleanup(); }
    std::string log() const { return httpservices::readAll(app.log->FilePath()); }
};

// `openssl s_server` answering each line reversed (-rev), every TLS message shown in its output
// (-msg); TLS 1.0 and 1.1 need the lowest security level on its side too.
class SServer {
public:
    std::string missing;
    int port = 0;

    SServer(const httpservices::Folder& dir, const httpservices::Certificates& certs, std::vector<std::string> flags)
        : m_out(dir / ("s_server-" + std::to_string(httpservices::freePort()) + ".out")) {
        port = httpservices::freePort();
        std::vector<std::string> args = {"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert",
                                         certs.serverPem, "-rev", "-msg", "-cipher", "DEFAULT:@SECLEVEL=0"};
        args.insert(args.end(), flags.begin(), flags.end());
        if (!m_process.start(httpservices::tiedToTest(args), m_out)) {
            missing = "openssl s_server could not be started";
            return;
        }
        if (!m_process.waitReady([&] { return output().find("ACCEPT") != std::string::npos; }))
            missing = "openssl s_server did not start: " + output();
    }
    std::string output() const { return httpservices::readAll(m_out); }
    // Waits (bounded) until the output holds `text`.
    bool waitFor(const std::string& text) {
        return m_process.waitReady([&] { return output().find(text) != std::string::npos; });
    }

private:
    std::string m_out;
    childproc::Background m_process;
};
