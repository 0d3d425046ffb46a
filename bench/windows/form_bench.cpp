// Forms through a real session against the test server (application, session thread, component
// factory, window and push-button hooks, offscreen platform), each beside its bare baseline in the
// same run:
//   FormToStart/N    a form of N push buttons sent as one pack, from the server's send to the
//                    arrival of ZR_FORMSTART at the server, and in turn with it (which goes first
//                    alternates) the same N buttons made, shown and painted once by plain Qt in this
//                    process; counters: heap KiB per button, and painted_ms, the time until the
//                    event processing that painted the last button returned (the bare side's end,
//                    taken the same way): the activation that sends ZR_FORMSTART runs before the
//                    form paints
//   ClickToWire/N    a click on one of N aligned buttons, from the mouse release to the arrival at
//                    the server of the first message it causes (the window's and every aligned
//                    control's ZR_UPDATESERVERCOORDS, then ZR_CLICK, in one frame); median
//   ClickToWireBesideBare/N  the same click and, in turn with it, a bare Qt button's click writing
//                    to a loopback socket, until its bytes arrive; medians and their ratio
//   PlainLoopbackWrite  one write on a loopback socket until the reader has it
// The CTest run (LF_BENCH_QUICK set) uses small forms; the real sizes are 500 and 5,000 buttons
// for the form and 5 and 500 aligned controls for the click.
#include "bench/session/latency.h"
#include "bench/windows/buttonform.h"
#include "remote/messages/all_messages.h"
#include "remote/session/connection.h"
#include "remote/windows/windowhook.h"
#include "tests/remote/windows/sessiontest.h"
#include "tests/support/wirecodes.h"

#include <QPushButton>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <mutex>
#include <thread>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

namespace {

namespace f = ts::f;
using namespace buttonform;


bool quick() { return std::getenv("LF_BENCH_QUICK") != nullptr; }

// The heap in use, KiB: what the program holds, whatever the allocator kept from earlier runs
// (the resident set would hide memory freed by the run before and taken again).
long residentKiB() {
    const struct mallinfo2 m = ::mallinfo2();
    return static_cast<long>((m.uordblks + m.hblkhd) / 1024);
}

// Processes events until done (or the limit). By default without sleeping; `asleep`: the GUI thread
// sleeps in its event loop between events, as a program's GUI thread does in `exec`, so that what is
// answered on it pays the wake-up a user's client pays (a short timer looks at `done` meanwhile).
bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 60s, bool asleep = false) {
    const auto end = Clock::now() + limit;
    QTimer tick;
    if (asleep) tick.start(5);
    const auto how = asleep ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents;
    while (!done()) {
        if (Clock::now() > end) return false;
        QCoreApplication::processEvents(how);
    }
    return true;
}


// The server's side of one form: sends it once the client has announced itself, notes when it
// sent it and when ZR_FORMSTART came, answers every waiting message (clicks noted with their
// arrival), and on `finish` ends the form and the session.
struct FormServer {
    std::mutex lock;
    Clock::time_point sent, started;
    std::vector<Clock::time_point> arrivals;  // the first message after each click began
    std::atomic<bool> formStarted{false};
    std::atomic<int> clicks{0};
    std::atomic<bool> finish{false};
    std::atomic<bool> awaitingClick{false};
    std::unique_ptr<ts::Server> server;

