#include "lib_comm/httpclient.h"

#include "lib_base/diskman.h"
#include "lib_base/logging.h"
#include "lib_base/stringlist.h"
#include "lib_comm/sockets.h"
#include "platform/net.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

namespace net = platform::net;

namespace {

// Waits of a client whose time-out is not positive.
constexpr int DefaultTimeout = 30;
// The status line and header lines of one reply together.
constexpr int HeaderLimit = 262144;

bool startsWithNoCase(const tString& text, const char* prefix) {
    const int n = static_cast<int>(std::strlen(prefix));
    return text.Length() >= n && tString::compareNoCase(text.c_str(), prefix, n) == 0;
}

void trim(tString& text) {
    text.LTrim();
    text.RTrim();
}

bool hasControl(const char* text) {
    for (const char* p = text; *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) return true;
    return false;
}

bool isToken(const char* text) {
    if (!text || !*text) return false;
    for (const char* p = text; *p; ++p)
        if (static_cast<unsigned char>(*p) <= ' ' || static_cast<unsigned char>(*p) >= 0x7F || std::strchr("()<>@,;:\\\"/[]?={}", *p))
            return false;
    return true;
}

bool isIPv6Literal(const tString& host) { return host.Find(":") >= 0; }

} // namespace

// The waits take the time in milliseconds too: a time-out no int holds as such is cut to one that does.
tHttpClient::tHttpClient(int timeoutSeconds)
    : m_timeout(timeoutSeconds > 0 ? std::min(timeoutSeconds, INT_MAX / 1000) : DefaultTimeout) {}

tHttpClient::~tHttpClient() {
    closeSocket();
    delete m_tunnel;
    m_tunnel = nullptr;
}

void tHttpClient::SetCredentials(const char* user, const char* password) {
    m_user = user ? user : "";
    m_password = password ? password : "";
}

int tHttpClient::GetStatus(tString& text) const {
    text = m_statusText;
    return m_status;
}

void tHttpClient::setStatus(int code, const char* text) {
    m_status = code;
    m_statusText = text;
}

void tHttpClient::setSocketError() {
    tSocket* s = m_socket;
    int code = s ? s->GetLastErrorText(m_statusText) : 0;
    if (code == 0) {
        // The waits of this client leave no error number when they run out.
        code = net::wsa::TimedOut;
        m_statusText = tSocket::ErrorText(code);
    }
    m_status = code;
}

void tHttpClient::closeSocket() {
    if (!m_socket) return;
    m_socket->Close();
    delete m_socket;
    m_socket = nullptr;
}

bool tHttpClient::ParseURL(const tString& url) {
    if (url.IsEmpty() || hasControl(url.c_str())) return false;
    tString rest = url;
    if (startsWithNoCase(rest, "http:"))
        rest.Delete(0, 5);
    else if (startsWithNoCase(rest, "https:"))
        rest.Delete(0, 6);
    int lead = 0;
    while (lead < rest.Length() && rest[lead] == '/') ++lead;
    if (lead > 0) rest.Delete(0, lead);
    m_urlRest = rest;

    const int slash = rest.Find("/");
    tString host;
    if (slash > 0) {
        host = textPart(rest, 0, slash);
        m_path = rest.Copy(slash);
    } else {
        host = rest;
        m_path = "/";
    }
    tString portText;
    const int close = host.Find("]");
    if (host.Length() > 0 && host[0] == '[' && close > 0) {
        // A bracketed IPv6 address, with or without ":port" after it; the brackets never reach the
        // socket layer.
        const tString after = host.Copy(close + 1);
        if (!after.IsEmpty()) {
            if (after[0] != ':') return false;
            portText = after.Copy(1);
        }
        host = textPart(host, 1, close - 1);
    } else {
        const int colon = host.Find(":");
        if (colon >= 0) {
            portText = host.Copy(colon + 1);
            host = textPart(host, 0, colon);
        }
    }
    long port = 0;
    for (int i = 0; i < portText.Length(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(portText[i]))) return false;
        port = port * 10 + (portText[i] - '0');
        if (port > 65535) return false;
    }
    if (host.IsEmpty()) return false;
    m_portText = portText;
    m_host = host;
    m_port = port == 0 ? DefaultPort() : static_cast<int>(port);
    return true;
}

