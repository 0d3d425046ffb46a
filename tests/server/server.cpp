#include "tests/server/server.h"
#include "tests/support/wirecodes.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ts {

namespace {

constexpr auto kSlice = std::chrono::milliseconds(50);  // how often waits look at the abort flag

std::string codeText(uint16_t code) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%04X", code);
    return buf;
}

std::string describe(const Received& r) {
    return "O " + std::to_string(r.message.objectId) + " code " + codeText(r.message.code) + ", " +
           std::to_string(r.body.size()) + " field bytes, pack " + std::to_string(r.pack) +
           (r.compressed ? " (compressed)" : "");
}

}  // namespace

std::string Result::text() const {
    std::string out = ok ? "script passed\n" : "script failed: " + error + "\n";
    for (const std::string& line : log)
        out += "  " + line + "\n";
    return out;
}

// ---- Session ----

Session::Session(int listenFd, Result* result, const std::atomic<bool>* abort, std::function<bool()> clientEnded)
    : listenFd_(listenFd), result_(result), abort_(abort), clientEnded_(std::move(clientEnded)) {}

Session::~Session() {
    close();
}

void Session::log(std::string line) {
    result_->log.push_back(std::move(line));
}

int Session::waitReadable(int fd, Clock::time_point deadline) {
    for (;;) {
        if (abort_->load())
            throw ScriptError("stopped");
        auto now = Clock::now();
        if (now >= deadline)
            return 0;
        auto slice = std::min<Clock::duration>(deadline - now, kSlice);
        pollfd p{fd, POLLIN, 0};
        int rc = ::poll(&p, 1, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(slice).count()) + 1);
        if (rc < 0 && errno != EINTR)
            throw ScriptError(std::string("poll: ") + std::strerror(errno));
        if (rc > 0)
            return 1;
        // (A client that ended while connected shows as its close, read above.)
        if (clientEnded_ && clientEnded_())
            throw ScriptError("the client ended while the server waited for it");
    }
}

void Session::accept() {
    close();
    if (!waitReadable(listenFd_, Clock::now() + timeout))
        throw ScriptError("no client connected within " + std::to_string(timeout.count()) + " ms");
    fd_ = ::accept(listenFd_, nullptr, nullptr);
    if (fd_ < 0)
        throw ScriptError(std::string("accept: ") + std::strerror(errno));
    pending_.clear();
    log("client connected");
}

void Session::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        log("connection closed by the server");
    }
}

std::string Session::readBytes(std::size_t n) {
    if (fd_ < 0)
        throw ScriptError("no client connection");
    std::string out;
    out.reserve(n);
    auto deadline = Clock::now() + timeout;
    char buf[4096];
    while (out.size() < n) {
        if (!waitReadable(fd_, deadline))
            throw ScriptError("time-out after " + std::to_string(timeout.count()) + " ms with " +
                              std::to_string(out.size()) + " of " + std::to_string(n) + " bytes");
        ssize_t got = ::recv(fd_, buf, std::min(sizeof buf, n - out.size()), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw ScriptError(std::string("recv: ") + std::strerror(errno));
        if (got == 0)
            throw ScriptError("client closed the connection after " + std::to_string(out.size()) + " of " +
                              std::to_string(n) + " bytes" + (out.empty() ? "" : ": " + hex(out, 32)));
        out.append(buf, static_cast<std::size_t>(got));
    }
    return out;
}

void Session::sendBytes(std::string_view bytes) {
    if (fd_ < 0)
        throw ScriptError("no client connection");
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw ScriptError(std::string("send: ") + std::strerror(errno));
        sent += static_cast<std::size_t>(n);
    }
}

