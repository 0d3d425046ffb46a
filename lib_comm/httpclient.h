#pragma once
// tHttpClient: a small blocking HTTP/1.1 client over tSocket. One client serves one request of its
// user (with its authentication retries); the connection stays open between requests of the same
// client unless the server closes it.
//
// - Requests go out whole (the header in one send, then the body or the file).
// - Replies: a status line "HTTP/1.0" or "HTTP/1.1" (else 998 "Invalid HTTP Version"; a line that
//   is too short or not HTTP: 999 "Invalid HTTP Connection"), header lines, then the body: chunked,
//   by Content-Length, or up to the close of the connection when neither is given. 1xx, 204 and
//   304 replies (and replies to HEAD) have no body.
// - A body of 1 MiB or more is refused ("HttpGet (%f Mb) exceeded the %f Mb limit of data to
//   receive"), whether its length is announced or not; the call fails.
// - Every wait is bounded by the client's time-out (connect, each read, each send).
// - Header names are matched at the start of the line, without regard to case.
// - A 401 reply makes the client repeat the request with credentials (Basic, Digest, NTLM) as
//   offered: at most five requests.
// - Socket failures leave the socket's Winsock number and text in the status (GetStatus).
#include "lib_base/stringz.h"
#include "lib_comm/httpauth.h"

#include <memory>

class tSocket;
class tStringList;

class tHttpClient {
public:
    enum : int { StatusInvalidVersion = 998, StatusInvalidConnection = 999 };
    // Bodies must stay below this size (the largest text a tString holds).
    static constexpr int BodyLimit = 1048576;
    // Line buffer of the status and header lines.
    static constexpr int LineSize = 2048;

    explicit tHttpClient(int timeoutSeconds);
    virtual ~tHttpClient();
    tHttpClient(const tHttpClient&) = delete;
    tHttpClient& operator=(const tHttpClient&) = delete;

    virtual bool IsProxy() const { return false; }
    // Host, port and path of "[http[s]:]//host[:port][/path]"; "[v6address]:port" for IPv6. False
    // for an empty URL, an empty host, a bad port, or control characters.
    virtual bool ParseURL(const tString& url);
    virtual int DefaultPort() const { return 80; }
    virtual bool ReadBody();
    // Opens the connection (or keeps the open one).
    virtual bool Connect(const tString& host, int port);
    virtual bool Get(const char* url, const char* query, tString& body);
    virtual bool Post(const char* url, const char* query, const tString& body, tString& out);
    virtual bool Request(const char* url, const char* method, const char* query, const tString& body, tString& out);
    // POST of a file's bytes as "text/xml".
    virtual bool PostFile(const char* url, const char* query, const char* path, tString& out);
    virtual bool PostFileWithType(const char* url, const char* query, const char* path, const char* contentType,
                                  tString& out);
    // The status of the last request (or the client's own error code) and its text.
    virtual int GetStatus(tString& text) const;
    // Appends the authorization line for the scheme in use; false when the request must not be
    // sent (credentials asked for but none set, or no scheme this client knows).
    virtual bool AuthorizationHeader(tString& request, const char* method);
    // One header line: `line` is trimmed and lower-cased, `received` as it came (without CR LF).
    virtual bool ParseHeaderLine(const tString& line, const tString& received);
    virtual bool OpenTunnel() { return false; }

    // For a header line (as ParseHeaderLine gets it) that starts with `name` ("connection:"): the
    // value after it, trimmed, and when asked the same part of the line as received.
    static bool headerValue(const tString& line, const tString& received, const char* name, tString& value,
                            tString* original = nullptr);

    // Extra header lines ("Name: value"), kept by pointer: the list must outlive the requests.
    void SetHeaders(const tStringList* headers) { m_headers = headers; }
    void SetCredentials(const char* user, const char* password);
    // The status line and header lines of the last reply, as received.
    void GetResponse(tString& text) const { text = m_rawResponse; }
    // Status line, header lines and body of one reply.
    bool ReadResponse();