    explicit FormServer(std::vector<ts::Message> messages) {
        // Encoded (and compressed) before the clock starts: the server's own codec is not timed.
        std::string form = ts::encodeFrame(ts::encodeDataPack(messages));
        ts::Script s;
        s.expectHello({}, true).reply(ts::BrokerReply::accept()).timeout(120000ms);
        s.call("form", [this, form = std::move(form)](ts::Session& session) {
            session.timeout = 120000ms;
            bool announced = false, ending = false;
            while (auto next = session.nextOrClose()) {
                const Clock::time_point at = Clock::now();
                const ts::Message& m = next->message;
                if (!announced) {
                    announced = true;
                    {
                        std::lock_guard<std::mutex> g(lock);
                        sent = Clock::now();
                    }
                    session.sendBytes(form);
                    continue;
                }
                if (awaitingClick.exchange(false)) {
                    std::lock_guard<std::mutex> g(lock);
                    arrivals.push_back(at);
                }
                if (m.code == wire::ZR_FORMSTART) {
                    {
                        std::lock_guard<std::mutex> g(lock);
                        started = at;
                    }
                    formStarted = true;
                }
                if (m.code == wire::ZR_CLICK) ++clicks;
                if (m.code == wire::ZR_RETURN || m.code == wire::ZR_ACKL) {
                    // The form's activation is answered once the form has ended.
                    if (m.code == wire::ZR_RETURN && m.objectId == kForm && ending) {
                        session.sendPack({{kForm, wire::ZR_FREE, {}}, {1, wire::ZR_QUIT, {}}});
                        break;
                    }
                    continue;
                }
                if (m.code & wire::BIT_COMMIT) {
                    // The end goes out inside the exchange of the next waiting message.
                    if (finish && !ending) {
                        ending = true;
                        session.sendPack({{kForm, wire::ZR_FORMEND, {}}});
                    }
                    session.sendPack({ts::Message{m.objectId, wire::ZR_RETURN, {}}});
                }
            }
            while (session.nextOrClose()) {
            }
        });
        server = std::make_unique<ts::Server>(std::move(s));
        server->start();
    }
};

// The application and session of one run.
struct Client {
    std::unique_ptr<SessionClient> client;
    explicit Client(uint16_t port) { client = std::make_unique<SessionClient>(port); }
    TWindowHook* form() const { return qobject_cast<TWindowHook*>(client->session->mainHook()); }
    // Ends the form through the server (its end goes out with the answer of the next waiting
    // message) and waits for the session to go.
    void end(FormServer& s) {
        s.finish = true;
        if (TWindowHook* hook = form()) hook->SysClose();
        spinUntil([&] { return client->ended(); }, 30s);
    }
};

int formSize(const benchmark::State& state) {
    static const int quickSizes[] = {20, 60};
    const int n = static_cast<int>(state.range(0));
    return quick() ? quickSizes[n == 500 ? 0 : 1] : n;
}

// Per size: the median time (and, for the client, the median time to its paint) and the heap per
// button, kept for the summary beside the baseline.
struct FormFigures {
    double medianMs = 0, kibPerButton = 0, kibAfterSweep = 0, paintedMs = 0;
};

// The moment the last button of a form (by its text) first receives a paint event, as the bare
// program's end is taken.
class LastButtonPaint : public QObject {
public:
    explicit LastButtonPaint(int count) : m_text(QStringLiteral("Botão %1").arg(count - 1)) {}
    std::atomic<bool> done{false};
    Clock::time_point at;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && !done)
            if (auto* b = qobject_cast<QPushButton*>(o); b && b->text() == m_text) {
                at = Clock::now();
                done = true;
            }
        return false;
    }

