// Stand-in for the maker's broker client library. vgc1_startClientProxy answers LF_FAKE_BROKER_STATUS
// (default 0) and, for 0, writes LF_FAKE_BROKER_PORT into the local port; the host and port it was
// given are kept for fakeBrokerLastCall.
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
char g_host[256];
unsigned short g_port;
int g_calls;
} // namespace

extern "C" __attribute__((visibility("default"))) int vgc1_startClientProxy(const char* host, unsigned short port,
                                                                            unsigned short* localPort) {
    ++g_calls;
    std::snprintf(g_host, sizeof g_host, "%s", host ? host : "");
    g_port = port;
    const char* status = std::getenv("LF_FAKE_BROKER_STATUS");
    const int result = status ? std::atoi(status) : 0;
    if (result == 0 && localPort) {
        const char* local = std::getenv("LF_FAKE_BROKER_PORT");
        *localPort = static_cast<unsigned short>(local ? std::atoi(local) : 0);
    }
    return result;
}

// The arguments of the last call and the number of calls so far.
extern "C" __attribute__((visibility("default"))) int fakeBrokerLastCall(const char** host, unsigned short* port) {
    *host = g_host;
    *port = g_port;
    return g_calls;
}