    const tString& Host() const { return m_host; }
    const tString& Path() const { return m_path; }
    int Port() const { return m_port; }
    const tString& Body() const { return m_body; }
    const tString& ContentType() const { return m_contentType; }
    int ContentLength() const { return m_contentLength; }
    bool WasChunked() const { return m_chunked; }
    bool HasConnection() const { return m_socket != nullptr; }

protected:
    enum class Kind { Get, Request, PostFile };
    struct Call {
        Kind kind;
        const char* url;
        const char* method;
        const char* query;
        const tString* body;
        const char* path;
        const char* contentType;
    };

    // The request loop shared by Get, Request and PostFileWithType (and by the HTTPS client, which
    // adds its protocol steps through the hooks below).
    bool perform(const Call& call, tString& out);
    // Hooks of the loop: before the first attempt (after ParseURL); before each attempt; whether a
    // failed connect or send may be tried again (false: the call fails); after the request went out.
    virtual void beginRequest(const char* url) { (void)url; }
    virtual void beginAttempt() {}
    virtual bool retryAfterFailure() { return false; }
    virtual void requestSent() {}

    // The request line target: the path and "?query".
    tString target(const char* query) const;
    // "Host: host[:port]\r\n" (IPv6 addresses in brackets).
    tString hostLine() const;
    // host[:port] with IPv6 addresses in brackets, for Host and CONNECT.
    tString authority(bool withDefaultPort) const;
    // Sends all bytes; false (status from the socket) when the connection fails.
    bool sendAll(const char* data, int length);
    // One read of at most `size` bytes within the time-out: > 0 bytes, 0 the peer closed, -1 a
    // time-out or a failure (`timedOut` tells which).
    virtual int receiveSome(char* buffer, int size, bool* timedOut);
    // Appends to the body, or logs the limit line and returns false.
    bool appendBody(const char* data, int length);
    bool refuseSize(double bytes);
    void setSocketError();
    void setStatus(int code, const char* text);
    void closeSocket();
    // Bounded connect of a plain socket to host:port with keep-alive and no delay.
    bool connectPlain(const tString& host, int port, tSocket*& socket);
    // The same for a socket already made for its peer (a TLS socket connects and shakes hands);
    // takes it over: it is deleted when the connect fails.
    bool connectWith(tSocket* made, tSocket*& socket);
    // The CONNECT exchange with a proxy over m_socket (connected to the proxy first when there is
    // none): `head` is the request up to its authorization lines, which AuthorizationHeader adds for
    // the method "CONNECT" (m_requestTarget: the tunnel's target). A 407 asks again with
    // `proxyAuth` marked as answered, five requests at most. True when the proxy answered 200: the
    // connection is then the tunnel.
    bool requestTunnel(const tString& proxyHost, int proxyPort, const tString& head, tAuthChallenge& proxyAuth);
    bool bodyExpected() const;
    // One CR LF line of the reply (longer lines than the buffer are joined); false when the peer
    // stopped or the time-out ran out before its end, or the header grew too large.
    bool readLine(tString& line);

    tString m_portText;
    tString m_body;
    tString m_rawResponse;
    tString m_contentType;
    tString m_transferEncoding;
    tString m_connection;
    tString m_password;
    tString m_user;
    int m_timeout;
    int m_contentLength = 0;
    tAuthChallenge m_auth;  // the server's challenges
    const tStringList* m_headers = nullptr;
    tString m_statusText;
    bool m_chunked = false;
    bool m_close = false;
    tString m_path;
    tString m_query;
    tString m_urlRest;
    tString m_host;
    int m_status = 0;
    int m_port = 0;
    tSocket* m_socket = nullptr;
    tSocket* m_tunnel = nullptr;
    tString m_socketHost;     // where the open connection goes
    int m_socketPort = 0;
    tString m_method;         // method of the request in progress
    tString m_requestTarget;  // its request-line target (the Digest uri)
    bool m_badLength = false; // a Content-Length that is not a number
    bool m_nothingReceived = false;  // the last reply ended before its first byte
};