tString tHttpClient::authority(bool withDefaultPort) const {
    tString text;
    if (isIPv6Literal(m_host)) {
        text = "[";
        text += m_host;
        text += "]";
    } else {
        text = m_host;
    }
    if (withDefaultPort || m_port != DefaultPort()) {
        text += ":";
        text += intToStr(m_port);
    }
    return text;
}

tString tHttpClient::hostLine() const {
    tString line = "Host: ";
    line += authority(false);
    line += "\r\n";
    return line;
}

tString tHttpClient::target(const char* query) const {
    tString text = m_path;
    if (query && *query) {
        text += "?";
        text += query;
    }
    return text;
}

bool tHttpClient::connectPlain(const tString& host, int port, tSocket*& socket) {
    return connectWith(new tSocket(host.c_str(), port), socket);
}

bool tHttpClient::connectWith(tSocket* s, tSocket*& socket) {
    tSocket* keep = m_socket;
    m_socket = s;  // so that the status comes from this socket
    bool ok = s->GetHandle() >= 0 && s->GetLastErrorCode() == 0;
    if (ok) {
        const int ms = m_timeout * 1000;
        s->SetSockOpt(net::opt::LevelSocket, net::opt::ReceiveTimeout, &ms, sizeof ms);
        s->SetSockOpt(net::opt::LevelSocket, net::opt::SendTimeout, &ms, sizeof ms);
        ok = s->ConnectWT(m_timeout);
    }
    if (!ok) {
        setSocketError();
        m_socket = keep;
        delete s;
        return false;
    }
    const int on = 1;
    s->SetSockOpt(net::opt::LevelSocket, net::opt::KeepAlive, &on, sizeof on);
    s->SetSockOpt(net::opt::LevelTcp, net::opt::NoDelay, &on, sizeof on);
    m_socket = keep;
    socket = s;
    return true;
}

bool tHttpClient::Connect(const tString& host, int port) {
    if (m_socket) return true;
    return connectPlain(host, port, m_socket);
}

bool tHttpClient::requestTunnel(const tString& proxyHost, int proxyPort, const tString& head,
                                tAuthChallenge& proxyAuth) {
    for (int counter = 0;; ++counter) {
        m_close = false;
        if (!m_socket && !connectPlain(proxyHost, proxyPort, m_socket)) return false;
        tString request = head;
        if (!AuthorizationHeader(request, "CONNECT")) return false;
        request += "\r\n";
        if (!sendAll(request.c_str(), request.Length())) return false;
        const bool read = ReadResponse();
        // An open tunnel is the connection itself, whatever an HTTP/1.0 proxy says of closing.
        if (read && m_status == 200) return true;
        if (!read || m_close) closeSocket();
        if (m_status != 407 || counter > 3) return false;
        proxyAuth.requested = true;
    }
}

bool tHttpClient::sendAll(const char* data, int length) {
    int done = 0;
    while (done < length) {
        const int n = m_socket->Send(data + done, length - done, 0);
        if (n <= 0) {
            setSocketError();
            return false;
        }
        done += n;
    }
    return true;
}

int tHttpClient::receiveSome(char* buffer, int size, bool* timedOut) {
    *timedOut = false;
    if (!m_socket->WaitForReceive(m_timeout, 0)) {
        *timedOut = m_socket->GetLastErrorCode() == 0;
        return -1;
    }
    const int n = m_socket->Receive(buffer, size, 0, 0);
    return n < 0 ? -1 : n;
}

bool tHttpClient::refuseSize(double bytes) {
    logPrintf("logmsg", 16, 3, -1, nullptr, nullptr, "HttpGet (%f Mb) exceeded the %f Mb limit of data to receive\n",
              bytes / 1048576.0, BodyLimit / 1048576.0);
    return false;
}

