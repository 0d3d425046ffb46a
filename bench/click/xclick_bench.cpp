// A click on a crowded form from real X input, the whole client beside a bare Qt button: both are
// processes of their own on a private Xvfb with a window manager (jwm), and the pointer input comes
// from this program through the X server's XTest extension, as a user's would come:
//   ClickToWireX/N  a click on a push button of the client's form of N aligned controls (5, 500; the
//                   program `lumenfront` on the xcb platform in a real session against the test
//                   server), from the injection of the button's release to the arrival at the
//                   server's socket of the first bytes it causes (the window's and every aligned
//                   control's ZR_UPDATESERVERCOORDS, then ZR_CLICK, in one frame); in turn with it
//                   (which goes first alternates) a click on the bare program's button
//                   (`lf-bare-click`), from the injection of its release until its bytes arrive at
//                   its socket. Counters: the medians (client_ms, bare_ms) and their ratio (x_bare,
//                   the goal at most 1.3).
// The client's bytes pass a relay in this program that notes when they come, so that the test
// server's decoding is not timed; the bare program's come straight to a socket read the same way.
// Before each release the pointer is moved onto the button and pressed, and both settle, on both
// sides alike.
// The CTest run (LF_BENCH_QUICK set) makes a few clicks on forms of at most 20 controls; by hand: 60
// on 5 and on 500.
#include "bench/windows/buttonform.h"
#include "tests/server/server.h"
#include "tests/support/childproc.h"
#include "tests/support/ci.h"
#include "tests/support/loopback.h"
#include "tests/support/wirecodes.h"
#include "tests/support/xvfb.h"

#include <benchmark/benchmark.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using namespace buttonform;


bool quick() { return std::getenv("LF_BENCH_QUICK") != nullptr; }

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string tail(const std::string& text, size_t n = 2000) { return text.size() > n ? text.substr(text.size() - n) : text; }

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(200us);
    }
    return true;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The moments at which bytes came on a connection after the benchmark said it awaits them (one per
// wait: the first read after it).
struct Arrivals {
    std::atomic<bool> awaiting{false};
    std::mutex lock;
    std::vector<Clock::time_point> at;
    void noteRead() {
        if (awaiting.exchange(false)) {
            std::lock_guard<std::mutex> g(lock);
            at.push_back(Clock::now());
        }
    }
    size_t count() {
        std::lock_guard<std::mutex> g(lock);
        return at.size();
    }
    Clock::time_point last() {
        std::lock_guard<std::mutex> g(lock);
        return at.back();
    }
};

bool sendAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t sent = ::send(fd, p, n, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        p += sent;
        n -= size_t(sent);
    }
    return true;
}

// Passes one connection through to the test server, noting when the client's bytes come.
class Relay {
public:
    explicit Relay(uint16_t serverPort) : m_serverPort(serverPort) {
        int port = 0;
        m_listener = listenOnLoopback(&port);
        m_port = static_cast<uint16_t>(port);
        m_thread = std::thread([this] { run(); });
    }
    ~Relay() {
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_stopping = true;
            ::shutdown(m_listener, SHUT_RDWR);
            for (int fd : {m_client, m_server})
                if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
        }
        m_thread.join();
        if (m_down.joinable()) m_down.join();
        for (int fd : {m_client, m_server, m_listener})
            if (fd >= 0) ::close(fd);
    }
    uint16_t port() const { return m_port; }
    Arrivals up;

private:
    void run() {
        const int c = ::accept(m_listener, nullptr, nullptr);
        if (c < 0) return;
        const int s = connectToLoopback(m_serverPort);
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_client = c;
            m_server = s;
            if (m_stopping || s < 0) {
                ::shutdown(c, SHUT_RDWR);
                return;
            }
        }
        m_down = std::thread([c, s] { pump(s, c, nullptr); });
        pump(c, s, &up);
    }
    static void pump(int from, int to, Arrivals* arrivals) {
        std::vector<char> buffer(1 << 16);
        for (;;) {
            const ssize_t n = ::recv(from, buffer.data(), buffer.size(), 0);
            if (n <= 0) break;
            if (arrivals) arrivals->noteRead();
            if (!sendAll(to, buffer.data(), size_t(n))) break;
        }
        ::shutdown(to, SHUT_WR);  // the close goes on to the other side
    }
    uint16_t m_serverPort, m_port = 0;
    int m_listener = -1, m_client = -1, m_server = -1;
    bool m_stopping = false;
    std::mutex m_lock;
    std::thread m_thread, m_down;
};

