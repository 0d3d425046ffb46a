#include "lib_base/logging.h"

#include "lib_base/appseam.h"
#include "lib_base/buildinfo.h"
#include "lib_base/cformat.h"
#include "platform/paths.h"
#include "platform/thread.h"

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int vzrprintf(const char* format, va_list args) {
    if (!traceEnabled()) return 0;
    char text[1024];
    int n = cVsnprintf(text, sizeof text, format, args);
    if (n < 0 || n >= 1023)
        writeLocalLog("[ERROR] *** Insufficient Buffer on zrprintf() - remote_utils ***\n", false);
    else
        writeLocalLog(text, false);
    return errno;
}

int64_t nowMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string banner(const char* brandWording, const char* plainWording) {
    TApplicationSeam* app = appSeam();
    std::string text = (app && (app->brandFlags() & appflags::BrandBuild)) ? brandTitle(brandWording) : plainWording;
    const std::string args[] = {buildVersion(), buildDate(), buildRevision()};
    for (int i = 0; i < 3; ++i) {
        std::string mark = "%" + std::to_string(i + 1);
        size_t pos = text.find(mark);
        if (pos != std::string::npos) text.replace(pos, mark.size(), args[i]);
    }
    return applyBrandNames(text) + "\n";
}

void writeAll(int fd, const std::string& bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

} // namespace

int logPrintf(const char*, int, int, int, const char*, const char*, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int rc = vzrprintf(format, args);
    va_end(args);
    return rc;
}

int zrprintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int rc = vzrprintf(format, args);
    va_end(args);
    return rc;
}

// --- TLogFile ---------------------------------------------------------------------------------

struct TLogFile::Private {
    bool enabled = false;
    bool rotating = false;
    int64_t markMs = 0;
    int lines = 0;
    int fd = -1;
    std::string path;
    platform::RecursiveLock lock;
};

TLogFile::TLogFile() : d(std::make_unique<Private>()) {
    TApplicationSeam* app = appSeam();
    std::string dir = app ? app->getTempDir(true) : platform::privateFolder("lumenfront");
    if (!dir.empty()) d->path = dir + FileName;
}

TLogFile::~TLogFile() {
    std::lock_guard guard(d->lock);
    writeLocked(ClosingBanner().c_str(), true);
    closeLocked();
}

void TLogFile::SetMaxSize(int64_t bytes) {
    std::lock_guard guard(d->lock);
    m_maxSize = bytes;
}

int64_t TLogFile::MaxSize() const { return m_maxSize; }

bool TLogFile::IsEnabled() const {
    std::lock_guard guard(d->lock);
    return d->enabled;
}

const std::string& TLogFile::FilePath() const { return d->path; }

void TLogFile::Open(bool enable) {
    std::lock_guard guard(d->lock);
    d->enabled = enable;
    if (!enable) return;
    openFileLocked();
    writeLocked(OpeningBanner().c_str(), true);
}

void TLogFile::OpenFile() {
    std::lock_guard guard(d->lock);
    openFileLocked();
}

void TLogFile::Close() {
    std::lock_guard guard(d->lock);
    closeLocked();
}

void TLogFile::openFileLocked() {
    checkRotationLocked();
    d->lines = 0;
    if (d->fd < 0) {
        d->fd = d->path.empty() ? -1 : platform::openPrivateFile(d->path);
        d->enabled = d->fd >= 0;
    }
    writeLocked("Openning log file...\n", true);
}

void TLogFile::closeLocked() {
    writeLocked("Closing log file...\n", true);
    if (d->fd >= 0) {
        ::close(d->fd);
        d->fd = -1;
    }
}

void TLogFile::checkRotationLocked() {
    if (d->rotating) return;
    d->rotating = true;
    d->lines = 0;
    struct stat st{};
    if (!d->path.empty() && ::lstat(d->path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<int64_t>(st.st_size) >= m_maxSize) {
        bool wasOpen = d->fd >= 0;
        if (wasOpen) closeLocked();
        std::string backup = d->path + ".bak";
        ::unlink(backup.c_str());
        ::rename(d->path.c_str(), backup.c_str());
        if (wasOpen) openFileLocked();
    }
    d->rotating = false;
}

void TLogFile::Write(const char* text, bool stamp) {
    std::lock_guard guard(d->lock);
    writeLocked(text, stamp);
}

void TLogFile::writeLocked(const char* text, bool stamp) {
    if (!d->enabled || !text) return;
    if (d->lines > 200) checkRotationLocked();
    if (d->fd < 0) return;
    std::string line;
    if (stamp) {
        int64_t ms = nowMillis();
        time_t secs = static_cast<time_t>(ms / 1000);
        struct tm local{};
        localtime_r(&secs, &local);
        char when[32];
        std::strftime(when, sizeof when, "%y%m%d %H:%M:%S", &local);
        char head[48];
        cSnprintf(head, sizeof head, "[%s.%d] ", when, static_cast<int>(ms % 1000));
        line = head;
    }
    line += text;
    writeAll(d->fd, line);
    ++d->lines;
}

std::string TLogFile::MarkOrElapsed(bool elapsed) { return MarkOrElapsed(elapsed, nowMillis()); }

std::string TLogFile::MarkOrElapsed(bool elapsed, int64_t nowMs) {
    std::lock_guard guard(d->lock);
    if (!elapsed) {
        d->markMs = nowMs;
        return {};
    }
    int64_t diff = nowMs - d->markMs;
    if (diff < 0) diff = 0;
    int64_t secs = diff / 1000;
    char text[48];
    cSnprintf(text, sizeof text, "       00:%02d:%02d.%04d\n", static_cast<int>((secs / 60) % 60),
              static_cast<int>(secs % 60), static_cast<int>(diff % 1000));
    return text;
}

void TLogFile::traceLocked(const char* tag, const char* messageName, bool elapsed) {
    if (!d->enabled) return;
    std::string text;
    if (elapsed) {
        text = MarkOrElapsed(true);
    } else {
        MarkOrElapsed(false);
        text = std::string(" ") + tag + " (" + (messageName ? messageName : "") + ")\n";
    }
    writeLocked(text.c_str(), true);
}

void TLogFile::LogReceive(const char* messageName, bool elapsed) {
    std::lock_guard guard(d->lock);
    traceLocked("RCV", messageName, elapsed);
}

void TLogFile::LogSend(const char* messageName, bool elapsed) {
    std::lock_guard guard(d->lock);
    traceLocked("SND", messageName, elapsed);
}

std::string TLogFile::OpeningBanner() {
    return banner("Openning @BUILD Lumenfront... Build %1 - %2 - %3", "Openning Velmoran Derazu... Build %1 - %2 - %3");
}

std::string TLogFile::ClosingBanner() {
    return banner("Closing @BUILD Lumenfront... Build %1 - %2 - %3", "Closing Velmoran Derazu... Build %1 - %2 - %3");
}