bool tHttpClient::appendBody(const char* data, int length) {
    const int64_t total = static_cast<int64_t>(m_body.Length()) + length;
    if (total >= BodyLimit) return refuseSize(static_cast<double>(total));
    if (m_body.Capacity() < total + 1) {
        int64_t grown = static_cast<int64_t>(m_body.Capacity()) * 2;
        if (grown < total + 1) grown = total + 1;
        if (grown > tString::MaxCapacity) grown = tString::MaxCapacity;
        m_body.Reserve(static_cast<int>(grown));
    }
    m_body.Append(data, length);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Requests

bool tHttpClient::Get(const char* url, const char* query, tString& body) {
    return perform(Call{Kind::Get, url, "GET", query, nullptr, nullptr, nullptr}, body);
}

bool tHttpClient::Post(const char* url, const char* query, const tString& body, tString& out) {
    return Request(url, "POST", query, body, out);
}

bool tHttpClient::Request(const char* url, const char* method, const char* query, const tString& body, tString& out) {
    return perform(Call{Kind::Request, url, method, query, &body, nullptr, nullptr}, out);
}

bool tHttpClient::PostFile(const char* url, const char* query, const char* path, tString& out) {
    return PostFileWithType(url, query, path, "text/xml", out);
}

bool tHttpClient::PostFileWithType(const char* url, const char* query, const char* path, const char* contentType,
                                   tString& out) {
    return perform(Call{Kind::PostFile, url, "POST", query, nullptr, path, contentType}, out);
}

bool tHttpClient::perform(const Call& call, tString& out) {
    if (!isToken(call.method)) return false;
    if (!ParseURL(call.url ? call.url : "")) return false;
    if (call.query && hasControl(call.query)) return false;
    m_method = call.method;
    beginRequest(call.url);
    int authAttempts = 0;
    bool staleRetried = false;
    for (;;) {
        beginAttempt();
        m_body = "";
        m_close = false;
        // An open connection to another server is not used for this one.
        if (m_socket && (m_socketHost != m_host || m_socketPort != m_port)) closeSocket();
        // A kept connection may have been closed by the server meanwhile: when it fails before any
        // byte of a reply, the request goes once more over a new connection.
        const bool reused = m_socket != nullptr && !staleRetried;
        if (!Connect(m_host, m_port)) {
            if (retryAfterFailure()) continue;
            return false;
        }
        m_socketHost = m_host;
        m_socketPort = m_port;
        m_contentType = "";
        const tString uri = target(call.query);
        tString request = call.method;
        request += " ";
        request += uri;
        request += " HTTP/1.1\r\n";
        request += hostLine();

        tDiskManLocal files;
        int file = -1;
        int64_t fileSize = 0;
        if (call.kind == Kind::PostFile) {
            file = files.FileOpen(call.path ? call.path : "", 0, 0, nullptr, false);
            if (file <= 0) return false;
            fileSize = files.FileSize64(file);
            if (fileSize < 0) {
                files.FileClose(file);
                return false;
            }
            request += "Accept: */* \r\nContent-Type: ";
            request += call.contentType ? call.contentType : "";
            request += "\r\nContent-Length: ";
            tString size;
            size.sprintf("%lld", static_cast<long long>(fileSize));
            request += size;
            request += "\r\n\r\n";
        } else {
            if (call.kind == Kind::Get) request += "Connection: Keep-Alive\r\n";
            else request += "Accept: */*\r\n";
            if (m_headers) {
                for (const char* line : *m_headers) {
                    // An empty line would end the header early, and a line break inside one would
                    // start a line of its own: such lines are left out.
                    if (!line || !*line || std::strpbrk(line, "\r\n")) continue;
                    request += line;
                    request += "\r\n";
                }
            }
            if (call.kind == Kind::Get) request += "Accept: */*\r\n";
            m_requestTarget = uri;
            if (!AuthorizationHeader(request, call.method)) return false;
            if (call.kind == Kind::Get) {
                request += "\r\n";
            } else {
                request += "Content-Length: ";
                request += intToStr(call.body ? call.body->Length() : 0);
                request += "\r\n\r\n";
            }
        }

        bool sent = sendAll(request.c_str(), request.Length());
        if (sent && call.kind == Kind::Request && call.body && call.body->Length() > 0)
            sent = sendAll(call.body->c_str(), call.body->Length());
        if (sent && call.kind == Kind::PostFile) {
            char piece[2048];
            int64_t left = fileSize;
            while (sent && left > 0) {
                const int want = left < static_cast<int64_t>(sizeof piece) ? static_cast<int>(left) : int(sizeof piece);
                const int got = files.FileRead(file, piece, want);
                if (got < 1) {
                    // The file became shorter than announced: the request cannot be completed.
                    files.FileClose(file);
                    closeSocket();
                    return false;
                }
                sent = sendAll(piece, got);
                left -= got;
            }
        }
        if (file > 0) files.FileClose(file);
        if (!sent) {
            closeSocket();
            if (reused) {
                staleRetried = true;
                continue;
            }
            if (retryAfterFailure()) continue;
            return false;
        }
        requestSent();

        bool read = ReadResponse();
        if (!read && reused && m_nothingReceived) {
            closeSocket();
            staleRetried = true;
            continue;
        }
        // Interim replies (100 Continue and the like) are followed by the real one.
        while (read && m_status >= 100 && m_status < 200) read = ReadResponse();
        if (!read || m_close) closeSocket();
        if (m_status == 401 && authAttempts <= 3) {
            ++authAttempts;
            m_auth.requested = true;
            continue;
        }
        if (!read) return false;
        out = m_body;
        return true;
    }
}

// ---------------------------------------------------------------------------------------------
// Replies

bool tHttpClient::bodyExpected() const {
    if (m_status >= 100 && m_status < 200) return false;
    if (m_status == 204 || m_status == 304) return false;
    return !(m_method == "HEAD");
}

bool tHttpClient::readLine(tString& line) {
    line = "";
    char buffer[LineSize];
    for (;;) {
        const int n = m_socket->ReceiveLine(buffer, LineSize, m_timeout);
        if (n <= 0) return false;
        if (m_rawResponse.Length() + line.Length() + n >= HeaderLimit) return false;
        line.Append(buffer, n);
        if (line.Length() >= 2 && line[line.Length() - 2] == '\r' && line[line.Length() - 1] == '\n') return true;
        if (n < LineSize - 1) return false;  // the peer stopped before the end of the line
    }
}

bool tHttpClient::ReadResponse() {
    m_body = "";
    m_rawResponse = "";
    m_contentType = "";
    m_contentLength = 0;
    m_transferEncoding = "";
    m_connection = "";
    m_chunked = false;
    m_badLength = false;

    tString line;
    const bool lineRead = readLine(line);
    m_nothingReceived = line.IsEmpty();
    if (!lineRead || line.Length() <= 11 || std::strncmp(line.c_str(), "HTTP", 4) != 0) {
        m_close = true;
        setStatus(StatusInvalidConnection, "Invalid HTTP Connection");
        return false;
    }
    m_rawResponse.Append(line);
    const tString version = textPart(line, 5, 3);
    if (version != "1.0" && version != "1.1") {
        setStatus(StatusInvalidVersion, "Invalid HTTP Version");
        return false;
    }
    int status = 0;
    for (int i = 9; i < 12; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(line[i]))) {
            setStatus(StatusInvalidConnection, "Invalid HTTP Connection");
            return false;
        }
        status = status * 10 + (line[i] - '0');
    }
    m_status = status;
    m_statusText = line.Length() > 13 ? line.Copy(13) : tString();
    // An HTTP/1.0 server closes the connection unless it says otherwise.
    bool keepAlive10 = false;

    m_contentLength = -1;
    for (;;) {
        const bool complete = readLine(line);
        if (!complete) {
            // A time-out or the end of the connection before the blank line.
            m_close = true;
            return false;
        }
        if (line.Length() == 2) break;
        m_rawResponse.Append(line);
        tString received = textPart(line, 0, line.Length() - 2);
        trim(received);
        tString lower = received;
        lower.Lower();
        ParseHeaderLine(lower, received);
        if (startsWithNoCase(lower, "connection:") && lower.Find("keep-alive") > 0) keepAlive10 = true;
    }
    if (m_badLength) {
        m_close = true;
        return false;
    }
    if (version == "1.0" && !keepAlive10) m_close = true;
    if (!bodyExpected()) return true;
    if (m_contentLength == 0) return true;
    return ReadBody();
}