private:
    QString m_text;
};
std::map<int, FormFigures>& clientFigures() {
    static std::map<int, FormFigures> figures;
    return figures;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// One client run: the form sent by the server until ZR_FORMSTART (the iteration's time) and until
// the event-processing call that painted its last button returned, the heap per button, and
// (outside the quick run) what remains a few seconds later. False on failure.
struct ClientRun {
    double startMs = 0, paintedMs = 0, kibPerButton = 0, kibAfterSweep = 0, heldMessages = 0;
};

bool clientFormRun(int count, ClientRun& run, std::string& error) {
    FormServer server(buttonForm(count, false));
    Client client(static_cast<uint16_t>(server.server->port()));
    LastButtonPaint paint(count);
    qApp->installEventFilter(&paint);
    const long before = residentKiB();
    if (!spinUntil([&] { return server.formStarted.load(); })) {
        qApp->removeEventFilter(&paint);
        error = "no ZR_FORMSTART";
        return false;
    }
    const long after = residentKiB();
    Clock::time_point sent;
    {
        std::lock_guard<std::mutex> g(server.lock);
        sent = server.sent;
        run.startMs = std::chrono::duration<double, std::milli>(server.started - server.sent).count();
    }
    run.kibPerButton = double(after - before) / count;
    // The clock stops as the bare program's does: once the event processing that painted the last
    // button has returned.
    const bool painted = spinUntil([&] { return paint.done.load(); }, 30s);
    const Clock::time_point paintedAt = Clock::now();
    qApp->removeEventFilter(&paint);
    if (!painted) {
        error = "form not painted";
        return false;
    }
    run.paintedMs = std::chrono::duration<double, std::milli>(paintedAt - sent).count();
    if (!quick()) {
        // The received messages go to the collector, which deletes them within a second or so:
        // what the form itself holds is what remains then.
        spinUntil([] { return false; }, 2500ms);
        run.kibAfterSweep = double(residentKiB() - before) / count;
        if (auto* c = dynamic_cast<TConnection*>(client.client->session->connection()))
            run.heldMessages = static_cast<double>(c->receivedCount());
    }
    client.end(server);
    client.client.reset();
    server.server->wait(10s);
    return true;
}

// The bare program: the same window and buttons made, shown and painted once, in an application of
// its own.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

std::map<int, FormFigures>& bareFigures() {
    static std::map<int, FormFigures> figures;
    return figures;
}

// The heap the six received messages of one button take while the connection holds them.
double messageKiBPerButton() {
    constexpr int n = 1000;
    std::vector<std::unique_ptr<TReceiveMessage>> held;
    held.reserve(6 * n);
    const long before = residentKiB();
    for (int i = 0; i < n; ++i) {
        const auto id = static_cast<uint16_t>(kFirstButton + i);
        held.emplace_back(new MESSAGE_ZR_CREATEPUSHBUTTON(1));
        held.emplace_back(new MESSAGE_ZR_SETPARENTWINDOW(id));
        auto* text = new MESSAGE_ZR_SETTEXT(id);
        text->text = "Bot\xE3o 1234";
        held.emplace_back(text);
        held.emplace_back(new MESSAGE_ZR_SETBOUNDS(id));
        held.emplace_back(new MESSAGE_ZR_HASSRVCLICK(id));
        held.emplace_back(new MESSAGE_ZR_SHOW(id));
    }
    return double(residentKiB() - before) / n;
}

// Once both sides have both sizes: the ratios the form must meet.
void summary() {
    auto& c = clientFigures();
    auto& b = bareFigures();
    if (c.size() < 2 || b.size() < 2) return;
    const int small = c.begin()->first, large = c.rbegin()->first;
    const int ns = quick() ? 20 : small, nl = quick() ? 60 : large;
    for (int n : {small, large})
        std::printf("form of %d buttons to ZR_FORMSTART: median %.1f ms, bare Qt %.1f ms, ratio %.2f (painted after "
                    "%.1f ms, ratio %.2f)\n",
                    n, c[n].medianMs, b[n].medianMs, b[n].medianMs > 0 ? c[n].medianMs / b[n].medianMs : 0,
                    c[n].paintedMs, b[n].medianMs > 0 ? c[n].paintedMs / b[n].medianMs : 0);
    auto extra = [&](const FormFigures& s, const FormFigures& l, bool swept) {
        const double ks = swept ? s.kibAfterSweep : s.kibPerButton, kl = swept ? l.kibAfterSweep : l.kibPerButton;
        return (kl * nl - ks * ns) / (nl - ns);
    };
    const double bare = extra(b[small], b[large], false);
    const double atStart = extra(c[small], c[large], false), swept = extra(c[small], c[large], true);
    const double messages = messageKiBPerButton();
    std::printf("heap per extra button: %.2f KiB at ZR_FORMSTART (%.2fx bare Qt's %.2f KiB), %.2f KiB a few seconds "
                "later; of it %.2f KiB are the button's received messages, still held by the connection; without "
                "them %.2fx\n",
                atStart, bare > 0 ? atStart / bare : 0, bare, swept, messages,
                bare > 0 ? (swept - messages) / bare : 0);
}

// One bare run: the same window and buttons made, shown and painted once, in an application of its
// own, until the event-processing call that painted the last button returned. False on failure.
bool bareFormRun(int count, double& ms, double& kibPerButton) {
    // A fresh application per run, as the client has: first-use costs (fonts, styles) count on
    // both sides.
    AppEnv env;
    AppHolder app({"/opt/lf/lumenfront", "-m"}, env.socket());
    const long before = residentKiB();
    const Clock::time_point start = Clock::now();
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("Formulário"));
    window->resize(1000, 700);
    PaintCounter painted;
    QPushButton* last = nullptr;
    for (int i = 0; i < count; ++i) {
        auto* b = new QPushButton(QStringLiteral("Botão %1").arg(i), window);
        b->setGeometry(10 + (i % 10) * 95, 10 + (i / 10) % 60 * 11, 90, 24);
        last = b;
    }
    last->installEventFilter(&painted);
    window->show();
    const bool ok = spinUntil([&] { return painted.paints > 0; }, 30s);
    ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    kibPerButton = double(residentKiB() - before) / count;
    delete window;
    return ok;
}