void Session::readPack() {
    std::string word = readBytes(4);
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i)
        w |= static_cast<uint32_t>(static_cast<uint8_t>(word[i])) << (8 * i);
    uint32_t len = w & 0x7FFFFFFFu;
    if (len > kMaxFrame)
        throw ScriptError("frame word " + hex(word) + " announces " + std::to_string(len) + " bytes");
    std::vector<RawMessage> messages;
    try {
        messages = decodeDataPack(frameBody(w, readBytes(len)));
    } catch (const CodecError& e) {
        throw ScriptError(std::string("bad data pack: ") + e.what());
    }
    bool compressed = (w & 0x80000000u) != 0;
    log("pack " + std::to_string(packs_) + " received: " + std::to_string(len) + " frame bytes" +
        (compressed ? ", compressed" : "") + ", " + std::to_string(messages.size()) + " messages");
    if (messages.empty())
        throw ScriptError("data pack " + std::to_string(packs_) + " holds no message");
    for (std::size_t i = 0; i < messages.size(); ++i) {
        Received r;
        r.message.objectId = messages[i].objectId;
        r.message.code = messages[i].code;
        r.body = std::move(messages[i].body);
        r.pack = packs_;
        r.compressed = compressed;
        r.lastInPack = i + 1 == messages.size();
        pending_.push_back(std::move(r));
    }
    ++packs_;
}

Received Session::next() {
    if (pending_.empty())
        readPack();
    Received r = std::move(pending_.front());
    pending_.pop_front();
    log("received " + describe(r));
    return r;
}

std::optional<Received> Session::nextOrClose() {
    if (pending_.empty()) {
        if (fd_ < 0)
            throw ScriptError("no client connection");
        if (!waitReadable(fd_, Clock::now() + timeout))
            throw ScriptError("no message within " + std::to_string(timeout.count()) + " ms");
        char c;
        ssize_t n = ::recv(fd_, &c, 1, MSG_PEEK);
        if (n == 0 || (n < 0 && errno == ECONNRESET)) {
            log("client closed the connection");
            ::close(fd_);
            fd_ = -1;
            return std::nullopt;
        }
    }
    return next();
}

bool Session::arrivesWithin(std::chrono::milliseconds within) {
    if (!pending_.empty())
        return true;
    if (fd_ < 0)
        throw ScriptError("no client connection");
    return waitReadable(fd_, Clock::now() + within) != 0;
}

void Session::sendPack(const std::vector<Message>& messages, Framing framing) {
    std::string frame;
    try {
        frame = encodeFrame(encodeDataPack(messages), framing);
    } catch (const CodecError& e) {
        throw ScriptError(std::string("cannot encode: ") + e.what());
    }
    std::string what;
    for (const Message& m : messages)
        what += " O " + std::to_string(m.objectId) + " " + codeText(m.code);
    log("sending pack of " + std::to_string(frame.size()) + " bytes:" + what);
    sendBytes(frame);
}

void Session::expectEof() {
    if (fd_ < 0)
        throw ScriptError("no client connection");
    auto deadline = Clock::now() + timeout;
    char buf[256];
    for (;;) {
        if (!waitReadable(fd_, deadline))
            throw ScriptError("client did not close within " + std::to_string(timeout.count()) + " ms");
        ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (n < 0 && errno == ECONNRESET)) {
            log("client closed the connection");
            ::close(fd_);
            fd_ = -1;
            return;
        }
        if (n < 0)
            throw ScriptError(std::string("recv: ") + std::strerror(errno));
        throw ScriptError("client sent " + hex(std::string_view(buf, static_cast<std::size_t>(n)), 32) +
                          " instead of closing");
    }
}

void Session::stall(std::chrono::milliseconds ms) {
    auto end = Clock::now() + ms;
    while (Clock::now() < end) {
        if (abort_->load())
            throw ScriptError("stopped");
        std::this_thread::sleep_for(std::min<Clock::duration>(end - Clock::now(), kSlice));
    }
}

BrokerHello Session::readHello() {
    std::string hello = readBytes(kHelloSize);
    std::string extra;
    if (static_cast<uint8_t>(hello[15]) == kExtraBlockKind)
        extra = readBytes(kExtraSize);
    BrokerHello h = parseHello(hello, extra);
    log("hello: kind " + std::to_string(h.kind) + ", user \"" + h.user + "\", computer \"" + h.computer +
        "\", first attempt " + std::to_string(h.firstAttempt) + (h.hasExtra ? ", with extra block" : ""));
    result_->hellos.push_back(h);
    return h;
}

