#include "remote/app/helperthreads.h"

#include "lib_base/appseam.h"
#include "lib_base/bounds.h"
#include "lib_base/clientutils.h"
#include "remote/messages/message_base.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <regex>
#include <unordered_set>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Waits for a thread that was asked to stop: up to the bound, then (logged) for the rest of it.
void joinStopped(QThread& thread, int limitMs, const char* name) {
    if (thread.wait(QDeadlineTimer(limitMs))) return;
    std::string text = std::string("[WARN ][THREAD] ") + name + " did not stop within " + std::to_string(limitMs) +
                       " ms; still waiting\n";
    writeLocalLog(text.c_str(), true);
    thread.wait();
}

std::string dateTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

} // namespace

uint64_t currentThreadNumber() { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(QThread::currentThreadId())); }

// ---- collector ----

TGarbageCollectorThread::TGarbageCollectorThread() = default;

TGarbageCollectorThread::~TGarbageCollectorThread() {
    stop(10000);
    std::lock_guard<std::mutex> guard(m_lock);
    m_queue.clear();
}

void TGarbageCollectorThread::setTiming(std::chrono::milliseconds round, std::chrono::milliseconds passBound) {
    m_roundMs = round.count();
    m_passBoundMs = passBound.count();
}

void TGarbageCollectorThread::enqueue(TMessage* object) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_queue.push_back(object);
    if (object) m_queuedBytes += object->bytes;
}

bool TGarbageCollectorThread::beginMove() {
    int idle = Idle;
    return m_state.compare_exchange_strong(idle, Moving);
}

void TGarbageCollectorThread::endMove() {
    int moving = Moving;
    if (!m_state.compare_exchange_strong(moving, Idle)) return;
    // A long queue, or one that holds much memory, is not left for the next second: memory would
    // grow with the rate and the size of the messages.
    if (queued() < HurryBacklog && queuedBytes() < HurryBytes) return;
    {
        std::lock_guard<std::mutex> guard(m_wakeLock);
        m_hurry = true;
    }
    m_wake.notify_all();
}

size_t TGarbageCollectorThread::queued() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_queue.size();
}

uint64_t TGarbageCollectorThread::queuedBytes() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_queuedBytes;
}

void TGarbageCollectorThread::stop(int limitMs) {
    m_state = StopRequested;
    {
        std::lock_guard<std::mutex> guard(m_wakeLock);
    }
    m_wake.notify_all();
    if (isRunning()) joinStopped(*this, limitMs, "TGarbageCollectorThread");
}

bool TGarbageCollectorThread::sleepRound() {
    std::unique_lock<std::mutex> lock(m_wakeLock);
    m_wake.wait_for(lock, std::chrono::milliseconds(m_roundMs.load()),
                    [&] { return m_hurry || m_state.load() == StopRequested; });
    m_hurry = false;
    return m_state.load() != StopRequested;
}

std::deque<TMessage*> TGarbageCollectorThread::takeQueue() {
    std::deque<TMessage*> taken;
    std::lock_guard<std::mutex> guard(m_lock);
    taken.swap(m_queue);
    m_queuedBytes = 0;
    return taken;
}

// Deletes each object of the list once; a bounded pass stops early when the state becomes 2 or the
// pass bound has passed, leaving `done` at the first object not looked at.
void TGarbageCollectorThread::deleteOnce(const std::deque<TMessage*>& objects, size_t& done,
                                         std::unordered_set<TMessage*>& seen, bool bounded) {
    const Clock::time_point begin = Clock::now();
    const auto bound = std::chrono::milliseconds(bounded ? m_passBoundMs.load() : 0);
    for (; done < objects.size(); ++done) {
        if (bounded && (m_state.load() == StopRequested || Clock::now() - begin > bound)) return;
        TMessage* object = objects[done];
        if (!object || !seen.insert(object).second) continue;
        delete object;
        ++m_deleted;
    }
}

