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

// Sizes Qt's geometry takes at all (QWIDGETSIZE_MAX): the outer bound of any pixel figure.
constexpr int kMaxExtent = (1 << 24) - 1;
// Widget sizes and positions a server sets: what a screen can hold (X11's coordinates are 16-bit).
// A widget millions of pixels wide takes seconds to lay out and paint, and no screen shows it.
constexpr int kMaxWidgetExtent = 32767;
// A window's (a form's, a dialog's) size: beyond the largest screens (8K is 7680 x 4320). Each
// window is drawn into an image of its size, four bytes a pixel: 256 MiB at this bound.
constexpr int kMaxWindowExtent = 8192;
// One row, item or line of a list, menu or printed page, in pixels.
constexpr int kMaxRowExtent = 65535;
// Counts of the rows and columns a grid container builds (its cells cost memory even when empty).
constexpr int kMaxGridRows = 1000000;
constexpr int kMaxGridColumns = 10000;
constexpr int64_t kMaxGridCells = 16 * 1024 * 1024;
// A font's size in pixels (each glyph is drawn into an image of about its size squared).
constexpr int kMaxFontPixels = 1024;
// The same size in points (a point is 4/3 of a pixel on a screen of 96 dpi).
constexpr int kMaxFontPoints = kMaxFontPixels * 3 / 4;
// A caption or title shown in one line, in characters: a text is laid out again on every size hint,
// and one of 64 KiB held the session for seconds on each pass.
constexpr int kMaxCaptionChars = 4096;
// A font family name, in characters (the longest installed families have under a hundred). Every
// text drawn in a font looks its family up again; a family of 64 KiB made each lookup slow, and as the
// application's font it held the session for seconds while every widget was laid out again.
constexpr int kMaxFontFamilyChars = 255;
// Columns of a tree (each a header section laid out and painted on every pass).
constexpr int kMaxTreeColumns = 1000;
// Nodes one tree holds at once, over all its messages (placeholders of nodes whose children come
// when they are opened not counted): a tree a person opens node by node is past any use long before,
// and the server loads a large one as its nodes are opened. Each node is an item of the view with its
// texts and an entry of the tree's index by id: 3.3 million nodes in one message took 3.1 GB (with
// the message's own texts). The nodes beyond are refused, with one line in the client log the first
// time.
constexpr int kMaxTreeNodes = 100000;
// Rows and columns of a layout cell (a grid layout keeps a record per row and column up to it).
constexpr int kMaxLayoutCell = 10000;
// Character cells of a 4GL field, prompt or window (also a line edit's largest length).
constexpr int kMaxTextCells = 32767;
// The options one 4GL message may carry: a menu message's captions (ZR_4GLSHOWMENU, ZR_4GLHIDEMENU),
// a message box's buttons (ZR_4GLWINBUTTON), a radio field's items. A ring menu shows 20 options a
// page: this is fifty pages; every option is looked up among the menu's actions, and many become
// widgets.
constexpr int kMax4GLOptions = 1000;
// Totals a 4GL program's messages pile up in one main window, over many messages (each message is
// within the bounds above). What lies beyond is refused, with one line in the client log the first
// time for each main window. Each keeps every message's cost the same however many came before, and
// the widgets of one page (each painted in a nested call of the toolkit's) far from what the stack
// holds: about 20,000 overlapping visible siblings overflowed it.
// Actions the program defines (keys, key labels and menu options, over all its key-stack contexts;
// the standard actions of each context are not counted): a menu shows 20 options a page.
constexpr int kMax4GLActions = 5000;
// Contexts on one main window's key stack (each holds its own bars and standard actions): one for
// each input, menu or array statement nested inside another.
constexpr int kMax4GLKeyStack = 256;
// 4GL windows of one main window that exist at once (opened, or closed and not yet freed).
constexpr int kMax4GLWindows = 1000;
// 4GL fields of one main window that exist at once, every kind (a screen of 80 x 24 cells holds a
// few hundred).
constexpr int kMax4GLFields = 5000;
// Tab pages of one 4GL window (each tab's caption is laid out again whenever one is added).
constexpr int kMax4GLTabs = 256;
// Forms of one 4GL window (a window shows one form at a time and a program opens a handful in it;
// every form of the window takes its input order again at each ZR_4GLINPUTORDER).
constexpr int kMax4GLForms = 256;
// Field ids in one 4GL form's input order: as many as the fields a main window holds at once.
constexpr int kMax4GLInputOrder = kMax4GLFields;
// Texts, boxes and lines one 4GL drawing surface keeps (a window, a tab page). A text written at a
// place replaces what stood there, so a screen keeps at most a text a cell: 80 x 24 cells are
// 1,920. Every shape is painted at every paint.
constexpr int kMax4GLShapes = 10000;
// Lines and columns of a line-printer page.
constexpr int kMaxPrintCell = 32767;
// Entries of one combo box (ZR_SETCOMBOARRAY): a drop-down of a hundred thousand entries is already
// past any use; each entry is a row of the box's list, and a million took seconds of the window and
// hundreds of megabytes.
constexpr int kMaxComboEntries = 100000;
// Items of one item-frame list (ZR_LISTBOXEX_ADDITEM), over all its messages: each item is a push
// button of its own (a few kilobytes), and the list is a column of buttons a person scrolls through.
constexpr int kMaxFrameListItems = 10000;
// The bytes of one text a value holds: a string's capacity (1 MiB) less its terminating NUL. A text
// control's text longer than that in the session's code page (CR LF line ends included) is cut
// before it becomes a value; the multi-line field cuts it at its own limit with its message.
constexpr int kMaxTextBytes = 1048576 - 1;
// Memory of one drawing canvas (four bytes a pixel), unless the settings name another cap.
constexpr int64_t kDefaultCanvasBytes = 256LL * 1024 * 1024;