void Session::reply(const BrokerReply& reply) {
    log("broker reply: status " + std::to_string(reply.status) + ", host \"" + reply.host + "\", port \"" +
        reply.port + "\", tls " + (reply.tlsSwitch ? "1" : "0"));
    sendBytes(reply.encode());
}

// ---- Script ----

Script& Script::call(std::string what, std::function<void(Session&)> run) {
    steps_.push_back({std::move(what), std::move(run)});
    return *this;
}

Script& Script::expect(uint16_t code, uint16_t objectId, std::vector<Kind> kinds,
                       std::optional<std::vector<Field>> fields) {
    std::string what = "expect O " + std::to_string(objectId) + " code " + codeText(code);
    return call(what, [=](Session& s) {
        Received r = s.next();
        if (r.message.code != code || r.message.objectId != objectId)
            throw ScriptError("got O " + std::to_string(r.message.objectId) + " code " + codeText(r.message.code) +
                              " with fields " + hex(r.body, 48));
        try {
            r.message.fields = decodeFields(r.body, kinds);
        } catch (const CodecError& e) {
            throw ScriptError(std::string(e.what()) + "; fields " + hex(r.body, 64));
        }
        if (fields) {
            if (fields->size() != kinds.size())
                throw ScriptError("the step gives " + std::to_string(fields->size()) + " values for " +
                                  std::to_string(kinds.size()) + " kinds");
            for (std::size_t i = 0; i < kinds.size(); ++i)
                if (!(r.message.fields[i] == (*fields)[i]))
                    throw ScriptError("field " + std::to_string(i + 1) + " is " + toString(r.message.fields[i]) +
                                      ", expected " + toString((*fields)[i]));
        }
        s.result().received.push_back(std::move(r));
    });
}

Script& Script::expect(const MessageSpec& spec, uint16_t objectId, std::optional<std::vector<Field>> fields) {
    return expect(spec.code, objectId, spec.request, std::move(fields));
}

Script& Script::expectAck(uint16_t objectId) {
    return expect(wire::ZR_ACKL, objectId, {}, std::vector<Field>{});
}

Script& Script::expectAnswer(uint16_t objectId, std::vector<Kind> kinds, std::optional<std::vector<Field>> fields) {
    return expect(wire::ZR_RETURN, objectId, std::move(kinds), std::move(fields));
}

Script& Script::send(std::vector<Message> messages, Framing framing) {
    return call("send " + std::to_string(messages.size()) + " message(s)",
                [messages = std::move(messages), framing](Session& s) { s.sendPack(messages, framing); });
}

Script& Script::send(Message message, Framing framing) {
    return send(std::vector<Message>{std::move(message)}, framing);
}

Script& Script::answer(uint16_t objectId, std::vector<Field> fields) {
    return send(Message{objectId, wire::ZR_RETURN, std::move(fields)});
}

Script& Script::sendRaw(std::string bytes) {
    return call("send " + std::to_string(bytes.size()) + " raw bytes",
                [bytes = std::move(bytes)](Session& s) { s.sendBytes(bytes); });
}

Script& Script::stall(std::chrono::milliseconds ms) {
    return call("stall " + std::to_string(ms.count()) + " ms", [ms](Session& s) { s.stall(ms); });
}

Script& Script::close() {
    return call("close", [](Session& s) { s.close(); });
}

Script& Script::closeMidFrame(std::vector<Message> messages, std::size_t keep, Framing framing) {
    return call("close mid-frame", [=](Session& s) {
        std::string frame = encodeFrame(encodeDataPack(messages), framing);
        std::size_t n = keep ? std::min(keep, frame.size() - 1) : frame.size() / 2;
        s.log("sending " + std::to_string(n) + " of the " + std::to_string(frame.size()) + " frame bytes");
        s.sendBytes(std::string_view(frame).substr(0, n));
        s.close();
    });
}

Script& Script::expectClosed() {
    return call("expect the client to close", [](Session& s) { s.expectEof(); });
}

Script& Script::accept() {
    return call("accept", [](Session& s) { s.accept(); });
}

Script& Script::timeout(std::chrono::milliseconds ms) {
    return call("time-out " + std::to_string(ms.count()) + " ms", [ms](Session& s) { s.timeout = ms; });
}

