#include "lib_base/bounds.h"

#include "lib_base/appseam.h"

#include <QObject>

#include <atomic>
#include <string>

namespace lfbounds {

namespace {
std::atomic<int64_t> g_canvasBytes{kDefaultCanvasBytes};
}  // namespace

int64_t canvasBytes() { return g_canvasBytes.load(std::memory_order_relaxed); }

void setCanvasBytes(int64_t bytes) {
    g_canvasBytes.store(bytes > 0 ? bytes : kDefaultCanvasBytes, std::memory_order_relaxed);
}

bool canvasFits(int64_t width, int64_t height) {
    // A canvas is shown at its size: it is a widget as well.
    if (width < 0 || height < 0 || width > kMaxWidgetExtent || height > kMaxWidgetExtent) return false;
    return width * height * 4 <= canvasBytes();
}

bool pictureFits(int64_t width, int64_t height) {
    return canvasFits(width, height) && width * height <= kMaxPicturePixels;
}

bool isSameOrBelow(const QObject* object, const QObject* ancestor) {
    if (!ancestor) return false;
    for (const QObject* o = object; o; o = o->parent())
        if (o == ancestor) return true;
    return false;
}

void logRefused(const char* where, const char* what) {
    const std::string line = std::string(where) + ": " + what + " refused\n";
    writeLogWarning(line.c_str());
}

void logBounded(const char* where, const char* what, int64_t value, int64_t bound) {
    const std::string line = std::string(where) + ": " + what + " of " + std::to_string(value) + " bounded to " +
                             std::to_string(bound) + "\n";
    writeLogWarning(line.c_str());
}

bool fontFamilyFits(int64_t length, const char* where, const char* what) {
    if (length <= kMaxFontFamilyChars) return true;
    const std::string line = std::string(what) + " beyond " + std::to_string(kMaxFontFamilyChars) + " characters";
    logRefused(where, line.c_str());
    return false;
}

int extent(int64_t value, const char* where, const char* what) {
    const int bounded = extent(value);
    if (bounded != value) logBounded(where, what, value, bounded);
    return bounded;
}

int within(int64_t value, int low, int high, const char* where, const char* what) {
    const int bounded = clampTo(value, low, high);
    if (bounded != value) logBounded(where, what, value, bounded);
    return bounded;
}

int windowExtent(int64_t value, const char* where, const char* what) {
    const int bounded = clampTo(value, 0, kMaxWindowExtent);
    if (bounded != value) logBounded(where, what, value, bounded);
    return bounded;
}

int position(int64_t value, const char* where, const char* what) {
    const int bounded = position(value);
    if (bounded != value) logBounded(where, what, value, bounded);
    return bounded;
}

}  // namespace lfbounds
