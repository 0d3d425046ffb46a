// A scriptable server for protocol tests. It listens on the loopback address at an ephemeral port,
// accepts the client under test and runs a script step by step in its own thread: expect a message,
// send messages, answer, send raw bytes, stall, close. Every wait is bounded; a failed step stops
// the script and is reported in the result instead of hanging the test. A wait for the client (its
// connection, its next message, its close) is bounded by kClientLimit, never by a few seconds: a
// client on a loaded machine takes many times what it takes on a quiet one, and the wait ends as
// soon as the client does what it waits for. A client that is a program of its own is watched
// (Server::watchClient): once it has ended, the wait fails at once.
//
//   ts::Script script;
//   script.expect(0x8062, 5, ts::parseKinds("HandleC"))
//         .answer(5, {ts::f::Int(1)})
//         .expectAck(5);
//   ts::Server server(std::move(script));
//   server.start();
//   ... connect the client to 127.0.0.1:server.port() ...
//   ts::Result r = server.wait();
//   EXPECT_TRUE(r.ok) << r.text();
#pragma once

#include "tests/server/broker.h"
#include "tests/server/codec.h"
#include "tests/support/clientlimit.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ts {

// A message received from the client, with where it came from.
struct Received {
    Message message;      // fields decoded by the kinds the step gave (empty when none)
    std::string body;     // the field bytes as received
    int pack = 0;         // index of the data pack it travelled in, counted per server from 0
    bool compressed = false;
    bool lastInPack = false;
};

struct Result {
    bool ok = false;
    std::string error;              // the first failure: step number, what it did, what went wrong
    std::vector<std::string> log;   // every step and every pack, in order
    std::vector<Received> received; // messages taken by expect steps
    std::vector<BrokerHello> hellos;
    std::string text() const;       // error and log, for a test's failure message
};

struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One client connection as the steps see it. Steps throw ScriptError on failure.
class Session {
public:
    using Clock = std::chrono::steady_clock;

    void accept();                     // closes the current client, waits for the next one
    void close();                      // closes the current client
    bool connected() const { return fd_ >= 0; }

    Received next();                   // the next message from the client (reads packs as needed)
    std::optional<Received> nextOrClose();  // the same, or nothing when the client closes between packs
    // Whether the client's next message (or its close) is there within `within`: a server that
    // speaks on its own meanwhile waits for it in slices.
    bool arrivesWithin(std::chrono::milliseconds within);
    void sendPack(const std::vector<Message>& messages, Framing framing = Framing::Auto);
    void sendBytes(std::string_view bytes);
    std::string readBytes(std::size_t n);
    void expectEof();                  // the client closes without sending anything more
    void stall(std::chrono::milliseconds ms);

    BrokerHello readHello();           // the hello, and the kind-12 block when the kind asks for it
    void reply(const BrokerReply& reply);

    void log(std::string line);
    Result& result() { return *result_; }
    // The client connection itself, for a benchmark that times raw frames without the decoding
    // of next(); -1 when there is none.
    int socket() const { return fd_; }
    // The bound of every wait for the client (Script::timeout changes it for the later steps).
    std::chrono::milliseconds timeout{kClientLimit};

private:
    friend class Server;
    Session(int listenFd, Result* result, const std::atomic<bool>* abort, std::function<bool()> clientEnded);
    ~Session();
    int waitReadable(int fd, Clock::time_point deadline);  // 1 ready, 0 time-out; throws when aborted
    void readPack();

    int listenFd_;
    int fd_ = -1;
    Result* result_;
    const std::atomic<bool>* abort_;
    // Whether the watched client has ended (Server::watchClient); false while none is watched.
    std::function<bool()> clientEnded_;
    std::deque<Received> pending_;
    int packs_ = 0;
};

struct Step {
    std::string what;
    std::function<void(Session&)> run;
};

// The steps of one test, run in order. The first client is accepted before the first step.
class Script {
public:
    // The next message from the client must have this code and object id; its fields are decoded
    // by `kinds` (and must use up the message exactly); when `fields` is given they must match.
    Script& expect(uint16_t code, uint16_t objectId, std::vector<Kind> kinds = {},
                   std::optional<std::vector<Field>> fields = std::nullopt);
    Script& expect(const MessageSpec& spec, uint16_t objectId,
                   std::optional<std::vector<Field>> fields = std::nullopt);
    // The acknowledgement 0x413A to `objectId`, without fields.
    Script& expectAck(uint16_t objectId);
    // A client's answer: code 0xC16E, the object id, the answer fields.
    Script& expectAnswer(uint16_t objectId, std::vector<Kind> kinds,
                         std::optional<std::vector<Field>> fields = std::nullopt);
    Script& send(std::vector<Message> messages, Framing framing = Framing::Auto);  // one data pack
    Script& send(Message message, Framing framing = Framing::Auto);
    // The server's answer to a waiting message of the client: 0xC16E with the object id.
    Script& answer(uint16_t objectId, std::vector<Field> fields = {});
    Script& sendRaw(std::string bytes);
    Script& stall(std::chrono::milliseconds ms);
    Script& close();
    // Sends the first `keep` bytes of the frame of this pack (default: half of it), then closes.
    Script& closeMidFrame(std::vector<Message> messages, std::size_t keep = 0, Framing framing = Framing::Auto);
    Script& expectClosed();
    Script& accept();  // the next client (after close or on a new connection)
    Script& timeout(std::chrono::milliseconds ms);  // bound of every later wait (default kClientLimit)
    // Broker: receive the hello; `check` may inspect it (faults in the layout fail the step unless
    // `allowFaults` is set).
    Script& expectHello(std::function<void(const BrokerHello&)> check = {}, bool allowFaults = false);
    Script& reply(const BrokerReply& reply);
    Script& expectByte(uint8_t value = 1);  // the acknowledgement byte after a switch or redirect
    Script& call(std::string what, std::function<void(Session&)> run);

    const std::vector<Step>& steps() const { return steps_; }

private:
    std::vector<Step> steps_;
};

class Server {
public:
    struct Options {
        bool ipv6 = false;  // ::1 instead of 127.0.0.1
        bool acceptFirst = true;  // accept the first client before the first step
        // How long that first accept waits (a client on a loaded machine starts slowly).
        std::chrono::milliseconds acceptWithin{kClientLimit};
    };
    explicit Server(Script script, Options options);
    explicit Server(Script script) : Server(std::move(script), Options{}) {}
    ~Server();  // stops a running script and joins
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Before start: an IPv4 address of this host to listen on instead of the loopback address.
    void listenOn(std::string address) { address_ = std::move(address); }
    void start();  // binds, listens and starts the script thread; throws std::runtime_error
    uint16_t port() const { return port_; }
    // The client is a program of its own: `alive` tells whether it still runs (for a child process,
    // childproc::alive). A wait for the client that finds it ended fails at once instead of waiting
    // out its bound. Any time, from any thread.
    void watchClient(std::function<bool()> alive);
    // Waits until the script ends, at most `limit`; a script still running then is stopped and
    // reported as failed. (Its own waits for the client end by kClientLimit each.)
    Result wait(std::chrono::milliseconds limit = 2 * kClientLimit);

private:
    void run();
    Script script_;
    Options options_;
    std::string address_;
    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> abort_{false};
    std::mutex clientMutex_;
    std::function<bool()> clientAlive_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    Result result_;
};

}  // namespace ts
