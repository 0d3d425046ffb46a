#include "lib_base/appseam.h"

#include "lib_base/logging.h"
#include "platform/paths.h"

#include <QCoreApplication>

#include <atomic>

namespace {
std::atomic<TApplicationSeam*> g_seam{nullptr};
thread_local int t_codePage = CodePageWestern;
} // namespace

TApplicationSeam::~TApplicationSeam() = default;

std::string TApplicationSeam::getTempDir(bool) {
    return platform::privateFolder(brandFolder());
}

void TApplicationSeam::reportError(const std::string& text, const char*, int) {
    if (TLogFile* log = clientLog()) log->Write(("[ERROR] " + text + "\n").c_str(), true);
}

namespace {
std::atomic<unsigned> g_postSequence{0};
} // namespace

void releaseBeforePost() { g_postSequence.fetch_add(1, std::memory_order_release); }

void acquirePosted() { (void)g_postSequence.load(std::memory_order_acquire); }

void postMarked(QObject* receiver, QEvent* event) {
    releaseBeforePost();
    QCoreApplication::postEvent(receiver, event);
}

TApplicationSeam* appSeam() { return g_seam.load(std::memory_order_acquire); }

void setAppSeam(TApplicationSeam* seam) { g_seam.store(seam, std::memory_order_release); }

int programLanguage() {
    TApplicationSeam* app = appSeam();
    return app ? app->programLanguage() : 0;
}

bool applicationQuitRequested() {
    TApplicationSeam* app = appSeam();
    return app && app->quitRequested();
}

bool applicationQuitting() {
    TApplicationSeam* app = appSeam();
    return app && app->quitting();
}

bool traceEnabled() {
    TApplicationSeam* app = appSeam();
    return app && (app->flags() & appflags::Trace);
}

void writeLocalLog(const char* text, bool stamp) {
    TApplicationSeam* app = appSeam();
    if (!app) return;
    if (TLogFile* log = app->clientLog()) log->Write(text, stamp);
}

void writeLogWarning(const char* text) {
    if (traceEnabled()) logPrintf("logmsg", 16, 4, -1, nullptr, nullptr, "%s", text);
    else writeLocalLog(text, false);
}

std::string brandTitle(const std::string& text) {
    TApplicationSeam* app = appSeam();
    unsigned char b = app ? app->brandFlags() : 0;
    std::string prefix;
    if (b & appflags::BrandKorvaBar) prefix = "KORVA |";
    else if (b & appflags::BrandBuild) prefix = "KORVA";
    else if (b & appflags::BrandPravo) prefix = "Pravo";
    else prefix = std::string("Velmoran ") + (app ? app->brandLetter() : 'L');
    if (text.empty()) return prefix;
    std::string out = text;
    for (size_t pos = out.find("@BUILD"); pos != std::string::npos; pos = out.find("@BUILD", pos + prefix.size()))
        out.replace(pos, 6, prefix);
    return out;
}

std::string applyBrandNames(const std::string& text) {
    TApplicationSeam* app = appSeam();
    return app ? app->applyBrandNames(text) : text;
}

int threadCodePage() { return t_codePage; }
void setThreadCodePage(int codePage) { t_codePage = codePage; }