// The client's form and the bare program's, in turn (which goes first alternates from one round to
// the next), so that a change of the machine's load falls on both sides alike. The iteration's time
// is the client's.
void FormToStart(benchmark::State& state) {
    const int count = formSize(state);
    std::vector<double> times, painted, bare;
    ClientRun last;
    double bareKiB = 0;
    int round = 0;
    for (auto _ : state) {
        ClientRun run;
        std::string error;
        double bareMs = 0;
        bool ok = true;
        const bool clientFirst = (round++ % 2) == 0;
        for (int side = 0; side < 2 && ok; ++side) {
            if ((side == 0) == clientFirst) {
                ok = clientFormRun(count, run, error);
            } else if (!bareFormRun(count, bareMs, bareKiB)) {
                ok = false;
                error = "bare form not painted";
            }
        }
        if (!ok) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.SetIterationTime(run.startMs / 1000.0);
        times.push_back(run.startMs);
        painted.push_back(run.paintedMs);
        bare.push_back(bareMs);
        last = run;
    }
    state.counters["buttons"] = count;
    state.counters["KiB_per_button"] = last.kibPerButton;
    state.counters["KiB_per_button_swept"] = last.kibAfterSweep;
    // Received messages the connection still holds after those seconds.
    state.counters["messages_held"] = last.heldMessages;
    state.counters["median_ms"] = median(times);
    state.counters["painted_ms"] = median(painted);
    state.counters["bare_median_ms"] = median(bare);
    state.counters["bare_KiB_per_button"] = bareKiB;
    clientFigures()[static_cast<int>(state.range(0))] = {median(times), last.kibPerButton, last.kibAfterSweep,
                                                         median(painted)};
    bareFigures()[static_cast<int>(state.range(0))] = {median(bare), bareKiB, bareKiB};
    summary();
}
BENCHMARK(FormToStart)->Arg(500)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(quick() ? 1 : 7);