bool tHttpClient::headerValue(const tString& line, const tString& received, const char* name, tString& value,
                              tString* original) {
    if (!startsWithNoCase(line, name)) return false;
    const int n = static_cast<int>(std::strlen(name));
    value = line.Copy(n);
    trim(value);
    if (original) {
        *original = received.Copy(n);
        trim(*original);
    }
    return true;
}

bool tHttpClient::ParseHeaderLine(const tString& line, const tString& received) {
    tString value;
    if (headerValue(line, received, "content-type:", value)) {
        if (m_contentType.IsEmpty()) m_contentType = value;
        return true;
    }
    if (headerValue(line, received, "content-length:", value)) {
        long long length = 0;
        bool valid = !value.IsEmpty();
        for (int i = 0; valid && i < value.Length(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(value[i]))) valid = false;
            else if (length < INT_MAX) length = length * 10 + (value[i] - '0');
        }
        if (!valid) {
            m_badLength = true;
        } else if (m_contentLength < 1) {
            m_contentLength = length > INT_MAX ? INT_MAX : static_cast<int>(length);
        }
        return true;
    }
    if (headerValue(line, received, "transfer-encoding:", value)) {
        if (m_transferEncoding.IsEmpty()) m_transferEncoding = value;
        return true;
    }
    if (headerValue(line, received, "connection:", value)) {
        if (m_connection.IsEmpty()) m_connection = value;
        if (hasListToken(value, "close")) m_close = true;
        return true;
    }
    tString original;
    if (headerValue(line, received, "www-authenticate:", value, &original)) {
        m_auth.Parse(value, original);
        return true;
    }
    return false;
}

