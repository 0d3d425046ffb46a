#pragma once
// The fuzz input as what a peer sends: written into one end of a connected socket pair, which is
// then shut for writing, so that the code under test reads the input and then the end of the
// stream from the other end. Nobody reads what the code under test writes back: callers keep the
// input small enough for that to fit in the socket buffer.
#include <cstddef>
#include <cstdint>
#include <sys/socket.h>
#include <unistd.h>

class SocketInput {
public:
    SocketInput(const uint8_t* data, size_t size) {
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return;
        m_near = sv[0];
        m_peer = sv[1];
        size_t written = 0;
        while (written < size) {
            const ssize_t n = ::write(m_peer, data + written, size - written);
            if (n <= 0) break;
            written += static_cast<size_t>(n);
        }
        ::shutdown(m_peer, SHUT_WR);
    }
    ~SocketInput() {
        if (m_near >= 0) ::close(m_near);
        if (m_peer >= 0) ::close(m_peer);
    }
    SocketInput(const SocketInput&) = delete;
    SocketInput& operator=(const SocketInput&) = delete;

    bool ok() const { return m_peer >= 0; }
    // The reading end, for a socket of the code under test, which closes it.
    int take() {
        const int handle = m_near;
        m_near = -1;
        return handle;
    }

private:
    int m_near = -1;
    int m_peer = -1;
};
