// Random bytes as an HTTP server's replies: status lines, header lines, challenges and bodies
// (by length, chunked or up to the close), read by the HTTP client over a real socket, and the
// credentials it would send next. No input may read outside a buffer, hang, or give a body at or
// above the limit.
#include "lib_comm/httpclient.h"
#include "lib_comm/sockets.h"
#include "tests/fuzz/socket_input.h"

#include <cstdint>
#include <cstdlib>

namespace {

class FuzzClient : public tHttpClient {
public:
    FuzzClient() : tHttpClient(1) {}
    void attach(int handle) {
        m_socket = new tSocket();
        m_socket->SetHandle(handle);
        m_path = "/x";
        m_requestTarget = "/x";
        m_user = "DOM\\user";
        m_password = "secret";
    }
    bool open() const { return m_socket != nullptr; }
    void answerChallenge() {
        m_auth.requested = true;
        for (int i = 0; i < 3; ++i) {
            tString request;
            AuthorizationHeader(request, "GET");
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;  // nobody reads the other end: what is written must fit
    SocketInput input(data, size);
    if (!input.ok()) return 0;
    FuzzClient client;
    client.attach(input.take());
    for (int reply = 0; reply < 4 && client.open(); ++reply) {
        const bool ok = client.ReadResponse();
        if (client.Body().Length() >= tHttpClient::BodyLimit) std::abort();
        if (!ok) break;
    }
    client.answerChallenge();
    return 0;
}