bool tHttpClient::ReadBody() {
    char buffer[16384];
    bool timedOut = false;
    tString encoding = m_transferEncoding;
    encoding.Lower();
    if (hasListToken(encoding, "chunked")) {
        m_chunked = true;
        bool ok = false;
        tString line;
        for (;;) {
            if (!readLine(line) || line.Length() > 256) break;
            if (line.Length() == 2) continue;  // the end of the previous chunk's data
            long long size = 0;
            int digits = 0;
            for (int i = 0; i < line.Length(); ++i) {
                const char c = line[i];
                const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                        : -1;
                if (v < 0) break;
                if (size < BodyLimit) size = size * 16 + v;
                ++digits;
            }
            if (digits == 0) break;
            if (size == 0) {
                ok = true;
                break;
            }
            if (m_body.Length() + size >= BodyLimit) {
                refuseSize(static_cast<double>(m_body.Length() + size));
                break;
            }
            int left = static_cast<int>(size);
            while (left > 0) {
                const int n = receiveSome(buffer, left < 16000 ? left : 16000, &timedOut);
                if (n <= 0) break;
                m_body.Append(buffer, n);
                left -= n;
            }
            if (left > 0) break;
        }
        // The trailer is not read: the connection is not used again.
        closeSocket();
        return ok;
    }
    if (m_contentLength >= 0) {
        if (m_contentLength >= BodyLimit) {
            m_close = true;
            return refuseSize(static_cast<double>(m_contentLength));
        }
        m_body.Reserve(m_contentLength + 1);
        while (m_body.Length() < m_contentLength) {
            const int left = m_contentLength - m_body.Length();
            const int n = receiveSome(buffer, left < int(sizeof buffer) ? left : int(sizeof buffer), &timedOut);
            if (n <= 0) {
                // Cut short: the body is incomplete and the connection out of step.
                m_close = true;
                return false;
            }
            m_body.Append(buffer, n);
        }
        return true;
    }
    // No length and not chunked: the body ends when the server closes the connection.
    m_close = true;
    for (;;) {
        const int n = receiveSome(buffer, sizeof buffer, &timedOut);
        if (n == 0) return true;
        if (n < 0) return false;
        if (!appendBody(buffer, n)) return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Credentials

bool tHttpClient::AuthorizationHeader(tString& request, const char* method) {
    return m_auth.AppendCredentials(request, "Authorization", method, m_requestTarget, m_user, m_password);
}