void ClickToWire(benchmark::State& state) {
    const int count = quick() ? std::min<int>(static_cast<int>(state.range(0)), 20) : static_cast<int>(state.range(0));
    FormServer server(buttonForm(count, true));
    Client client(static_cast<uint16_t>(server.server->port()));
    TWindowHook* form = nullptr;
    if (!spinUntil([&] { return server.formStarted.load() && (form = client.form()) && form->blockCount() == 0; })) {
        state.SkipWithError("no form");
        return;
    }
    QWidget* window = form->widget();
    window->activateWindow();
    spinUntil([&] { return window->isActiveWindow() && form->blockCount() == 0; }, 5s);
    QPushButton* button = nullptr;
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == QLatin1String("Alvo")) button = b;
    if (!button) {
        state.SkipWithError("no button to click");
        return;
    }
    // The button takes the focus first: a press that moves the focus reports it to the server and
    // holds the release back until the answer.
    button->setFocus(Qt::OtherFocusReason);
    spinUntil([&] { return button->hasFocus() && form->blockCount() == 0; }, 5s);
    spinUntil([] { return false; }, 100ms);
    std::vector<double> ms, parked;
    for (auto _ : state) {
        const int clicks = server.clicks;
        QTest::mousePress(button, Qt::LeftButton);
        server.awaitingClick = true;
        const Clock::time_point release = Clock::now();
        QTest::mouseRelease(button, Qt::LeftButton);
        parked.push_back(std::chrono::duration<double, std::milli>(Clock::now() - release).count());
        if (!spinUntil([&] { return server.clicks > clicks && form->blockCount() == 0; }, 10s)) {
            std::fprintf(stderr, "click not answered: clicks %d, blocked %u, button %dx%d visible %d\n",
                         server.clicks.load(), form->blockCount(), button->width(), button->height(),
                         button->isVisible());
            state.SkipWithError("click not answered");
            break;
        }
        std::lock_guard<std::mutex> g(server.lock);
        const double d = std::chrono::duration<double, std::milli>(server.arrivals.back() - release).count();
        ms.push_back(d);
        state.SetIterationTime(d / 1000.0);
    }
    state.counters["controls"] = count;
    // How long the GUI thread took to hand the click's messages over (the release returns then).
    state.counters["gui_median_ms"] = median(parked);
    char what[64];
    std::snprintf(what, sizeof what, "click on a form of %d aligned controls to wire", count);
    latency::report(state, ms, what);
    client.end(server);
    client.client.reset();
    server.server->wait(10s);
}
BENCHMARK(ClickToWire)->Arg(5)->Arg(500)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(quick() ? 3 : 30);

