#pragma once
// Real HTTP peers for the HTTP client tests: lighttpd (HTTP, HTTPS, CGI with chunked replies,
// Basic and Digest authentication), tinyproxy and squid (proxies with CONNECT and proxy
// authentication). Each runs in the foreground from a private temporary folder with its own
// configuration, on 127.0.0.1 and a free ephemeral port; readiness waits are bounded, and the
// destructor always stops the process (childproc::Background: SIGTERM, then SIGKILL) and removes
// the folder.
//
// A peer that is not installed or does not start reports it through `missing`, with its own
// output: the test passes it to LF_UNAVAILABLE (tests/support/unavailable.h), which fails under CI
// (scripts/install-deps.sh installs them all).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <openssl/evp.h>
#include "lib_comm/sslconfig.h"
#include "tests/support/childproc.h"
#include "tests/support/loopback.h"
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace httpservices {

inline std::string md5Hex(const std::string& text) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    EVP_Digest(text.data(), text.size(), d, &n, EVP_md5(), nullptr);
    std::string hex;
    char b[3];
    for (unsigned i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", d[i]);
        hex += b;
    }
    return hex;
}

inline std::string findProgram(const std::string& name) {
    for (const char* dir : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/", "/usr/local/sbin/", "/usr/local/bin/"}) {
        std::string p = std::string(dir) + name;
        if (::access(p.c_str(), X_OK) == 0) return p;
    }
    return "";
}

// A free TCP port on 127.0.0.1 (bound to port 0 and released); -1 when none could be had.
inline int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

inline bool portOpen(int port) {
    const int fd = connectToLoopback(port);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

inline void writeFile(const std::string& path, const std::string& text, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary) << text;
    ::chmod(path.c_str(), mode);
}