// The other end of the bare program's connection, noting when its bytes come.
class BareSocket {
public:
    BareSocket() {
        int port = 0;
        m_listener = listenOnLoopback(&port);
        m_port = static_cast<uint16_t>(port);
        m_thread = std::thread([this] {
            const int c = ::accept(m_listener, nullptr, nullptr);
            {
                std::lock_guard<std::mutex> g(m_lock);
                m_peer = c;
                if (c < 0 || m_stopping) return;
            }
            char buffer[256];
            while (::recv(c, buffer, sizeof buffer, 0) > 0) bytes.noteRead();
        });
    }
    ~BareSocket() {
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_stopping = true;
            ::shutdown(m_listener, SHUT_RDWR);
            if (m_peer >= 0) ::shutdown(m_peer, SHUT_RDWR);
        }
        m_thread.join();
        if (m_peer >= 0) ::close(m_peer);
        ::close(m_listener);
    }
    uint16_t port() const { return m_port; }
    Arrivals bytes;

private:
    int m_listener = -1, m_peer = -1;
    uint16_t m_port = 0;
    bool m_stopping = false;
    std::mutex m_lock;
    std::thread m_thread;
};

// A program of the benchmark: its input on a pipe (closed to end the bare program), its output and
// errors into a file.
struct Child {
    pid_t pid = -1;
    int in = -1;
    std::string output;
    Child(const std::vector<std::string>& args, const std::vector<std::string>& env, std::string out) : output(std::move(out)) {
        int toChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        std::vector<char*> argv, envp;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        in = toChild[1];
    }
    ~Child() { stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    bool running() const { return pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0; }
    void stop() {
        if (in >= 0) ::close(in);
        in = -1;
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        childproc::wait(pid, 5000);
        pid = -1;
    }
};

// The X side: the windows of a process and pointer input through XTest.
class XInput {
public:
    explicit XInput(const std::string& display) : m_d(::XOpenDisplay(display.c_str())) {}
    ~XInput() {
        if (m_d) ::XCloseDisplay(m_d);
    }
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;
    bool open() const { return m_d != nullptr; }
    bool hasXTest() const {
        int event, error, major, minor;
        return m_d && ::XTestQueryExtension(m_d, &event, &error, &major, &minor);
    }
    // Whether a window manager has announced itself on the root window.
    bool managed() const {
        const std::vector<unsigned long> check = property(root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
        return !check.empty();
    }
    struct Place {
        int x = 0, y = 0, width = 0, height = 0;
    };
    // The screen position of the largest window of the process that is shown (the client area, as
    // the program laid it out).
    std::optional<Place> windowOf(pid_t pid) const {
        std::optional<std::pair<Window, Place>> w = windowAndPlaceOf(pid);
        if (!w) return std::nullopt;
        return w->second;
    }
    // Makes the process's window at least the size given, as a user would drag its border.
    void growWindowOf(pid_t pid, int width, int height) const {
        std::optional<std::pair<Window, Place>> w = windowAndPlaceOf(pid);
        if (!w || (w->second.width >= width && w->second.height >= height)) return;
        ::XResizeWindow(m_d, w->first, unsigned(std::max(width, w->second.width)), unsigned(std::max(height, w->second.height)));
        ::XSync(m_d, False);
    }
    std::optional<std::pair<Window, Place>> windowAndPlaceOf(pid_t pid) const {
        std::optional<std::pair<Window, Place>> best;
        for (unsigned long w : property(root(), "_NET_CLIENT_LIST", XA_WINDOW)) {
            const std::vector<unsigned long> owner = property(w, "_NET_WM_PID", XA_CARDINAL);
            XWindowAttributes a;
            if (owner.empty() || pid_t(owner[0]) != pid || !::XGetWindowAttributes(m_d, w, &a) ||
                a.map_state != IsViewable)
                continue;
            int x = 0, y = 0;
            Window child;
            ::XTranslateCoordinates(m_d, w, root(), 0, 0, &x, &y, &child);
            if (!best || a.width * a.height > best->second.width * best->second.height)
                best = std::make_pair(Window(w), Place{x, y, a.width, a.height});
        }
        return best;
    }
    void moveTo(int x, int y) const {
        ::XTestFakeMotionEvent(m_d, -1, x, y, CurrentTime);
        ::XSync(m_d, False);
    }
    void press() const {
        ::XTestFakeButtonEvent(m_d, 1, True, CurrentTime);
        ::XSync(m_d, False);
    }
    // The release goes out now (written to the X server), without waiting for its reply.
    void release() const {
        ::XTestFakeButtonEvent(m_d, 1, False, CurrentTime);
        ::XFlush(m_d);
    }

private:
    Window root() const { return DefaultRootWindow(m_d); }
    std::vector<unsigned long> property(Window w, const char* name, Atom type) const {
        std::vector<unsigned long> out;
        Atom actual;
        int format;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (::XGetWindowProperty(m_d, w, ::XInternAtom(m_d, name, False), 0, 4096, False, type, &actual, &format,
                                 &count, &after, &data) == Success &&
            data && format == 32) {
            const auto* values = reinterpret_cast<const unsigned long*>(data);
            out.assign(values, values + count);
        }
        if (data) ::XFree(data);
        return out;
    }
    Display* m_d;
};

// The display of one run: a private Xvfb and the window manager. `failure` says why it is missing.
class Desktop {
public:
    explicit Desktop(const std::string& dir) : m_dir(dir) {
        m_x = std::make_unique<XvfbServer>(dir, std::vector<std::string>{"1920x1080x24"});
        if (!m_x->failure.empty()) {
            failure = m_x->failure;
            return;
        }
        input = std::make_unique<XInput>(m_x->display);
        if (!input->open() || !input->hasXTest()) {
            failure = "no XTest extension on the private Xvfb " + m_x->display;
            return;
        }
        const char* old = std::getenv("DISPLAY");
        const std::string saved = old ? old : "";
        ::setenv("DISPLAY", m_x->display.c_str(), 1);
        m_wm.start({"jwm"}, dir + "/jwm.log");
        if (saved.empty())
            ::unsetenv("DISPLAY");
        else
            ::setenv("DISPLAY", saved.c_str(), 1);
        if (!waitFor([&] { return input->managed(); }, 20s)) failure = "jwm did not start: " + readFile(dir + "/jwm.log");
    }
    ~Desktop() {
        input.reset();  // its connection closes before the X server goes
        m_wm.stop();
    }
    std::string display() const { return m_x->display; }
    std::string failure;
    std::unique_ptr<XInput> input;

private:
    std::string m_dir;
    std::unique_ptr<XvfbServer> m_x;
    childproc::Background m_wm;
};

std::vector<std::string> environment(const std::string& scratch, const std::string& display) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string s = *e;
        if (s.rfind("XDG_RUNTIME_DIR=", 0) == 0 || s.rfind("XDG_CONFIG_HOME=", 0) == 0 ||
            s.rfind("QT_QPA_PLATFORM=", 0) == 0 || s.rfind("DISPLAY=", 0) == 0)
            continue;
        env.push_back(s);
    }
    env.push_back("XDG_RUNTIME_DIR=" + scratch + "/run");
    env.push_back("XDG_CONFIG_HOME=" + scratch + "/cfg");
    env.push_back("QT_QPA_PLATFORM=xcb");
    env.push_back("DISPLAY=" + display);
    return env;
}

