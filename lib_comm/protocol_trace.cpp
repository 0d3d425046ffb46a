#include "lib_comm/protocol_trace.h"

#include "lib_base/appseam.h"
#include "lib_base/logging.h"
#include "platform/thread.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

std::atomic<TraceNameFunction> g_names{nullptr};

constexpr uint16_t BitCommit = 0x8000;

} // namespace

void setTraceMessageNames(TraceNameFunction names)
{
    g_names.store(names);
}

const char* traceMessageName(uint16_t code)
{
    TraceNameFunction names = g_names.load();
    const char* name = names ? names(code) : nullptr;
    return name ? name : "MSG_UNKNOWN";
}

TProtocolTrace::TProtocolTrace() : TProtocolTrace(traceEnabled(), platform::currentThreadId())
{
}

TProtocolTrace::TProtocolTrace(bool enabled, unsigned threadId, Clock clock)
    : m_threadId(threadId), m_enabled(enabled), m_clock(std::move(clock))
{
    m_chronometerStart = now();
}

int64_t TProtocolTrace::now() const
{
    if (m_clock)
        return m_clock();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string TProtocolTrace::TimeText(int64_t epochMs)
{
    time_t seconds = static_cast<time_t>(epochMs / 1000);
    int ms = static_cast<int>(epochMs % 1000);
    if (ms < 0) {
        ms += 1000;
        --seconds;
    }
    struct tm local {};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%y%m%d %H:%M:%S", &local);
    char text[48];
    std::snprintf(text, sizeof text, "%s.%03d", stamp, ms);
    return text;
}

std::string TProtocolTrace::ElapsedText(int64_t startMs, int64_t nowMs)
{
    int64_t elapsed = nowMs - startMs;
    if (elapsed < 0)
        elapsed = 0;
    const int64_t seconds = elapsed / 1000;
    char text[48];
    std::snprintf(text, sizeof text, "       00:%02d:%02d.%03d", static_cast<int>((seconds / 60) % 60),
                  static_cast<int>(seconds % 60), static_cast<int>(elapsed % 1000));
    return text;
}

std::string TProtocolTrace::line(const std::string& time, uint16_t objectId, const char* tag, const char* name) const
{
    char text[512];
    std::snprintf(text, sizeof text, "[%s] T %d\tO %4d\t%s %s\n", time.c_str(), static_cast<int>(m_threadId),
                  static_cast<int>(objectId), tag, name);
    return text;
}

std::string TProtocolTrace::ReceivedLines(uint16_t code, uint16_t objectId)
{
    const int64_t t = now();
    std::string out = line(TimeText(t), objectId, "[__R]", traceMessageName(code));
    m_chronometerStart = t;
    return out;
}

std::string TProtocolTrace::SentLines(uint16_t code, uint16_t objectId, bool wait)
{
    const int64_t t = now();
    const bool waits = wait || (code & BitCommit);
    std::string out = line(TimeText(t), objectId, waits ? "[SW>]" : "[S__]", traceMessageName(code));
    if (waits)
        out += line(ElapsedText(m_chronometerStart, t), objectId, "[__R]", "CHRONOMETER");
    return out;
}

void TProtocolTrace::TraceReceived(uint16_t code, uint16_t objectId)
{
    if (!m_enabled)
        return;
    zrprintf("%s", ReceivedLines(code, objectId).c_str());
}

void TProtocolTrace::TraceSent(uint16_t code, uint16_t objectId, bool wait)
{
    if (!m_enabled)
        return;
    zrprintf("%s", SentLines(code, objectId, wait).c_str());
}