// Times and counts the server sets (docs/design.md, "Bounds on server values"). A server-given wait
// keeps the session, and often the window, waiting for all of it: each is bounded to what a
// legitimate use needs, far below what would look like a hang.
// The repeat time of a profile read (ZR_GETPROFILEINT, ZR_GETPROFILESTR): long enough for another
// program to write the file the server then reads, short of what looks like a hung session.
constexpr int kMaxProfileWaitMs = 10000;
// The time-out of a web request the server asks for (ZR_HTTPCPOST/GET, ZR_HTTPSPOST/GET), in
// seconds: as long as the broker's reply may take.
constexpr int kMaxNetworkWaitSeconds = 120;
// The keep-alive's pulse time (ZR_SETPULSETIMEOUT) and the latency logger's interval (the server's
// answer to ZR_SENDPINGINFO), in seconds: at least a second between two (0 would send them without
// a pause), at most a day.
constexpr int kMinPulseSeconds = 1;
constexpr int kMaxPulseSeconds = 86400;
// The tick marks a slider draws along its range (ZR_SL_SETRANGE, ZR_SL_SETINTERVAL, ZR_SL_SETSTEP):
// more than a screen's width can show nothing more, and the style draws every one at every paint.
constexpr int64_t kMaxSliderTicks = 1000;

// The value within [low, high]; for any 64-bit input (sums and products of 32-bit server values).
constexpr int clampTo(int64_t value, int low, int high) {
    return int(std::clamp<int64_t>(value, low, high));
}
// A number the server sends as a double (a control's value), as an int: its whole part when the
// number lies within [low, high], `otherwise` for any other number, NaN and the infinities included
// (converting those to an int is undefined).
constexpr int wholeWithin(double value, int low, int high, int otherwise) {
    return value >= double(low) && value <= double(high) ? int(value) : otherwise;
}
// A time or count from the server within [low, high]; a value beyond writes one line in the client
// log ("<where>: <what> of <value> bounded to <bound>").
int within(int64_t value, int low, int high, const char* where, const char* what);
// A 4GL line or column (1-based; a cell before the window's first is still a cell) and a 4GL size
// or count of cells, bounded before any arithmetic on them (the sums and products of cells with
// the cell's pixels stay well within an int).
constexpr int cellPosition(int64_t value) { return clampTo(value, -kMaxTextCells, kMaxTextCells); }
constexpr int cellCount(int64_t value) { return clampTo(value, 0, kMaxTextCells); }
// A widget's size and position (silently bounded: for figures a caller has already derived).
constexpr int extent(int64_t value) { return clampTo(value, 0, kMaxWidgetExtent); }
constexpr int position(int64_t value) { return clampTo(value, -kMaxWidgetExtent, kMaxWidgetExtent); }
// The same for a figure the server sent: a value beyond the bound writes one line in the client log
// ("<where>: <what> of <value> bounded to <bound>").
int extent(int64_t value, const char* where, const char* what);
int position(int64_t value, const char* where, const char* what);
// A window's size from the server, bounded to kMaxWindowExtent the same way.
int windowExtent(int64_t value, const char* where, const char* what);

// True when a font family of `length` characters from the server is taken; a longer one writes one
// line in the client log ("<where>: <what> beyond 255 characters refused") and the caller keeps the
// default family, as for a family that is not installed.
bool fontFamilyFits(int64_t length, const char* where, const char* what);

// The pixels of a saved picture of a control (ZR_SAVEASBMP): an 8K screen's. A larger widget cannot
// be seen whole on any screen, and its picture (drawn, converted and written at once) held the session
// for more than a second.
constexpr int64_t kMaxPicturePixels = 7680LL * 4320;
// True when a picture of width x height fits both kMaxPicturePixels and the canvas cap.
bool pictureFits(int64_t width, int64_t height);
// The canvas cap in bytes (the settings may change it; 0 or less restores the default).
int64_t canvasBytes();
void setCanvasBytes(int64_t bytes);
// True when a canvas of width x height (four bytes a pixel) fits the cap.
bool canvasFits(int64_t width, int64_t height);

// True when `object` is `ancestor` or lies anywhere below it (Qt parents, across windows).
bool isSameOrBelow(const QObject* object, const QObject* ancestor);

// One line in the client log for a refused link or value: "<where>: <what> refused".
void logRefused(const char* where, const char* what);
// One line in the client log for a value bounded: "<where>: <what> of <value> bounded to <bound>".
void logBounded(const char* where, const char* what, int64_t value, int64_t bound);

}  // namespace lfbounds