// The server's side of the form: sends it once the client has announced itself, answers every
// waiting message, and notes for each click the first message that came after the benchmark began
// awaiting it and the object clicked.
struct FormServer {
    std::atomic<bool> formStarted{false};
    std::atomic<bool> awaiting{false};
    std::atomic<int> clicks{0}, answered{0};
    std::atomic<uint16_t> firstCode{0}, clickedId{0};
    std::unique_ptr<ts::Server> server;

    explicit FormServer(int count) {
        std::string form = ts::encodeFrame(ts::encodeDataPack(buttonForm(count, true)));
        ts::Script s;
        s.expectHello({}, true).reply(ts::BrokerReply::accept()).timeout(120000ms);
        s.call("form", [this, form = std::move(form)](ts::Session& session) {
            session.timeout = 120000ms;
            bool announced = false;
            while (auto next = session.nextOrClose()) {
                const ts::Message& m = next->message;
                if (!announced) {
                    announced = true;
                    session.sendBytes(form);
                    continue;
                }
                if (awaiting.exchange(false)) firstCode = m.code;
                if (m.code == wire::ZR_FORMSTART) formStarted = true;
                if (m.code == wire::ZR_CLICK) {
                    clickedId = m.objectId;
                    ++clicks;
                }
                if (m.code & wire::BIT_COMMIT) {
                    session.sendPack({ts::Message{m.objectId, wire::ZR_RETURN, {}}});
                    if (m.code == wire::ZR_CLICK) ++answered;
                }
            }
        });
        server = std::make_unique<ts::Server>(std::move(s));
        server->start();
    }
};