// A bare Qt button in its own window whose click writes a small frame to a loopback socket, and the
// reader of that socket, which notes when the frame arrives.
class BareClickSocket {
public:
    BareClickSocket() {
        int port = 0;
        m_listener = listenOnLoopback(&port);
        m_client = connectToLoopback(port);
        m_peer = ::accept(m_listener, nullptr, nullptr);
        int one = 1;
        ::setsockopt(m_client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        m_reader = std::thread([this] {
            char frame[24];
            for (;;) {
                size_t got = 0;
                while (got < sizeof frame) {
                    const ssize_t n = ::recv(m_peer, frame + got, sizeof frame - got, 0);
                    if (n <= 0) return;
                    got += static_cast<size_t>(n);
                }
                std::lock_guard<std::mutex> g(lock);
                arrivals.push_back(Clock::now());
            }
        });
        window.setWindowTitle(QStringLiteral("Bare"));
        window.resize(300, 200);
        button = new QPushButton(QStringLiteral("Alvo"), &window);
        button->setGeometry(100, 80, 90, 24);
        QObject::connect(button, &QPushButton::clicked, [this] {
            const char frame[24] = {0x14, 0, 0, 0, 0x21, static_cast<char>(0xAB)};
            ::send(m_client, frame, sizeof frame, MSG_NOSIGNAL);
        });
        window.show();
    }
    ~BareClickSocket() {
        ::shutdown(m_peer, SHUT_RDWR);
        ::shutdown(m_client, SHUT_RDWR);
        m_reader.join();
        ::close(m_client);
        ::close(m_peer);
        ::close(m_listener);
    }
    size_t arrived() {
        std::lock_guard<std::mutex> g(lock);
        return arrivals.size();
    }

    QWidget window;
    QPushButton* button = nullptr;
    std::mutex lock;
    std::vector<Clock::time_point> arrivals;

private:
    int m_listener = -1, m_client = -1, m_peer = -1;
    std::thread m_reader;
};

// The click on a form of N aligned controls and a bare Qt button's click, taken in turn (which goes
// first alternates) in the same run, each from the mouse release (QTest's events on the offscreen
// platform) to the arrival of its first bytes at the other end of its socket.
void ClickToWireBesideBare(benchmark::State& state) {
    const int count = quick() ? std::min<int>(static_cast<int>(state.range(0)), 20) : static_cast<int>(state.range(0));
    FormServer server(buttonForm(count, true));
    Client client(static_cast<uint16_t>(server.server->port()));
    TWindowHook* form = nullptr;
    if (!spinUntil([&] { return server.formStarted.load() && (form = client.form()) && form->blockCount() == 0; })) {
        state.SkipWithError("no form");
        return;
    }
    QWidget* window = form->widget();
    QPushButton* button = nullptr;
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == QLatin1String("Alvo")) button = b;
    auto bareHolder = std::make_unique<BareClickSocket>();
    BareClickSocket& bare = *bareHolder;
    if (!button || !spinUntil([&] { return bare.button->isVisible(); }, 10s)) {
        state.SkipWithError("no button to click");
        return;
    }
    auto focusClient = [&] {
        window->activateWindow();
        button->setFocus(Qt::OtherFocusReason);
        return spinUntil([&] { return button->hasFocus() && form->blockCount() == 0; }, 5s);
    };
    // The bare button takes no focus, so that the client's button keeps it between clicks.
    bare.button->setFocusPolicy(Qt::NoFocus);
    if (!focusClient()) {
        state.SkipWithError("no focus");
        return;
    }
    spinUntil([] { return false; }, 100ms);
    std::vector<double> clientMs, bareMs;
    auto clickClient = [&]() -> bool {
        const int clicks = server.clicks;
        QTest::mousePress(button, Qt::LeftButton);
        server.awaitingClick = true;
        const Clock::time_point release = Clock::now();
        QTest::mouseRelease(button, Qt::LeftButton);
        if (!spinUntil([&] { return server.clicks > clicks && form->blockCount() == 0; }, 10s)) return false;
        std::lock_guard<std::mutex> g(server.lock);
        clientMs.push_back(std::chrono::duration<double, std::milli>(server.arrivals.back() - release).count());
        return true;
    };
    auto clickBare = [&]() -> bool {
        const size_t before = bare.arrived();
        QTest::mousePress(bare.button, Qt::LeftButton);
        const Clock::time_point release = Clock::now();
        QTest::mouseRelease(bare.button, Qt::LeftButton);
        if (!spinUntil([&] { return bare.arrived() > before; }, 10s)) return false;
        std::lock_guard<std::mutex> g(bare.lock);
        bareMs.push_back(std::chrono::duration<double, std::milli>(bare.arrivals.back() - release).count());
        return true;
    };
    int round = 0;
    for (auto _ : state) {
        const bool clientFirst = (round++ % 2) == 0;
        const bool ok = clientFirst ? clickClient() && clickBare() : clickBare() && clickClient();
        if (!ok) {
            state.SkipWithError("click not answered");
            break;
        }
        state.SetIterationTime(clientMs.back() / 1000.0);
    }
    state.counters["controls"] = count;
    const double c = median(clientMs), b = median(bareMs);
    state.counters["client_median_ms"] = c;
    state.counters["bare_median_ms"] = b;
    state.counters["ratio"] = b > 0 ? c / b : 0;
    std::printf("click to wire, %d aligned controls: median %.3f ms; bare Qt button to socket %.3f ms; ratio %.2f "
                "(QTest mouse events, offscreen)\n",
                count, c, b, b > 0 ? c / b : 0);
    bareHolder.reset();  // its window goes before the application
    client.end(server);
    client.client.reset();
    server.server->wait(10s);
}
BENCHMARK(ClickToWireBesideBare)->Arg(500)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(quick() ? 4 : 60);