Script& Script::expectHello(std::function<void(const BrokerHello&)> check, bool allowFaults) {
    return call("expect hello", [=](Session& s) {
        BrokerHello h = s.readHello();
        if (!allowFaults && !h.faults.empty()) {
            std::string all;
            for (const std::string& f : h.faults)
                all += (all.empty() ? "" : "; ") + f;
            throw ScriptError("hello breaks the layout: " + all + "; bytes " + hex(h.raw, 200));
        }
        if (check)
            check(h);
    });
}

Script& Script::reply(const BrokerReply& reply) {
    return call("broker reply", [reply](Session& s) { s.reply(reply); });
}

Script& Script::expectByte(uint8_t value) {
    return call("expect byte " + std::to_string(value), [value](Session& s) {
        std::string b = s.readBytes(1);
        if (static_cast<uint8_t>(b[0]) != value)
            throw ScriptError("got byte " + hex(b) + ", expected " + std::to_string(value));
    });
}

// ---- Server ----

Server::Server(Script script, Options options) : script_(std::move(script)), options_(options) {}

Server::~Server() {
    abort_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listenFd_ >= 0)
        ::close(listenFd_);
}

void Server::start() {
    if (listenFd_ >= 0)
        throw std::runtime_error("test server already started");
    int family = options_.ipv6 ? AF_INET6 : AF_INET;
    listenFd_ = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0)
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    sockaddr_storage addr{};
    socklen_t len;
    if (options_.ipv6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
        a->sin6_family = AF_INET6;
        a->sin6_addr = in6addr_loopback;
        len = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&addr);
        a->sin_family = AF_INET;
        a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (!address_.empty() && ::inet_pton(AF_INET, address_.c_str(), &a->sin_addr) != 1) {
            ::close(listenFd_);
            listenFd_ = -1;
            throw std::runtime_error("not an IPv4 address: " + address_);
        }
        len = sizeof *a;
    }
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), len) < 0 || ::listen(listenFd_, 8) < 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) < 0) {
        std::string err = std::strerror(errno);
        ::close(listenFd_);
        listenFd_ = -1;
        throw std::runtime_error("cannot listen on the loopback address: " + err);
    }
    port_ = ntohs(options_.ipv6 ? reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port
                                : reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
    thread_ = std::thread([this] { run(); });
}

void Server::run() {
    Result r;
    {
        Session s(listenFd_, &r, &abort_, [this] {
            std::lock_guard lock(clientMutex_);
            return clientAlive_ && !clientAlive_();
        });
        std::size_t i = 0;
        const std::vector<Step>& steps = script_.steps();
        try {
            if (options_.acceptFirst) {
                const auto usual = s.timeout;
                s.timeout = options_.acceptWithin;
                s.accept();
                s.timeout = usual;
            }
            for (; i < steps.size(); ++i) {
                r.log.push_back("step " + std::to_string(i + 1) + ": " + steps[i].what);
                steps[i].run(s);
            }
            r.ok = true;
        } catch (const std::exception& e) {
            r.error = i < steps.size() ? "step " + std::to_string(i + 1) + " (" + steps[i].what + "): " + e.what()
                                       : std::string(e.what());
            r.log.push_back("FAILED: " + r.error);
        }
    }
    std::lock_guard lock(mutex_);
    result_ = std::move(r);
    done_ = true;
    cv_.notify_all();
}

void Server::watchClient(std::function<bool()> alive) {
    std::lock_guard lock(clientMutex_);
    clientAlive_ = std::move(alive);
}

Result Server::wait(std::chrono::milliseconds limit) {
    if (!thread_.joinable()) {
        if (!done_)
            result_.error = "the test server was not started";
        return result_;
    }
    bool finished;
    {
        std::unique_lock lock(mutex_);
        finished = cv_.wait_for(lock, limit, [this] { return done_; });
    }
    if (!finished)
        abort_ = true;
    thread_.join();
    if (!finished) {
        result_.ok = false;
        result_.error = "script did not finish within " + std::to_string(limit.count()) + " ms (" + result_.error + ")";
    }
    return result_;
}

}  // namespace ts
