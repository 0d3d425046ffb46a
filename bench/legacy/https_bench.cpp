// HTTPS GET requests per second of the earlier build's client (r11572::tHttpClient, with that
// build's TLS set-up) beside this build's tHttpsClient, against the same lighttpd in the same run.
// Each request on a new client, as the HSM hook makes them: a new connection and handshake each.
#include "legacy/earlierhttp.h"
#include "legacy/earliertls.h"
#include "lib_comm/sslconfig.h"
#include "tests/legacy/variant.h"
#include "tests/lib_comm/http_services.h"
#include "tests/support/ci.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// lighttpd with the test certificates, started on first use for the whole run.
struct Server {
    httpservices::Folder dir;
    httpservices::Certificates certs{dir};
    std::unique_ptr<httpservices::Lighttpd> lighttpd;
    std::string url, missing;

    Server() {
        if (!certs.error.empty()) {
            missing = certs.error;
            return;
        }
        lighttpd = std::make_unique<httpservices::Lighttpd>(&certs);
        missing = lighttpd->missing;
        url = lighttpd->tlsUrl("/hello.txt", "localhost");
        tWaiting guard(&sslConfigLock());
        GetSSLConfig().SetCAFile(certs.ca.c_str());
    }
    static Server& get() {
        static Server s;
        return s;
    }
};

template <class Client>
void httpsGets(benchmark::State& state, BuildVariant build) {
    Server& server = Server::get();
    if (!server.missing.empty()) {
        lftest::peerUnavailable(state, server.missing);
        return;
    }
    installEarlierTls();
    ScopedBuildVariant variant(build);
    for (auto _ : state) {
        Client client(10);
        tString body;
        if (!client.Get(server.url.c_str(), "", body) || body != httpservices::Lighttpd::Hello) {
            state.SkipWithError("the request failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void EarlierHttpsGet(benchmark::State& state) { httpsGets<r11572::tHttpClient>(state, BuildVariant::R11572); }
void LaterHttpsGet(benchmark::State& state) { httpsGets<tHttpsClient>(state, BuildVariant::Current); }

BENCHMARK(LaterHttpsGet)->Unit(benchmark::kMillisecond);
BENCHMARK(EarlierHttpsGet)->Unit(benchmark::kMillisecond);

} // namespace