// The other end of a bare echo: per request, reads one frame and writes back a frame of the length
// the client's answer has - on a thread of its own, or on the GUI thread (a socket notifier, the
// way a bare Qt program answers), whose event processing the benchmark's loop runs.
class EchoPeer {
public:
    static constexpr uint16_t kNobody = 279;

    explicit EchoPeer(bool onGuiThread)
        : m_reply(ts::encodeFrame(ts::encodeDataPack({{kNobody, wire::ZR_RETURN, {}}}))) {
        int port = 0;
        m_listener = listenOnLoopback(&port);
        fd = connectToLoopback(port);
        m_peer = ::accept(m_listener, nullptr, nullptr);
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ::setsockopt(m_peer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (onGuiThread) {
            m_notifier = std::make_unique<QSocketNotifier>(m_peer, QSocketNotifier::Read);
            QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
                if (!answerOne()) m_notifier->setEnabled(false);
            });
        } else {
            m_thread = std::thread([this] {
                while (answerOne()) {
                }
            });
        }
    }
    ~EchoPeer() {
        ::shutdown(fd, SHUT_RDWR);
        if (m_thread.joinable()) m_thread.join();
        m_notifier.reset();
        ::close(fd);
        ::close(m_peer);
        ::close(m_listener);
    }
    static bool readAll(int f, char* p, size_t n) {
        while (n > 0) {
            const ssize_t got = ::recv(f, p, n, 0);
            if (got <= 0) return false;
            p += got;
            n -= size_t(got);
        }
        return true;
    }
    // One whole frame: its length word (returned, 0 when the peer closed) and its body.
    static uint32_t readFrame(int f, std::string& body) {
        char word[4];
        if (!readAll(f, word, 4)) return 0;
        const uint32_t w =
            uint8_t(word[0]) | uint8_t(word[1]) << 8 | uint8_t(word[2]) << 16 | uint32_t(uint8_t(word[3])) << 24;
        body.resize(w & 0x7FFFFFFF);
        return readAll(f, body.data(), body.size()) ? w : 0;
    }
    size_t replySize() const { return m_reply.size(); }
    int fd = -1;

private:
    bool answerOne() {
        return readFrame(m_peer, m_buffer) != 0 &&
               ::send(m_peer, m_reply.data(), m_reply.size(), MSG_NOSIGNAL) == ssize_t(m_reply.size());
    }

    const std::string m_reply;
    std::string m_buffer;
    int m_listener = -1, m_peer = -1;
    std::thread m_thread;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