void TGarbageCollectorThread::run() {
    int notStarted = NotStarted;
    // When stop() came first the thread stays stopped: only the clean-up below runs.
    const bool started = m_state.compare_exchange_strong(notStarted, Idle);
    while (started && m_state.load() != StopRequested) {
        if (!sleepRound()) break;
        int idle = Idle;
        // A hand-over is running (3) or a stop was asked for (2): skip this round.
        if (!m_state.compare_exchange_strong(idle, Collecting)) continue;
        std::deque<TMessage*> taken = takeQueue();
        // Each object once, however often it was queued.
        std::unordered_set<TMessage*> seen;
        size_t i = 0;
        deleteOnce(taken, i, seen, true);
        if (i < taken.size()) {
            // The rest goes back in front of what was queued meanwhile, without the ones deleted.
            std::lock_guard<std::mutex> guard(m_lock);
            std::vector<TMessage*> rest;
            for (size_t j = i; j < taken.size(); ++j)
                if (taken[j] && !seen.count(taken[j])) rest.push_back(taken[j]);
            m_queue.insert(m_queue.begin(), rest.begin(), rest.end());
            for (TMessage* m : rest) m_queuedBytes += m->bytes;
        }
        int collecting = Collecting;
        m_state.compare_exchange_strong(collecting, Idle);
    }
    // What was handed over before the stop is still deleted here, so that nothing released is
    // left behind when the program ends; what comes after the stop is kept. Under the queue's lock,
    // which the destructor takes after the join: the join itself is not seen by thread checkers.
    std::lock_guard<std::mutex> guard(m_lock);
    std::deque<TMessage*> rest;
    rest.swap(m_queue);
    m_queuedBytes = 0;
    std::unordered_set<TMessage*> seen;
    size_t done = 0;
    deleteOnce(rest, done, seen, false);
}

// ---- latency logger ----

TKorvingThread::TKorvingThread()
    : m_ping([](const std::string& host, std::string& output, int count) { return runPing(host, output, count); }) {}

TKorvingThread::~TKorvingThread() { stop(10000); }

std::string TKorvingThread::host() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_host;
}

std::string TKorvingThread::line() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_line;
}

std::string TKorvingThread::output() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_output;
}

void TKorvingThread::setLine(const std::string& line) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_line = line;
}

void TKorvingThread::setPingRunner(PingRunner runner) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_ping = std::move(runner);
}

void TKorvingThread::serverGoAhead(int intervalSeconds, const std::string& host, uint64_t ownerThread) {
    if (intervalSeconds >= 1) {
        m_interval = lfbounds::within(intervalSeconds, lfbounds::kMinPulseSeconds, lfbounds::kMaxPulseSeconds,
                                      "TKorvingThread", "interval");
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_host = host;
        }
        m_owner = ownerThread;
        int waiting = WaitingStart;
        m_state.compare_exchange_strong(waiting, Measuring);
    } else {
        int waiting = WaitingStart;
        m_state.compare_exchange_strong(waiting, Stopped);
    }
    m_wake.notify_all();
}

void TKorvingThread::lineSent(int intervalSeconds) {
    // At least a second between two measurements: 0 or less would ping without a pause.
    m_interval = lfbounds::within(intervalSeconds, lfbounds::kMinPulseSeconds, lfbounds::kMaxPulseSeconds,
                                  "TKorvingThread", "interval");
    int ready = LineReady;
    m_state.compare_exchange_strong(ready, Measuring);
    m_wake.notify_all();
}

void TKorvingThread::stop(int limitMs) {
    m_state = Stopped;
    {
        std::lock_guard<std::mutex> guard(m_wakeLock);
    }
    m_wake.notify_all();
    if (isRunning()) joinStopped(*this, limitMs, "TKorvingThread");
    acquirePosted();  // what run() did before it ended (see run)
}

bool TKorvingThread::waitWhile(int state) {
    std::unique_lock<std::mutex> lock(m_wakeLock);
    m_wake.wait_for(lock, std::chrono::milliseconds(m_stepMs.load()), [&] { return m_state.load() != state; });
    return m_state.load() == state;
}