void ClickToWireX(benchmark::State& state) {
    const int count = quick() ? std::min<int>(static_cast<int>(state.range(0)), 20) : static_cast<int>(state.range(0));
    const int rounds = quick() ? 4 : 60;
    std::string scratch = std::filesystem::temp_directory_path().string() + "/lf-xclick-XXXXXX";
    if (!::mkdtemp(scratch.data())) {
        state.SkipWithError("no scratch folder");
        return;
    }
    struct Cleanup {
        std::string dir;
        ~Cleanup() {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    } cleanup{scratch};
    Desktop desktop(scratch);
    if (!desktop.failure.empty()) {
        lftest::peerUnavailable(state, desktop.failure);
        return;
    }
    const XInput& x = *desktop.input;
    const std::vector<std::string> env = environment(scratch, desktop.display());
    std::filesystem::create_directories(scratch + "/cfg/lumenfront");
    std::filesystem::create_directories(scratch + "/run");
    ::chmod((scratch + "/run").c_str(), 0700);

    FormServer server(count);
    Relay relay(static_cast<uint16_t>(server.server->port()));
    std::ofstream(scratch + "/cfg/lumenfront/lumenfront.ini")
        << "[config]\r\nlatencylog=0\r\n[drivers]\r\nactive=tcp\r\n[tcp]\r\nserver=127.0.0.1\r\nport=" << relay.port()
        << "\r\n";
    BareSocket bareSocket;
    Child client({LF_PROGRAM, "-m", "-Q", "-P=bench"}, env, scratch + "/client.out");
    Child bare({LF_BARE_CLICK, std::to_string(bareSocket.port())}, env, scratch + "/bare.out");
    const auto fail = [&](const std::string& why) {
        const std::string text = why + "\n--- client:\n" + tail(readFile(client.output)) + "\n--- bare:\n" +
                                 tail(readFile(bare.output));
        state.SkipWithError(text.c_str());
    };
    std::optional<XInput::Place> form, bareWindow;
    if (!waitFor(
            [&] {
                form = server.formStarted ? x.windowOf(client.pid) : std::nullopt;
                bareWindow = readFile(bare.output).find("shown") != std::string::npos ? x.windowOf(bare.pid) : std::nullopt;
                return (form && bareWindow) || !client.running() || !bare.running();
            },
            60s) ||
        !form || !bareWindow) {
        fail(!form ? "the client's form was not shown" : "the bare program's window was not shown");
        return;
    }
    // The form is shown at a small size: it is made large enough for the button clicked, as a
    // user would widen it, and the aligned controls follow.
    const auto grown = [&] {
        form = x.windowOf(client.pid);
        return form && form->width >= 1000 && form->height >= 700;
    };
    for (int attempt = 0; attempt < 20 && !grown(); ++attempt) {
        x.growWindowOf(client.pid, 1000, 700);
        waitFor(grown, 1s);
    }
    if (!grown()) {
        fail("the client's form did not take the size given");
        return;
    }
    std::this_thread::sleep_for(500ms);  // the first paints and the window manager's placing done
    form = x.windowOf(client.pid);
    bareWindow = x.windowOf(bare.pid);
    // The middles of the buttons: the client's "Alvo" lies at (400, 300) in its form, 90 x 24; the
    // bare one at (100, 80) in its window, of the same size.
    const int clientX = form->x + 445, clientY = form->y + 312, bareX = bareWindow->x + 145, bareY = bareWindow->y + 92;
    const auto target = static_cast<uint16_t>(kFirstButton + count);

    std::vector<double> clientMs, bareMs;
    // One click: the pointer onto the button, pressed, then the release timed until `arrivals`
    // has the first bytes it caused; `settled` says when the program is done with the click.
    const auto clickOnce = [&](int px, int py, Arrivals& arrivals, const std::function<void()>& armed,
                               const std::function<bool()>& settled, double& ms) -> bool {
        x.moveTo(px, py);
        std::this_thread::sleep_for(30ms);
        x.press();
        std::this_thread::sleep_for(20ms);
        const size_t before = arrivals.count();
        armed();
        arrivals.awaiting = true;
        const Clock::time_point start = Clock::now();
        x.release();
        if (!waitFor([&] { return arrivals.count() > before; }, 10s)) return false;
        ms = std::chrono::duration<double, std::milli>(arrivals.last() - start).count();
        return waitFor(settled, 10s);
    };
    std::string error;
    const auto clickClient = [&](bool counted) -> bool {
        const int answered = server.answered;
        double ms = 0;
        if (!clickOnce(clientX, clientY, relay.up, [&] { server.awaiting = true; },
                       [&] { return server.answered > answered; }, ms)) {
            error = "the client's click did not reach the server";
            return false;
        }
        if (server.clickedId != target) {
            error = "the click reached object " + std::to_string(server.clickedId) + ", not the button " + std::to_string(target);
            return false;
        }
        if (server.firstCode != wire::ZR_UPDATESERVERCOORDS && server.firstCode != wire::ZR_CLICK) {
            error = "the first message after the click was " + std::to_string(server.firstCode);
            return false;
        }
        if (counted) clientMs.push_back(ms);
        return true;
    };
    const auto clickBare = [&](bool counted) -> bool {
        double ms = 0;
        if (!clickOnce(bareX, bareY, bareSocket.bytes, [] {}, [] { return true; }, ms)) {
            error = "the bare button's click did not reach its socket";
            return false;
        }
        if (counted) bareMs.push_back(ms);
        return true;
    };
    // A first click on each, not counted: the window manager's first activation and the first use of
    // every path.
    if (!clickClient(false) || !clickBare(false)) {
        fail(error);
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < rounds; ++i) {
            const bool ok = i % 2 == 0 ? clickClient(true) && clickBare(true) : clickBare(true) && clickClient(true);
            if (!ok) {
                fail(error);
                return;
            }
        }
        state.SetIterationTime(median(clientMs) / 1000.0);
    }
    const double c = median(clientMs), b = median(bareMs);
    state.counters["controls"] = count;
    state.counters["client_ms"] = c;
    state.counters["bare_ms"] = b;
    state.counters["x_bare"] = b > 0 ? c / b : 0;
    std::printf("click to wire from real X input, %d aligned controls, %zu clicks each interleaved: client %.3f ms "
                "beside a bare Qt button %.3f ms (%.2fx, %+.3f ms)\n",
                count, clientMs.size(), c, b, b > 0 ? c / b : 0, c - b);
    client.stop();
    bare.stop();
    server.server->wait(10s);
}
BENCHMARK(ClickToWireX)->Arg(5)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