inline std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A private folder, removed with everything in it.
struct Folder {
    std::string path;
    Folder() {
        std::string t = (std::filesystem::temp_directory_path() / "lf-peer-XXXXXX").string();
        if (char* m = ::mkdtemp(t.data())) path = m;
        ::chmod(path.c_str(), 0755);  // daemons that drop privileges still read their files
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// The command line of a peer that ends with the test program, even when the test program dies
// without running its destructors (setpriv's parent-death signal, when setpriv is there).
inline std::vector<std::string> tiedToTest(std::vector<std::string> args) {
    const std::string setpriv = findProgram("setpriv");
    if (setpriv.empty()) return args;
    args.insert(args.begin(), {setpriv, "--pdeathsig", "KILL", "--"});
    return args;
}

// Waits (bounded) until the port accepts connections; false when the process ended first.
inline bool waitForPort(childproc::Background& process, int port) {
    return process.waitReady([&] { return portOpen(port); });
}

// A test CA and a server certificate for 127.0.0.1 and localhost, made with the openssl program.
struct Certificates {
    std::string ca, serverPem, error;
    explicit Certificates(const Folder& dir) {
        const std::string openssl = findProgram("openssl");
        if (openssl.empty()) {
            error = "openssl is not installed";
            return;
        }
        writeFile(dir / "san.cnf", "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
        const std::vector<std::vector<std::string>> steps = {
            {openssl, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=lumen-test-ca",
             "-keyout", dir / "ca.key", "-out", dir / "ca.pem"},
            {openssl, "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-keyout", dir / "server.key",
             "-out", dir / "server.csr"},
            {openssl, "x509", "-req", "-days", "2", "-in", dir / "server.csr", "-CA", dir / "ca.pem", "-CAkey",
             dir / "ca.key", "-CAcreateserial", "-extfile", dir / "san.cnf", "-out", dir / "server.crt"},
        };
        for (const auto& step : steps)
            if (childproc::run(step, dir / "openssl.log") != 0) {
                error = "openssl failed: " + readAll(dir / "openssl.log");
                return;
            }
        writeFile(dir / "server.pem", readAll(dir / "server.crt") + readAll(dir / "server.key"), 0644);
        ca = dir / "ca.pem";
        serverPem = dir / "server.pem";
    }
    // A client certificate "CN=<name>" issued by the CA, in `crt` and its key in `key` (files of
    // `dir`); false with the reason in `error`.
    bool client(const Folder& dir, const std::string& name, std::string& crt, std::string& key) {
        crt = dir / "client.crt";
        key = dir / "client.key";
        for (const auto& step : std::vector<std::vector<std::string>>{
                 {"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + name, "-keyout", key, "-out",
                  dir / "client.csr"},
                 {"openssl", "x509", "-req", "-days", "2", "-in", dir / "client.csr", "-CA", ca, "-CAkey", dir / "ca.key",
                  "-CAcreateserial", "-out", crt}})
            if (childproc::run(step, dir / "client.log") != 0) {
                error = "openssl failed: " + readAll(dir / "client.log");
                return false;
            }
        return true;
    }
};

// lighttpd: /hello.txt, /basic/ and /digest/ (user "alice", password "wonder land", realm
// "lumen"), /echo.sh (a CGI that answers the request body, streamed: chunked for HTTP/1.1),
// /basic/env.sh (a CGI that answers the request's X- headers, user, query, client certificate
// name, method and body), and an HTTPS port when certificates are given; with
// `requireClientCertificate` that port asks for a client certificate issued by the test CA.
class Lighttpd {
public:
    static constexpr const char* User = "alice";
    static constexpr const char* Password = "wonder land";
    static constexpr const char* Realm = "lumen";
    static constexpr const char* Hello = "hello from lighttpd\n";

    std::string missing;
    int port = 0;
    int tlsPort = 0;

    explicit Lighttpd(const Certificates* certificates = nullptr, bool requireClientCertificate = false) {
        const std::string program = findProgram("lighttpd");
        if (program.empty()) {
            missing = "lighttpd is not installed";
            return;
        }
        const std::string docs = m_dir / "docs";
        std::filesystem::create_directories(docs + "/basic");
        std::filesystem::create_directories(docs + "/digest");
        writeFile(docs + "/hello.txt", Hello);
        writeFile(docs + "/basic/secret.txt", "basic secret\n");
        writeFile(docs + "/digest/secret.txt", "digest secret\n");
        writeFile(docs + "/echo.sh",
                  "printf 'Content-Type: text/plain\\r\\nX-Echo: yes\\r\\n\\r\\n'\n"
                  "printf '%s:' \"$REQUEST_METHOD\"\nsleep 0.1\nhead -c \"${CONTENT_LENGTH:-0}\"\n");
        writeFile(docs + "/basic/env.sh",
                  "printf 'Content-Type: text/plain\\r\\n\\r\\n'\nenv | grep -E '^(HTTP_X_|REMOTE_USER=|QUERY_STRING=|SSL_CLIENT_S_DN_CN=)' | sort\n"
                  "printf '%s:' \"$REQUEST_METHOD\"\nhead -c \"${CONTENT_LENGTH:-0}\"\n");
        writeFile(m_dir / "htdigest",
                  std::string(User) + ":" + Realm + ":" + md5Hex(std::string(User) + ":" + Realm + ":" + Password) + "\n");
        port = freePort();
        std::string conf = "server.document-root = \"" + docs + "\"\n"
                           "server.bind = \"127.0.0.1\"\n"
                           "server.port = " + std::to_string(port) + "\n"
                           "server.errorlog = \"" + (m_dir / "error.log") + "\"\n"
                           "server.modules = (\"mod_auth\", \"mod_authn_file\", \"mod_cgi\", \"mod_openssl\", \"mod_accesslog\")\n"
                           "accesslog.filename = \"" + (m_dir / "access.log") + "\"\n"
                           "mimetype.assign = (\".txt\" => \"text/plain\", \".html\" => \"text/html\")\n"
                           "cgi.assign = (\".sh\" => \"/bin/sh\")\n"
                           "server.stream-response-body = 2\n"
                           "auth.backend = \"htdigest\"\n"
                           "auth.backend.htdigest.userfile = \"" + (m_dir / "htdigest") + "\"\n"
                           "auth.require = (\"/basic/\" => (\"method\" => \"basic\", \"realm\" => \"lumen\", \"require\" => \"valid-user\"),\n"
                           "                \"/digest/\" => (\"method\" => \"digest\", \"realm\" => \"lumen\", \"require\" => \"valid-user\"))\n";
        if (certificates) {
            tlsPort = freePort();
            conf += "$SERVER[\"socket\"] == \"127.0.0.1:" + std::to_string(tlsPort) + "\" {\n"
                    "  ssl.engine = \"enable\"\n  ssl.pemfile = \"" + certificates->serverPem + "\"\n";
            if (requireClientCertificate)
                conf += "  ssl.ca-file = \"" + certificates->ca + "\"\n  ssl.verifyclient.activate = \"enable\"\n"
                        "  ssl.verifyclient.enforce = \"enable\"\n";
            conf += "}\n";
        }
        writeFile(m_dir / "lighttpd.conf", conf);
        if (!m_process.start(tiedToTest({program, "-D", "-f", m_dir / "lighttpd.conf"}), m_dir / "out.log") ||
            !waitForPort(m_process, port) || (tlsPort && !waitForPort(m_process, tlsPort)))
            missing = "lighttpd did not start: " + readAll(m_dir / "out.log") + readAll(m_dir / "error.log");
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    std::string tlsUrl(const std::string& path, const char* host = "127.0.0.1") const {
        return "https://" + std::string(host) + ":" + std::to_string(tlsPort) + path;
    }
    std::string errorLog() const { return readAll(m_dir / "error.log"); }
    // The folder the pages are served from.
    std::string docs() const { return m_dir / "docs"; }
    // Requests served so far (lines of the access log).
    int requests() const {
        const std::string log = readAll(m_dir / "access.log");
        return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
    }

private:
    Folder m_dir;
    childproc::Background m_process;
};


// tinyproxy on a free port; with a user, Basic proxy authentication (the only scheme it has).
class Tinyproxy {
public:
    std::string missing;
    int port = 0;

    explicit Tinyproxy(const std::string& user = "", const std::string& password = "") {
        const std::string program = findProgram("tinyproxy");
        if (program.empty()) {
            missing = "tinyproxy is not installed";
            return;
        }
        port = freePort();
        std::string conf = "Port " + std::to_string(port) + "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\n"
                           "Allow 127.0.0.1\nLogLevel Info\nLogFile \"" + (m_dir / "tinyproxy.log") + "\"\n";
        if (!user.empty()) conf += "BasicAuth " + user + " " + password + "\n";
        writeFile(m_dir / "tinyproxy.conf", conf);
        if (!m_process.start(tiedToTest({program, "-d", "-c", m_dir / "tinyproxy.conf"}), m_dir / "out.log") ||
            !waitForPort(m_process, port))
            missing = "tinyproxy did not start: " + readAll(m_dir / "out.log");
    }
    std::string log() const { return readAll(m_dir / "tinyproxy.log"); }

private:
    Folder m_dir;
    childproc::Background m_process;
};

// squid with a private configuration: no disk cache, 127.0.0.1 only, logs in its folder, in the
// foreground (-N); proxy authentication "basic" or "digest" (realm "lumen") for one user.
class Squid {
public:
    std::string missing;
    int port = 0;

    Squid(const std::string& scheme, const std::string& user, const std::string& password) {
        const std::string program = findProgram("squid");
        const std::string helpers = "/usr/lib/squid/";
        if (program.empty()) {
            missing = "squid is not installed";
            return;
        }
        const std::string openssl = findProgram("openssl");
        // squid drops root for its own user: that user writes the logs here.
        if (::geteuid() == 0) {
            if (passwd* pw = ::getpwnam("proxy")) {
                if (::chown(m_dir.path.c_str(), pw->pw_uid, pw->pw_gid) != 0) missing = "cannot hand the folder to squid";
            }
        }
        std::string auth;
        if (scheme == "basic") {
            if (childproc::run({openssl, "passwd", "-apr1", password}, m_dir / "hash") != 0) {
                missing = "openssl passwd failed";
                return;
            }
            std::string hash = readAll(m_dir / "hash");
            while (!hash.empty() && (hash.back() == '\n' || hash.back() == '\r')) hash.pop_back();
            writeFile(m_dir / "passwd", user + ":" + hash + "\n");
            auth = "auth_param basic program " + helpers + "basic_ncsa_auth " + (m_dir / "passwd") + "\n"
                   "auth_param basic children 2 startup=1 idle=1\nauth_param basic realm lumen\n";
        } else {
            writeFile(m_dir / "digest", user + ":" + password + "\n");
            auth = "auth_param digest program " + helpers + "digest_file_auth " + (m_dir / "digest") + "\n"
                   "auth_param digest children 2 startup=1 idle=1\nauth_param digest realm lumen\n";
        }
        port = freePort();
        const std::string conf = "http_port 127.0.0.1:" + std::to_string(port) + "\n"
                                 "pid_filename none\n"
                                 "access_log stdio:" + (m_dir / "access.log") + "\n"
                                 "cache_log " + (m_dir / "cache.log") + "\n"
                                 "cache_store_log none\ncache deny all\ncache_mem 8 MB\n"
                                 "coredump_dir " + m_dir.path + "\n"
                                 "pinger_enable off\nshutdown_lifetime 0 seconds\n" + auth +
                                 "acl authed proxy_auth REQUIRED\nhttp_access allow authed\nhttp_access deny all\n";
        writeFile(m_dir / "squid.conf", conf);
        if (!m_process.start(tiedToTest({program, "-N", "-f", m_dir / "squid.conf"}), m_dir / "out.log") ||
            !waitForPort(m_process, port))
            missing = "squid did not start: " + readAll(m_dir / "out.log") + readAll(m_dir / "cache.log");
    }
    std::string accessLog() const { return readAll(m_dir / "access.log"); }
    // The access log once it holds `text` (squid writes a tunnel's line only when the tunnel has
    // closed, a moment after the client let it go), or as it stands when the wait gave up.
    std::string accessLogWith(const std::string& text) {
        m_process.waitReady([&] { return accessLog().find(text) != std::string::npos; });
        return accessLog();
    }

private:
    Folder m_dir;
    childproc::Background m_process;
};

// What the HTTPS session tests stand on: lighttpd over TLS asking for a client certificate of a
// fresh test CA, that certificate, and squid asking for basic credentials ("pxuser"/"pxsecret").
// `unavailable` names a peer that could not be made or started; `failure` a set-up step that failed.
struct HttpsPeers {
    Folder dir;
    Certificates certs{dir};
    std::string clientCrt, clientKey;
    std::unique_ptr<Lighttpd> server;
    std::unique_ptr<Squid> proxy;
    std::string unavailable, failure;

    HttpsPeers() {
        if (!certs.error.empty()) {
            unavailable = certs.error;
            return;
        }
        if (!certs.client(dir, "lumen client", clientCrt, clientKey)) {
            failure = "client certificate: " + certs.error;
            return;
        }
        server = std::make_unique<Lighttpd>(&certs, true);
        if (!server->missing.empty()) {
            unavailable = server->missing;
            return;
        }
        proxy = std::make_unique<Squid>("basic", "pxuser", "pxsecret");
        if (!proxy->missing.empty()) unavailable = proxy->missing;
    }

    // Fresh TLS settings of the process that trust the test CA.
    void trustTestCa() const {
        sslCleanup();
        tWaiting guard(&sslConfigLock());
        GetSSLConfig().SetCAFile(certs.ca.c_str());
    }
};

} // namespace httpservices