void TKorvingThread::waitWhileLineReady() {
    while (waitWhile(LineReady)) {
    }
}

void TKorvingThread::run() {
    // The destructor frees what this thread read once stop() has joined it; the join inside Qt is
    // invisible to the thread checker, so the thread's end is handed over as a post is, on every
    // way out.
    struct HandOver {
        ~HandOver() { releaseBeforePost(); }
    } handOver;
    int stopped = Stopped;
    if (m_state.compare_exchange_strong(stopped, WaitingStart)) {
        // stop() came first: stay stopped.
        m_state = Stopped;
        return;
    }
    while (waitWhile(WaitingStart)) {
    }
    while (m_state.load() != Stopped) {
        setLine(dateTimeText() + ",");
        pingOnce();
        for (int i = 0; i < m_interval.load() && m_state.load() == Measuring; ++i)
            waitWhile(Measuring);
    }
}

void TKorvingThread::pingOnce() {
    int measuring = Measuring;
    if (!m_state.compare_exchange_strong(measuring, Pinging)) return;
    PingRunner ping;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ping = m_ping;
    }
    std::string output;
    errno = 0;
    const bool ran = ping && ping(host(), output, 10);
    const int error = errno;
    std::string line = this->line();
    bool ok = false;
    if (ran) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_output = output;
        }
        ok = parsePing(output, line);
        if (!ok) line += " #parse error\n[BEGIN PING DUMP]\n" + output + "[END PING DUMP]\n";
    } else {
        line += " #ping error ";
        if (error != 0) line += std::to_string(error);
    }
    setLine(line);
    int pinging = Pinging;
    if (!m_state.compare_exchange_strong(pinging, LineReady)) return;
    waitWhileLineReady();
    // An error line ends the measurements for the rest of the run.
    if (!ok) m_state = Stopped;
}

bool TKorvingThread::parsePing(const std::string& output, std::string& line) {
    // The Windows summary, in English or Portuguese (accented letters in Latin-1 or code page 850).
    static const std::regex lost("([lL]ost = |[Pp]erdidos = )([0-9]{1,2})");
    static const std::regex minimum("([Mm]inimum = |[Mm][\xED\xA1]nimo = )([0-9]{1,4})(ms)");
    static const std::regex maximum("([Mm]aximum = |[Mm][\xE1\xA0]ximo = )([0-9]{1,4})(ms)");
    static const std::regex average("([Aa]verage = |[Mm][\xE9\x82]dia = |[Mm]edia = )([0-9]{1,4})(ms)");
    std::smatch l, mn, mx, av;
    if (std::regex_search(output, l, lost) && std::regex_search(output, mn, minimum) &&
        std::regex_search(output, mx, maximum) && std::regex_search(output, av, average)) {
        line += mn[2].str() + "," + mx[2].str() + "," + av[2].str() + "," + l[2].str() + "\n";
        return true;
    }
    // The Linux summary: "N packets transmitted, M received" and "rtt min/avg/max/mdev = a/b/c/d ms"
    // (busybox: "round-trip min/avg/max = a/b/c ms"); the times are rounded to whole milliseconds.
    static const std::regex counts("([0-9]+) packets transmitted, ([0-9]+) (packets )?received");
    static const std::regex times("(rtt|round-trip) min/avg/max(/mdev)? = ([0-9.]+)/([0-9.]+)/([0-9.]+)");
    std::smatch c, t;
    if (!std::regex_search(output, c, counts) || !std::regex_search(output, t, times)) return false;
    const long sent = std::strtol(c[1].str().c_str(), nullptr, 10);
    const long received = std::strtol(c[2].str().c_str(), nullptr, 10);
    // Not strtod: the process locale may use a decimal comma.
    auto ms = [](const std::string& text) {
        double value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return std::to_string(std::lround(value));
    };
    line += ms(t[3].str()) + "," + ms(t[5].str()) + "," + ms(t[4].str()) + "," +
            std::to_string(sent > received ? sent - received : 0) + "\n";
    return true;
}