// A waited message of the server answered by the client's GUI thread - ZR_SETMETERPOSITION to an
// object the client does not have: the session thread reads it, the GUI thread executes its batch
// and gives the answer, the session thread sends it - beside bare echoes of frames of the same
// lengths over loopback, answered on the GUI thread (the baseline) and on a thread of their own
// (the transport alone); measured on the server's side, in blocks taken in turn in the same run.
// The server sends and reads raw frames on all three, so that its own decoding is not counted.
// Argument 0: the GUI thread sleeps in its event loop between events, as a program's does (the
// figure that counts); 1: it polls without sleeping, which spares the bare echo on the GUI thread
// its wake-up (kept beside it for comparison with earlier runs).
void GuiRoundTripBesideEcho(benchmark::State& state) {
    const bool spinning = state.range(0) == 1;
    const int blocks = quick() ? 3 : 20, perBlock = quick() ? 20 : 300;
    std::atomic<bool> done{false};
    std::atomic<EchoPeer*> guiEcho{nullptr}, threadEcho{nullptr};
    std::atomic<double> clientUs{0}, guiUs{0}, threadUs{0};
    ts::Script script;
    script.expectHello({}, true).reply(ts::BrokerReply::accept()).timeout(120000ms);
    script.call("round trips", [&](ts::Session& session) {
        session.timeout = 120000ms;
        session.next();  // the announcement: the round trips go out inside its exchange
        const int fd = session.socket();
        while (!guiEcho.load() || !threadEcho.load()) std::this_thread::sleep_for(1ms);
        std::vector<double> times[3];
        for (int b = 0; b < blocks; ++b) {
            for (int k = 0; k < 3; ++k) {
                const int side = (b + k) % 3;  // 0 client, 1 bare on the GUI thread, 2 bare on a thread
                const auto t0 = Clock::now();
                for (int i = 0; i < perBlock; ++i) {
                    const std::vector<ts::Message> pack{
                        {EchoPeer::kNobody, wire::ZR_SETMETERPOSITION, {f::Int(i % 1000)}}};
                    if (side == 0) {
                        // The same raw frames as the echoes get, read the way they read theirs:
                        // the server's own decoding is no part of the client's time.
                        const std::string frame = ts::encodeFrame(ts::encodeDataPack(pack));
                        ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
                        for (bool answered = false; !answered;) {
                            std::string body;
                            const uint32_t w = EchoPeer::readFrame(fd, body);
                            if (w == 0) throw ts::ScriptError("client closed");
                            for (const ts::RawMessage& m : ts::decodeDataPack(ts::frameBody(w, std::move(body)))) {
                                if (m.code == wire::ZR_RETURN && m.objectId == EchoPeer::kNobody)
                                    answered = true;
                                else if (m.code & wire::BIT_COMMIT) {
                                    const std::string ret = ts::encodeFrame(
                                        ts::encodeDataPack({{m.objectId, wire::ZR_RETURN, {}}}));
                                    ::send(fd, ret.data(), ret.size(), MSG_NOSIGNAL);
                                }
                            }
                        }
                    } else {
                        EchoPeer* echo = side == 1 ? guiEcho.load() : threadEcho.load();
                        const std::string frame = ts::encodeFrame(ts::encodeDataPack(pack));
                        char reply[64];
                        ::send(echo->fd, frame.data(), frame.size(), MSG_NOSIGNAL);
                        if (!EchoPeer::readAll(echo->fd, reply, echo->replySize())) throw ts::ScriptError("echo failed");
                    }
                }
                times[side].push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / perBlock);
            }
        }
        clientUs = median(times[0]);
        guiUs = median(times[1]);
        threadUs = median(times[2]);
        session.sendPack({{1, wire::ZR_QUIT, {}}});
        done = true;
        while (session.nextOrClose()) {
        }
    });
    for (auto _ : state) {
        ts::Server server(std::move(script));
        server.start();
        {
            Client client(static_cast<uint16_t>(server.port()));
            auto gui = std::make_unique<EchoPeer>(true);
            auto thread = std::make_unique<EchoPeer>(false);
            guiEcho = gui.get();
            threadEcho = thread.get();
            const auto finished = [&] { return done.load() && client.client->ended(); };
            const bool ok = spinUntil(finished, 600s, !spinning);
            gui.reset();
            thread.reset();
            if (!ok) {
                state.SkipWithError("round trips not done");
                return;
            }
        }
        const ts::Result r = server.wait(10s);
        if (!r.ok) {
            state.SkipWithError(r.text().c_str());
            return;
        }
        state.SetIterationTime(clientUs.load() / 1e6);
    }
    const double c = clientUs.load(), g = guiUs.load(), t = threadUs.load();
    state.counters["client_us"] = c;
    state.counters["bare_gui_echo_us"] = g;
    state.counters["bare_thread_echo_us"] = t;
    state.counters["ratio"] = g > 0 ? c / g : 0;
    std::printf("waited round trip answered on the GUI thread (%s): median %.1f us; bare echo answered on the GUI "
                "thread %.1f us (ratio %.2f); bare echo on a thread %.1f us (ratio %.2f)\n",
                spinning ? "GUI thread polling without sleep" : "GUI thread asleep between events", c, g,
                g > 0 ? c / g : 0, t, t > 0 ? c / t : 0);
}
BENCHMARK(GuiRoundTripBesideEcho)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1);

void PlainLoopbackWrite(benchmark::State& state) { latency::loopbackWrite(state); }
BENCHMARK(PlainLoopbackWrite)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(quick() ? 3 : 30);

} // namespace
