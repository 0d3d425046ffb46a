// The client program as a new user meets it: the first-run dialog filled from the command line, the
// exit codes of the start-up failure table, a second start that brings the first client to the
// front, a start without a display, the help text on standard output, and the one language rule
// for forms, ERR texts and connection errors. Windows are found, answered and activated on a
// virtual display (Xvfb with the jwm window manager) with xdotool, as a user would.
#include "tests/server/demo.h"
#include "tests/server/server.h"
#include "tests/support/childproc.h"
#include "tests/support/wirecodes.h"
#include "tests/support/xvfb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

const std::vector<ts::Kind> kStarted =
    ts::parseKinds("Int Int String HandleT Boolean String String StringArray HandleC Int Int Int");

std::string program() {
    return std::string(std::getenv("LF_BINARY_DIR")) + "/apps/lumenfront/lumenfront";
}

// The earlier build, built from the same libraries.
std::string earlierProgram() {
    return std::string(std::getenv("LF_BINARY_DIR")) + "/apps/lumenfront-r11572/lumenfront-r11572";
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// A scratch home for one run: the runtime folder (the private folder lives below it) and the
// settings folder, set in the environment the programs inherit.
struct Home {
    std::string dir;
    Home() {
        std::string tmpl = std::filesystem::temp_directory_path().string() + "/lf-prog-XXXXXX";
        dir = ::mkdtemp(tmpl.data()) ? tmpl : std::string();
        ::mkdir((dir + "/run").c_str(), 0700);
        ::mkdir((dir + "/cfg").c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", (dir + "/run").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir + "/cfg").c_str(), 1);
        ::setenv("LANG", "C.UTF-8", 1);
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_MESSAGES");
    }
    ~Home() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string ini() const { return dir + "/cfg/lumenfront/lumenfront.ini"; }
    std::string privateDir() const { return dir + "/run/lumenfront/"; }
    void writeIni(const std::string& text) const {
        std::filesystem::create_directories(dir + "/cfg/lumenfront");
        std::ofstream(ini(), std::ios::binary) << text;
    }
    std::string errorLog(uint16_t port) const {
        return privateDir() + "korva_lumenfront_error_log_127.0.0.1_" + std::to_string(port) + ".log";
    }
};

// A virtual display with a window manager, for the life of the object; the programs started
// meanwhile use it (QT_QPA_PLATFORM=xcb, DISPLAY).
class Display {
public:
    Display() {
        m_dir = std::filesystem::temp_directory_path().string() + "/lf-x-XXXXXX";
        if (!::mkdtemp(m_dir.data())) return;
        m_x = std::make_unique<XvfbServer>(m_dir, std::vector<std::string>{"800x600x24"});
        if (m_x->display.empty()) return;
        ::setenv("DISPLAY", m_x->display.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        // The X11 platform of the toolkit keeps a D-Bus connection for the life of the process.
        ::setenv("LSAN_OPTIONS",
                 ("suppressions=" + std::string(std::getenv("LF_SOURCE_DIR")) + "/tests/lsan.supp").c_str(),
                 0);
        waitFor(startWindowManager(m_wm, {"jwm"}, m_dir + "/jwm.log", m_dir + "/root.txt"), 20s);
    }
    ~Display() {
        m_wm.stop();
        m_x.reset();
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::unsetenv("DISPLAY");
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    // The failure text when the display could not be started (Xvfb's own output).
    std::string failure() const { return m_x ? m_x->failure : "no scratch folder for Xvfb"; }

    // The id of the visible window whose name matches, or "" after the wait. (xdotool matches the
    // bytes of the window's Latin-1 name: accented letters are best left to ".*".)
    std::string findWindow(const std::string& name, int timeoutMs = 20000) const {
        std::string id;
        waitFor(
            [&] {
                const std::string out = m_dir + "/search.txt";
                if (childproc::run({"xdotool", "search", "--onlyvisible", "--name", name}, out, "", 5000) !=
                    0)
                    return false;
                id = readAll(out);
                id = id.substr(0, id.find('\n'));
                return !id.empty();
            },
            std::chrono::milliseconds(timeoutMs));
        return id;
    }
    // How many visible windows have a name that matches (0 when none or xdotool failed).
    int countWindows(const std::string& name) const {
        const std::string out = m_dir + "/count.txt";
        if (childproc::run({"xdotool", "search", "--onlyvisible", "--name", name}, out, "", 5000) != 0) return 0;
        const std::string ids = readAll(out);
        return static_cast<int>(std::count(ids.begin(), ids.end(), '\n'));
    }
    // The id of the active window, as findWindow gives ids ("" when there is none).
    std::string activeWindow() const {
        const std::string out = m_dir + "/activeid.txt";
        if (childproc::run({"xdotool", "getactivewindow"}, out, "", 5000) != 0) return "";
        const std::string id = readAll(out);
        return id.substr(0, id.find('\n'));
    }
    std::string activeWindowName() const {
        const std::string out = m_dir + "/active.txt";
        if (childproc::run({"xdotool", "getactivewindow", "getwindowname"}, out, "", 5000) != 0) return "";
        std::string name = readAll(out);
        while (!name.empty() && name.back() == '\n')
            name.pop_back();
        return name;
    }
    // Every window whose name matches, visible or not, with its map state and the window manager's
    // state of it: what a failure shows.
    std::string describeWindows(const std::string& name) {
        const std::string out = m_dir + "/all.txt", info = m_dir + "/info.txt";
        childproc::run({"xdotool", "search", "--name", name}, out, "", 5000);
        std::istringstream ids(readAll(out));
        std::string text, id;
        while (std::getline(ids, id)) {
            text += "window " + id + ":";
            childproc::run({"xwininfo", "-id", id}, info, "", 5000);
            std::istringstream lines(readAll(info));
            for (std::string line; std::getline(lines, line);)
                if (line.find("Map State") != std::string::npos || line.find("Override") != std::string::npos ||
                    line.find("xwininfo: Window id") != std::string::npos)
                    text += " [" + line + "]";
            childproc::run({"xprop", "-id", id, "WM_STATE", "_NET_WM_STATE"}, info, "", 5000);
            text += " " + readAll(info) + "\n";
        }
        childproc::run({"xprop", "-root", "_NET_CLIENT_LIST", "_NET_SUPPORTING_WM_CHECK"}, info, "", 5000);
        return text + "root: " + readAll(info) + "window manager " + (m_wm.running() ? "running" : "gone") +
               ", its output: " + readAll(m_dir + "/jwm.log") + "\n";
    }
    void activate(const std::string& id) const {
        childproc::run({"xdotool", "windowactivate", "--sync", id}, "", "", 10000);
    }
    // Types keys into the active window, as the user would.
    void key(const std::string& keys) const {
        childproc::run({"xdotool", "key", "--delay", "50", keys}, "", "", 10000);
    }
    // Activates the window and presses the keys there.
    void answer(const std::string& id, const std::string& keys) const {
        activate(id);
        waitFor([&] { return activeWindow() == id; }, 20s);
        key(keys);
    }

private:
    std::string m_dir;
    std::unique_ptr<XvfbServer> m_x;
    childproc::Background m_wm;
};

// A loopback port nobody listens on.
uint16_t closedPort() {
    ts::Script none;
    ts::Server s(std::move(none));
    s.start();
    const uint16_t port = s.port();
    s.wait(1s);
    return port;
}

// A script whose waits, the first connection's included, allow for a sanitizer build starting on
// a loaded machine; each ends as soon as the client is there. Its server accepts within the script:
// ts::Server server(patientScript()..., kAcceptInScript).
ts::Script patientScript() {
    ts::Script s;
    s.timeout(60s).accept();
    return s;
}
const ts::Server::Options kAcceptInScript{false, false};

ts::Script acceptedThenQuit() {
    ts::Script s = patientScript();
    s.expectHello().reply(ts::BrokerReply::accept());
    s.expect(wire::ZR_REMOTESTARTED, 1, kStarted).send(ts::Message{1, wire::ZR_QUIT, {}}).expectClosed();
    return s;
}

// The process's exit status once it has ended (bounded), -1 when it had to be killed.
int finish(pid_t pid, int timeoutMs = 30000) {
    return childproc::wait(pid, timeoutMs);
}

#define REQUIRE_DISPLAY(d)                                                                                   \
    do {                                                                                                     \
        ASSERT_TRUE((d).failure().empty()) << (d).failure();                                                 \
    } while (0)

// ---- without a display ----

TEST(NoDisplay, TheStartEndsWithOneLineBeforeTheToolkitAndHelpStillPrints) {
    Home home;
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* out; // on standard output
        const char* err; // on standard error
        const char* display = nullptr;  // DISPLAY for this start (none when null)
    };
    // A display name whose X server is not running: found before the toolkit, which would abort.
    const char* dead = ":4711";
    const Case cases[] = {
        {{"-P=x"}, 255, "", "lumenfront: no display: neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {{"-?"}, 255, "-Z  = Endereço do Servidor", ""},
        {{"-L=3", "/?"}, 255, "-L  = Language (2 Spanish, 3 English, 4 or r Cyrillic", ""},
        {{"-T"}, 255, "Revision: 13348", ""},
        {{"-P=x"}, 255, "", "lumenfront: no display: DISPLAY=:4711 names no X server that answers", dead},
        {{"-T"}, 255, "Revision: 13348", "", dead},
    };
    for (const Case& c : cases) {
        if (c.display) ::setenv("DISPLAY", c.display, 1);
        else ::unsetenv("DISPLAY");
        std::vector<std::string> args{program()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const std::string out = home.dir + "/out.txt", err = home.dir + "/err.txt";
        const int status = childproc::wait(childproc::start(args, out, "", err), 30000);
        EXPECT_EQ(status, c.status) << c.args[0] << readAll(err);
        EXPECT_NE(readAll(out).find(c.out), std::string::npos) << c.args[0] << ":\n" << readAll(out);
        EXPECT_NE(readAll(err).find(c.err), std::string::npos) << c.args[0] << ":\n" << readAll(err);
        if (*c.err) {
            // One line, nothing from the toolkit.
            const std::string text = readAll(err);
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        }
    }
    ::unsetenv("DISPLAY");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// ---- on a display ----

TEST(PrivateFolder, OneThatIsNotOursIsRefusedAndNothingIsWrittenElsewhere) {
    Home home;
    Display display;
    REQUIRE_DISPLAY(display);
    const std::string folder = home.dir + "/run/lumenfront";
    std::string reason;
    if (::geteuid() == 0) {
        // Another user's folder.
        ::mkdir(folder.c_str(), 0700);
        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
        reason = "it belongs to another user (uid 65534, not 0)";
    } else {
        // A link in its place, to a folder of someone else's choosing.
        std::filesystem::create_directories(home.dir + "/elsewhere");
        std::filesystem::create_directory_symlink(home.dir + "/elsewhere", folder);
        reason = "it is not a folder";
    }
    const std::string work = home.dir + "/work";
    std::filesystem::create_directories(work);
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(work);
    const std::string out = home.dir + "/out.txt", err = home.dir + "/err.txt";
    const pid_t pid = childproc::start({program(), "-m", "-Z=127.0.0.1", "-Y=1"}, out, "", err);
    std::filesystem::current_path(cwd);
    const std::string box = display.findWindow("^Lumenfront$");
    EXPECT_FALSE(box.empty()) << readAll(err);
    if (!box.empty()) display.answer(box, "Return");
    EXPECT_EQ(finish(pid), 255) << readAll(err);
    EXPECT_NE(readAll(err).find("lumenfront: the private folder " + folder + " cannot be used: " + reason),
              std::string::npos)
        << readAll(err);
    EXPECT_TRUE(std::filesystem::is_empty(work));
    if (::geteuid() != 0) EXPECT_TRUE(std::filesystem::is_empty(home.dir + "/elsewhere"));
    EXPECT_FALSE(std::filesystem::exists(home.ini()));
}

TEST(FirstRun, TheDialogShowsTheServerOfTheCommandLineAndWritesWhatWasAccepted) {
    Home home;
    Display display;
    REQUIRE_DISPLAY(display);
    ts::Server server(acceptedThenQuit(), kAcceptInScript);
    server.start();
    const std::string port = std::to_string(server.port());
    const pid_t pid = childproc::start({program(), "-m", "-Q", "-Z=127.0.0.1", "-Y=" + port, "-P=mata010"},
                                       home.dir + "/out.txt");
    server.watchClient([pid] { return childproc::alive(pid); });
    const std::string dialog = display.findWindow("^Par.*metros Iniciais$");
    ASSERT_FALSE(dialog.empty()) << readAll(home.dir + "/out.txt");
    display.answer(dialog, "Return");
    EXPECT_EQ(finish(pid), 0) << readAll(home.dir + "/out.txt");
    const std::string ini = readAll(home.ini());
    EXPECT_NE(ini.find("server=127.0.0.1\r\nport=" + port + "\r\n"), std::string::npos) << ini;
    ts::Result r = server.wait();
    EXPECT_TRUE(r.ok) << r.text();
}

TEST(ExitCodes, FollowTheStartUpFailureTable) {
    Home home;
    Display display;
    REQUIRE_DISPLAY(display);
    const uint16_t closed = closedPort();
    enum Settings { None, Server, Closed }; // the settings file names the test server, or a closed port
    struct Case {
        const char* what;
        Settings settings;
        std::vector<std::string> args;
        const char* window; // the window to answer ("" none)
        const char* keys;
        int status;
    };
    const Case cases[] = {
        {"normal end", Server, {"-P=mata010"}, "", "", 0},
        {"ERR0002", Closed, {"-P=mata010"}, "^KORVA . Lumenfront build", "Return", 255},
        {"cancelled first-run dialog", None, {}, "^Par.*metros Iniciais$", "Escape", 255},
        {"cancelled start-parameters form", Server, {}, "^ Par.*metros Iniciais$", "Escape", 255},
        {"help", None, {"-?"}, "^Par.*metros$", "Return", 255},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(home.dir + "/cfg/lumenfront");
        ts::Server server(acceptedThenQuit(), kAcceptInScript);
        server.start();
        if (c.settings != None)
            home.writeIni(
                "[config]\r\nlatencylog=0\r\nlastmainprog=MATA010\r\n[drivers]\r\nactive=tcp\r\n[tcp]\r\n"
                "server=127.0.0.1\r\nport=" +
                std::to_string(c.settings == Server ? server.port() : closed) + "\r\n");
        std::vector<std::string> args{program(), "-m", "-Q"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const std::string out = home.dir + "/out.txt", err = home.dir + "/err.txt";
        const pid_t pid = childproc::start(args, out, "", err);
        server.watchClient([pid] { return childproc::alive(pid); });
        if (*c.window) {
            const std::string id = display.findWindow(c.window);
            EXPECT_FALSE(id.empty()) << c.what << ": no window\n" << readAll(err);
            if (!id.empty()) display.answer(id, c.keys);
        }
        EXPECT_EQ(finish(pid), c.status) << c.what << "\n" << readAll(err);
        if (std::string(c.what) == "help") EXPECT_NE(readAll(out).find("-?  = Help"), std::string::npos);
        server.wait(1s);
    }
}

TEST(SecondStart, BringsTheFirstClientToTheFrontAndSaysSo) {
    Home home;
    Display display;
    REQUIRE_DISPLAY(display);
    // The first client waits in its first-run dialog.
    const pid_t first = childproc::start({program(), "-Q", "-Z=127.0.0.1", "-Y=1"}, home.dir + "/first.txt");
    const std::string dialog = display.findWindow("^Par.*metros Iniciais$");
    ASSERT_FALSE(dialog.empty()) << readAll(home.dir + "/first.txt");
    // Another program has the focus now.
    childproc::Background other;
    other.start({"xlogo"}, home.dir + "/xlogo.txt");
    const std::string logo = display.findWindow("^xlogo$");
    ASSERT_FALSE(logo.empty());
    // On a loaded machine the window manager may let an activation request pass: asked again until
    // it takes (bounded).
    ASSERT_TRUE(waitFor(
        [&] {
            if (display.activeWindowName() == "xlogo") return true;
            display.activate(logo);
            return display.activeWindowName() == "xlogo";
        },
        30s))
        << display.activeWindowName();

    const std::string out = home.dir + "/second.txt", err = home.dir + "/second-err.txt";
    EXPECT_EQ(childproc::wait(childproc::start({program(), "-P=x"}, out, "", err), 30000), 0) << readAll(err);
    EXPECT_EQ(readAll(err), "lumenfront: a running client was found and brought to the front\n");
    EXPECT_TRUE(waitFor([&] { return display.activeWindowName() == "Parâmetros Iniciais"; }, 10s))
        << display.activeWindowName();

    display.answer(dialog, "Escape");
    EXPECT_EQ(finish(first), 255) << readAll(home.dir + "/first.txt");
}

// A second start over a first client that the user minimised: its window comes back and becomes
// the active window (the window manager's own minimise, as the title bar's button does it).
TEST(SecondStart, RestoresAMinimisedFirstClient) {
    Home home;
    Display display;
    REQUIRE_DISPLAY(display);
    const pid_t first = childproc::start({program(), "-Q", "-Z=127.0.0.1", "-Y=1"}, home.dir + "/first.txt");
    const std::string dialog = display.findWindow("^Par.*metros Iniciais$");
    ASSERT_FALSE(dialog.empty()) << readAll(home.dir + "/first.txt");
    // a minimised window is not viewable: the search of visible windows no longer finds it (asked
    // again: a window found by its title may not yet be managed by the window manager)
    ASSERT_TRUE(waitFor(
        [&] {
            childproc::run({"xdotool", "windowminimize", "--sync", dialog}, "", "", 5000);
            return display.findWindow("^Par.*metros Iniciais$", 500).empty();
        },
        30s));

    const std::string out = home.dir + "/second.txt", err = home.dir + "/second-err.txt";
    EXPECT_EQ(childproc::wait(childproc::start({program(), "-P=x"}, out, "", err), 30000), 0) << readAll(err);
    EXPECT_FALSE(display.findWindow("^Par.*metros Iniciais$", 10000).empty());
    EXPECT_TRUE(waitFor([&] { return display.activeWindowName() == "Parâmetros Iniciais"; }, 10s))
        << display.activeWindowName();

    display.answer(dialog, "Escape");
    EXPECT_EQ(finish(first), 255) << readAll(home.dir + "/first.txt");
}

// The same in the demonstration's layout: the first client's window is the workspace folder that
// holds the form. Minimised by the window manager, it comes back at the second start and becomes
// the active window; the window manager's close then asks the server, which ends the session, and
// the first client exits with 0. A failure prints the windows' state.
TEST(SecondStart, RestoresAMinimisedWorkspaceFolder) {
    Home home;
    Display display;
    REQUIRE_DISPLAY(display);
    ts::Script script = patientScript();
    script.expectHello().reply(ts::BrokerReply::accept());
    ts::demo::addDemo(script, ts::demo::Options{});
    ts::Server server(std::move(script), kAcceptInScript);
    server.start();
    const std::string port = std::to_string(server.port());
    // the settings the README's run command writes for the demonstration
    home.writeIni("[config]\r\nlastmainprog = DEMO\r\n[drivers]\r\nactive = demo\r\n[demo]\r\nserver = 127.0.0.1\r\nport = " +
                  port + "\r\n");
    const pid_t first = childproc::start({program(), "-Q", "-Z=127.0.0.1", "-Y=" + port, "-P=DEMO"}, home.dir + "/first.txt");
    server.watchClient([first] { return childproc::alive(first); });
    std::string folder = display.findWindow("^lumenfront - demonstra", 60000);
    ASSERT_FALSE(folder.empty()) << readAll(home.dir + "/first.txt") << server.wait(1s).text();
    // Looked for again at each try: while the form is built, a window of the same title may be
    // found first (the form before it goes into the workspace), and a window found by its title
    // may not yet be managed by the window manager.
    ASSERT_TRUE(waitFor(
        [&] {
            const std::string shown = display.findWindow("^lumenfront - demonstra", 500);
            if (shown.empty()) return true;
            folder = shown;
            childproc::run({"xdotool", "windowminimize", "--sync", folder}, "", "", 5000);
            return display.findWindow("^lumenfront - demonstra", 500).empty();
        },
        30s))
        << display.describeWindows("^lumenfront - demonstra") << readAll(home.dir + "/first.txt");

    const std::string out = home.dir + "/second.txt", err = home.dir + "/second-err.txt";
    EXPECT_EQ(childproc::wait(childproc::start({program(), "-P=x"}, out, "", err), 30000), 0) << readAll(err);
    EXPECT_EQ(display.findWindow("^lumenfront - demonstra", 10000), folder);
    EXPECT_TRUE(waitFor([&] { return display.activeWindowName().rfind("lumenfront - demonstra", 0) == 0; }, 10s))
        << display.activeWindowName();

    // Alt+F4 (asked again should the window manager have let the first go by)
    int raw = 0;
    bool ended = false;
    for (int attempt = 0; attempt < 3 && !ended; ++attempt) {
        display.answer(folder, "alt+F4");
        ended = waitFor([&] { return ::waitpid(first, &raw, WNOHANG) == first; }, 20s);
    }
    if (!ended) finish(first, 1000);  // ends it
    ASSERT_TRUE(ended) << readAll(home.dir + "/first.txt");
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << raw << " " << readAll(home.dir + "/first.txt");
    const ts::Result r = server.wait(10s);
    EXPECT_TRUE(r.ok) << r.text();
}

// Return on the question to end the session (found by its title): the program ends by its own
// exit with the code of a session the user ended, after the server had stopped answering.
void returnOnTheQuestionEndsTheProgram(const Home& home, Display& display, ts::Server& server, pid_t client,
                                       const std::string& question) {
    if (question.empty()) finish(client, 1000);  // ends it
    ASSERT_FALSE(question.empty()) << display.describeWindows(".") << readAll(home.dir + "/out.txt");
    int raw = 0;
    bool ended = false;
    for (int attempt = 0; attempt < 3 && !ended; ++attempt) {
        display.answer(question, "Return");
        ended = waitFor([&] { return ::waitpid(client, &raw, WNOHANG) == client; }, 20s);
    }
    if (!ended) finish(client, 1000);
    ASSERT_TRUE(ended) << readAll(home.dir + "/out.txt");
    EXPECT_TRUE(WIFEXITED(raw)) << "ended by signal " << (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0) << " "
                                << readAll(home.dir + "/out.txt");
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 255) << "the code of a session the user ended";
    const ts::Result r = server.wait(10s);
    std::string log;
    for (const std::string& line : r.log) log += line + "\n";
    EXPECT_NE(log.find("demo: silent"), std::string::npos) << log;
}

// A server that stops answering the workspace's close request (Alt+F4 on the demonstration's top
// window, nothing else waiting): the question to end the session comes within a few seconds, and
// Return on it ends the program by its own exit, with the code of a session the user ended.
TEST(SilentServer, ReturnOnTheQuestionEndsTheProgramByItsOwnExit) {
    Home home;
    Display display;
    REQUIRE_DISPLAY(display);
    ts::Script script = patientScript();
    script.expectHello().reply(ts::BrokerReply::accept());
    ts::demo::Options options;
    options.silentAfter = [](const ts::Message& m) { return m.code == wire::ZR_WORKSPACECLOSE; };
    ts::demo::addDemo(script, options);
    ts::Server server(std::move(script), kAcceptInScript);
    server.start();
    const std::string port = std::to_string(server.port());
    home.writeIni("[config]\r\nlastmainprog = DEMO\r\n[drivers]\r\nactive = demo\r\n[demo]\r\nserver = 127.0.0.1\r\nport = " +
                  port + "\r\n");
    const pid_t client = childproc::start({program(), "-Q", "-Z=127.0.0.1", "-Y=" + port, "-P=DEMO"}, home.dir + "/out.txt");
    server.watchClient([client] { return childproc::alive(client); });
    const std::string folder = display.findWindow("^lumenfront - demonstra", 60000);
    ASSERT_FALSE(folder.empty()) << readAll(home.dir + "/out.txt") << server.wait(1s).text();
    // Alt+F4 (again should the window manager have let the first go by), then the question: the
    // critical box's title names the build
    std::string question;
    for (int attempt = 0; attempt < 3 && question.empty(); ++attempt) {
        display.answer(folder, "alt+F4");
        question = display.findWindow("build", 10000);
    }
    returnOnTheQuestionEndsTheProgram(home, display, server, client, question);
}

// The 4GL demonstration whose server stops answering after "Incluir" (Return on the menu's first
// option): Alt+F4 on its window, refused while the server could still answer ("Cannot be stopped
// !"), brings the question once the server has been silent for a while, and Return on it ends the
// program by its own exit, with the code of a session the user ended.
TEST(SilentServer, ReturnOnTheQuestionEndsA4GLProgramByItsOwnExit) {
    Home home;
    Display display;
    REQUIRE_DISPLAY(display);
    ts::Script script = patientScript();
    script.expectHello().reply(ts::BrokerReply::accept());
    std::atomic<bool> silent{false};
    ts::demo::Options options;
    options.silentAfter = [&](const ts::Message& m) {
        if (m.code != wire::ZR_RETURN || m.objectId != ts::demo::kFourGLMain) return false;
        silent = true;
        return true;
    };
    ts::demo::addDemo(script, options);
    ts::Server server(std::move(script), kAcceptInScript);
    server.start();
    const std::string port = std::to_string(server.port());
    // A 4GL program makes the client the 4GL product's: the settings file is that brand's.
    std::filesystem::create_directories(home.dir + "/cfg/dariveriraredid");
    std::ofstream(home.dir + "/cfg/dariveriraredid/dariveriraredid.ini", std::ios::binary)
        << "[config]\r\nlastmainprog = DEMO.4gl\r\n[drivers]\r\nactive = demo\r\n[demo]\r\nserver = 127.0.0.1\r\n"
           "port = " + port + "\r\n";
    const pid_t client =
        childproc::start({program(), "-Q", "-Z=127.0.0.1", "-Y=" + port, "-P=DEMO.4gl"}, home.dir + "/out.txt");
    server.watchClient([client] { return childproc::alive(client); });
    const std::string window = display.findWindow("4GL$", 60000);
    if (window.empty()) finish(client, 1000);  // ends it
    ASSERT_FALSE(window.empty()) << display.describeWindows(".") << readAll(home.dir + "/out.txt")
                                 << server.wait(1s).text();
    for (int attempt = 0; attempt < 3 && !silent.load(); ++attempt) {
        display.answer(window, "Return");
        waitFor([&] { return silent.load(); }, 10s);
    }
    if (!silent.load()) finish(client, 1000);  // ends it
    ASSERT_TRUE(silent.load()) << "the menu's Incluir did not reach the server";
    // Alt+F4 until the question is up (the first may come before the server has been silent long
    // enough, or be let go by the window manager): the critical box's title names the build.
    std::string question;
    for (int attempt = 0; attempt < 5 && question.empty(); ++attempt) {
        display.answer(window, "alt+F4");
        question = display.findWindow("build", 3000);
    }
    returnOnTheQuestionEndsTheProgram(home, display, server, client, question);
}

// One rule for the language: the letter decides the forms, the ERR texts and the connection
// errors alike.
TEST(Language, TheLetterDecidesFormsErrTextsAndConnectionErrors) {
    Home home;
    Display display;
    REQUIRE_DISPLAY(display);
    struct Case {
        const char* lang;
        const char* letter;
        const char* form;       // the first-run dialog's title
        const char* errText;    // the session's end, in the error log
        const char* connection; // the connection error under it
    };
    const Case cases[] = {
        {"pt_BR.UTF-8", "-L=3", "^Initial Parameters$",
         "ERR0032: Connection between KORVA Derazu and KORVA Application Server interrupted.",
         "Communication error: Sync error"},
        {"en_US.UTF-8", "-L=2", "^Par.*metros Iniciales$",
         "ERR0032: Conexión entre KORVA Derazu y KORVA Application Server interrumpida.",
         "Error de comunicacion: Error de sincronizacion"},
        {"en_US.UTF-8", "-L=p", "^Initial Parameters$",
         "ERR0032: Connection between KORVA Derazu and KORVA Application Server interrupted.",
         "Communication error: Sync error"},
        {"C.UTF-8", "-L=p", "^Par.*metros Iniciais$",
         "ERR0032: Conexão entre KORVA Derazu e KORVA Application Server interrompida.",
         "Erro de comunicacao: Erro de sincronismo"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(home.dir + "/cfg/lumenfront");
        std::filesystem::remove_all(home.privateDir());
        ::setenv("LANG", c.lang, 1);
        // The server drops the connection in the middle of the start.
        ts::Script script = patientScript();
        script.expectHello().reply(ts::BrokerReply::accept());
        script.expect(wire::ZR_REMOTESTARTED, 1, kStarted).close();
        ts::Server server(std::move(script), kAcceptInScript);
        server.start();
        const std::string out = home.dir + "/out.txt";
        const pid_t pid = childproc::start(
            {program(), "-m", "-Q", c.letter, "-Z=127.0.0.1", "-Y=" + std::to_string(server.port()), "-P=x"},
            out);
        server.watchClient([pid] { return childproc::alive(pid); });
        const std::string dialog = display.findWindow(c.form);
        EXPECT_FALSE(dialog.empty()) << c.letter << " " << c.lang << "\n" << readAll(out);
        if (dialog.empty()) {
            childproc::wait(pid, 0);
            continue;
        }
        display.answer(dialog, "Return");
        const std::string box = display.findWindow("^KORVA . Lumenfront build");
        EXPECT_FALSE(box.empty()) << readAll(out);
        const std::string log = readAll(home.errorLog(server.port()));
        EXPECT_NE(log.find(c.errText), std::string::npos) << log;
        EXPECT_NE(log.find(c.connection), std::string::npos) << log;
        if (!box.empty()) display.answer(box, "Return");
        EXPECT_EQ(finish(pid), 255) << readAll(out);
        server.wait(1s);
    }
    ::setenv("LANG", "C.UTF-8", 1);
}

// ---- the earlier build beside the later one ----

// Each of the two programs, with what tells them apart from outside.
struct Deliverable {
    std::string path;
    bool earlier;
};
const Deliverable kBoth[] = {{program(), false}, {earlierProgram(), true}};

std::string findFile(const std::string& dir, const std::string& name) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->path().filename() == name) return it->path().string();
    return "";
}

// The build text of option T (printed when there is no display to show its box in): the earlier
// build has its own date and revision and no library version line.
TEST(EarlierBuild, TheBuildTextOfBothPrograms) {
    Home home;
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
    for (const Deliverable& d : kBoth) {
        const std::string out = home.dir + "/out.txt";
        EXPECT_EQ(childproc::wait(childproc::start({d.path, "-T"}, out, "", home.dir + "/err.txt"), 30000), 255);
        const std::string text = readAll(out);
        if (d.earlier) {
            EXPECT_NE(text.find("7.00.131227A-20160818\nRevision: 11572"), std::string::npos) << text;
            EXPECT_EQ(text.find("13.2.3.11"), std::string::npos) << text;
        } else {
            EXPECT_NE(text.find("\n13.2.3.11\nRevision: 13348"), std::string::npos) << text;
            EXPECT_EQ(text.find("20160818"), std::string::npos) << text;
        }
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// One start of each program against the test server: the option number 1 (an initial program in
// the later build, ignored by the earlier), a key beginning with D (the debug option in the earlier
// build only), the build answer, and the log of a connection the server drops (the later build
// logs the connection error as it is raised; both logs open with their own build).
TEST(EarlierBuild, CommandLineBuildAnswerAndConnectionErrorLogOfBothPrograms) {
    Home home;
    Display display;
    REQUIRE_DISPLAY(display);
    for (const Deliverable& d : kBoth) {
        std::filesystem::remove_all(home.dir + "/cfg/lumenfront");
        std::filesystem::remove_all(home.privateDir());
        ts::Script script = patientScript();
        script.expectHello().reply(ts::BrokerReply::accept());
        script.expect(wire::ZR_REMOTESTARTED, 1, kStarted)
            .send(ts::Message{1, wire::ZR_GETLUMENFRONTBUILD, {}})
            .expectAnswer(1, ts::parseKinds("String"))
            .close();
        ts::Server server(std::move(script), kAcceptInScript);
        server.start();
        home.writeIni("[config]\r\nlatencylog=0\r\nlocallog=1\r\n[drivers]\r\nactive=tcp\r\n[tcp]\r\n"
                      "server=127.0.0.1\r\nport=" +
                      std::to_string(server.port()) + "\r\n");
        const std::string out = home.dir + "/out.txt";
        const pid_t pid = childproc::start({d.path, "-m", "-Q", "-Z=127.0.0.1", "-Y=" + std::to_string(server.port()),
                                            "-1=MATA010", "-DX=5"},
                                           out);
        server.watchClient([pid] { return childproc::alive(pid); });
        const std::string box = display.findWindow("^KORVA . Lumenfront build");
        EXPECT_FALSE(box.empty()) << d.path << "\n" << readAll(out);
        if (box.empty()) childproc::wait(pid, 0);
        else display.answer(box, "Return");
        EXPECT_EQ(finish(pid), 255) << d.path << "\n" << readAll(out);
        ts::Result r = server.wait(60s);
        ASSERT_TRUE(r.ok) << d.path << "\n" << r.text();
        ASSERT_EQ(r.received.size(), 2u);
        const auto& started = r.received[0].message.fields;
        EXPECT_EQ(started[2], ts::f::String(d.earlier ? "" : "MATA010")) << d.path;
        EXPECT_EQ(started[3], ts::f::HandleT(d.earlier ? 5 : 0)) << d.path;
        const std::string build = r.received[1].message.fields.at(0).bytes;
        EXPECT_EQ(build.substr(0, 13), "7.00.131227A-");
        if (d.earlier) EXPECT_EQ(build, "7.00.131227A-20160818");
        else EXPECT_NE(build, "7.00.131227A-20160818");

        const std::string logPath = findFile(home.dir, "dorazuvurizazuv.iru");
        ASSERT_FALSE(logPath.empty()) << d.path;
        const std::string log = readAll(logPath);
        EXPECT_EQ(log.find("[ERROR][SERVER] [THROW]") != std::string::npos, !d.earlier) << d.path << "\n" << log;
        EXPECT_EQ(log.find("Revision: 11572") != std::string::npos, d.earlier) << log;
        EXPECT_EQ(log.find("Aug 18 2016") != std::string::npos, d.earlier) << log;
    }
}

// The single-instance probe: "-m" starts a second client of either program; "-14" does so in the
// later build only, while the earlier one asks the running client and ends. The two programs never
// ask each other.
TEST(EarlierBuild, TheSingleInstanceProbeOfBothPrograms) {
    Home home;
    Display display;
    REQUIRE_DISPLAY(display);
    for (const Deliverable& d : kBoth) {
        std::filesystem::remove_all(home.dir + "/cfg/lumenfront");
        const pid_t first = childproc::start({d.path, "-Q", "-Z=127.0.0.1", "-Y=1"}, home.dir + "/first.txt");
        const std::string dialog = display.findWindow("^Par.*metros Iniciais$");
        ASSERT_FALSE(dialog.empty()) << d.path << "\n" << readAll(home.dir + "/first.txt");
        // A second client that starts shows its own first-run dialog (then it is ended); one that
        // probes ends by itself with 0. Either is waited for only until it happens.
        auto second = [&](const std::string& path, const char* key, bool probes) {
            const std::string err = home.dir + "/second-err.txt";
            const pid_t pid = childproc::start({path, key, "-Q", "-Z=127.0.0.1", "-Y=1"}, "", "", err);
            if (probes) {
                EXPECT_EQ(childproc::wait(pid, 60000), 0) << path << " " << key << "\n" << readAll(err);
                EXPECT_NE(readAll(err).find("a running client was found"), std::string::npos)
                    << path << " " << key << "\n" << readAll(err);
                return;
            }
            EXPECT_TRUE(waitFor([&] { return display.countWindows("^Par.*metros Iniciais$") == 2; }, 60s))
                << path << " " << key << ": no second dialog\n" << readAll(err);
            childproc::wait(pid, 0);
            EXPECT_EQ(readAll(err).find("a running client was found"), std::string::npos)
                << path << " " << key << "\n" << readAll(err);
            // The ended client's dialog is gone before the next start counts windows.
            waitFor([&] { return display.countWindows("^Par.*metros Iniciais$") == 1; }, 30s);
        };
        for (const char* key : {"-m", "-14"}) second(d.path, key, d.earlier && std::string(key) == "-14");
        // The other program never asks this one: it starts.
        second(d.earlier ? program() : earlierProgram(), "-14", false);
        display.answer(dialog, "Escape");
        EXPECT_EQ(finish(first), 255) << readAll(home.dir + "/first.txt");
    }
}

} // namespace
