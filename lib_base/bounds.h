#pragma once
// The bounds every number from the server meets before it reaches arithmetic, an allocation or a
// loop, and the check every parent/child link a message makes goes through. A server (or a fault in
// a server program) may send any 32-bit value or name any object: what no screen can use is bounded
// or refused here with one line in the client log, and the session goes on.
//
// Each bound lies far beyond what a real screen uses (the figures and their reasons are listed in
// docs/design.md under "Bounds on server values").
#include <QtGlobal>

#include <algorithm>
#include <cstdint>

class QObject;

namespace lfbounds {

// Widget sizes: what Qt's geometry takes (QWIDGETSIZE_MAX); positions within the same distance.
constexpr int kMaxExtent = (1 << 24) - 1;
// One row, item or line of a list, menu or printed page, in pixels.
constexpr int kMaxRowExtent = 65535;
// Counts of the rows and columns a grid container builds (its cells cost memory even when empty).
constexpr int kMaxGridRows = 1000000;
constexpr int kMaxGridColumns = 10000;
constexpr int64_t kMaxGridCells = 16 * 1024 * 1024;
// Rows and columns of a layout cell (a grid layout keeps a record per row and column up to it).
constexpr int kMaxLayoutCell = 10000;
// Character cells of a 4GL field, prompt or window (also a line edit's largest length).
constexpr int kMaxTextCells = 32767;
// Lines and columns of a line-printer page.
constexpr int kMaxPrintCell = 32767;
// Entries of one list a message carries (a combo box's or list's entries, a string array).
constexpr int kMaxListEntries = 1000000;
// Memory of one drawing canvas (four bytes a pixel), unless the settings name another cap.
constexpr int64_t kDefaultCanvasBytes = 256LL * 1024 * 1024;

// The value within [low, high]; for any 64-bit input (sums and products of 32-bit server values).
constexpr int clampTo(int64_t value, int low, int high) {
    return int(std::clamp<int64_t>(value, low, high));
}
constexpr int extent(int64_t value) { return clampTo(value, 0, kMaxExtent); }
constexpr int position(int64_t value) { return clampTo(value, -kMaxExtent, kMaxExtent); }

// The canvas cap in bytes (the settings may change it; 0 or less restores the default).
int64_t canvasBytes();
void setCanvasBytes(int64_t bytes);
// True when a canvas of width x height (four bytes a pixel) fits the cap.
bool canvasFits(int64_t width, int64_t height);

// True when `object` is `ancestor` or lies anywhere below it (Qt parents, across windows).
bool isSameOrBelow(const QObject* object, const QObject* ancestor);

// One line in the client log for a refused link or value: "<where>: <what> refused".
void logRefused(const char* where, const char* what);

}  // namespace lfbounds
