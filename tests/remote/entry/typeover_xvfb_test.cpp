// Typing over a field's value as a user does, on a real X server: a private Xvfb with the jwm window
// manager (one for every test of this program), the client on the xcb platform, clicks and keys
// pressed by xdotool through the XTEST extension. The user arrives at a field (a click, Tab,
// Shift+Tab, or the server's ZR_SETFOCUS), finds its whole text selected and types the new value;
// what must count is the value the server receives (ZR_UPDATEGETSERVERVALUE, decoded by the test
// server's own codec). The same for the cell editors of the data-entry browse and the grid, for the
// demonstration's fields (whose values come back in the window's title) and for 4GL text fields.
// Each test runs against a server that answers at once and against one at a distance (its answers
// to the messages that wait come 150 ms late; 300 ms for the rows of a double click, a person's
// double-click speed), with the same values expected: what the user did while the client waited is
// replayed as it was made. At a distance the table runs the rows where the user goes on while the
// client waits (the gestures, the browse's editor).
// Without Xvfb, jwm or xdotool the tests skip; under CI (CI=true) they fail with the tool's output.
#include "entrysession.h"
#include "fourglsession.h"

#include "remote/4gl/textinput4gl.h"
#include "remote/4gl/window4gl.h"
#include "remote/controls/registration.h"
#include "remote/entry/browsehook.h"
#include "remote/entry/gethook.h"
#include "remote/entry/gridhook.h"
#include "remote/entry/registration.h"
#include "remote/entry/simpleeditor.h"
#include "remote/entry/tbrowse.h"
#include "remote/entry/tget.h"
#include "tests/server/browsepages.h"
#include "tests/server/demo.h"
#include "tests/support/delayrelay.h"
#include "tests/support/desktop.h"
#include "tests/support/shownvalue.h"
#include "tests/support/unavailable.h"
#include "tests/support/wirecodes.h"

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWindow>
#include <QLineEdit>
#include <QPointer>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

// The xcb platform's D-Bus connection keeps a buffer the library never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

namespace v = ts::v;
namespace b = ts::browse;
using entrysession::serial;

// A value as the report of a row shows it.
std::string describe(const ts::Variant& x) {
    char out[96];
    switch (x.type) {
    case 'D': {
        long z = long(x.number) + 693593 + 306;
        const long era = z / 146097, doe = z - era * 146097;
        const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
        const long d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9, y = yoe + era * 400 + (m <= 2);
        std::snprintf(out, sizeof out, "D %02ld/%02ld/%04ld", d, m, y);
        return x.number == 0 ? "D empty" : out;
    }
    case 'N': std::snprintf(out, sizeof out, "N %.2f", x.number); return out;
    case 'L': return x.boolean ? "L true" : "L false";
    case 'C': return "C \"" + x.text + "\"";
    default: return std::string("type ") + x.type;
    }
}

// The value sent as the shown value's reader writes it (shownvalue.h), for a field of `type`.
std::string canonical(char type, const ts::Variant& x) {
    switch (x.type) {
    case 'N': return shownvalue::number(x.number);
    case 'L': return x.boolean ? "T" : "F";
    case 'C': return type == 'N' && shownvalue::rtrim(x.text).empty() ? "0.00" : shownvalue::rtrim(x.text);
    case 'D': {
        if (x.number == 0) return "empty";
        long z = long(x.number) + 693593 + 306;
        const long era = z / 146097, doe = z - era * 146097;
        const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
        const long d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9, y = yoe + era * 400 + (m <= 2);
        return shownvalue::date(int(y), int(m), int(d));
    }
    default: return std::string("type ") + x.type;
    }
}

// Text typed as a person types it: "{BackSpace}", "{shift+Right}" and the like are keys pressed by
// their X names, the rest typed character by character.
void typeAsAPerson(const Desktop& desktop, const std::string& keys) {
    for (size_t at = 0; at < keys.size();) {
        if (keys[at] == '{') {
            const size_t close = keys.find('}', at);
            desktop.key(keys.substr(at + 1, close - at - 1));
            at = close + 1;
            continue;
        }
        const size_t next = keys.find('{', at);
        desktop.type(keys.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next == std::string::npos ? keys.size() : next;
    }
}

// What the keys typed next go into, as a row's report says it: the selection, or the cursor's place.
std::string keysGoInto(const QLineEdit* f) {
    if (f->hasSelectedText()) return "selected \"" + f->selectedText().toStdString() + "\"";
    return "cursor " + std::to_string(f->cursorPosition()) + " in \"" + f->text().toStdString() + "\"";
}

// The test server waits this long for the client: one starting on its own X display is slower.
ts::Server::Options slowClient() {
    ts::Server::Options o;
    o.acceptWithin = std::chrono::seconds(60);
    return o;
}

// The server's answer delay in milliseconds; at kDoubleClickDelay only the rows of a double click.
constexpr int kDoubleClickDelay = 300;

class TypeOver : public ::testing::TestWithParam<int> {
protected:
    static std::chrono::milliseconds answerDelay() { return std::chrono::milliseconds(GetParam()); }
    // No session bus; xdotool runs while the event loop takes the events in, keys 60 ms apart.
    static void SetUpTestSuite() {
        desktop = new Desktop(
            {.bus = DesktopOptions::Bus::None, .pumped = true, .keyDelay = std::chrono::milliseconds(60)});
    }
    static void TearDownTestSuite() {
        delete desktop;
        desktop = nullptr;
    }
    void SetUp() override {
        if (!desktop->failure.empty()) LF_UNAVAILABLE(desktop->failure);
    }
    static Desktop* desktop;
};
Desktop* TypeOver::desktop = nullptr;
// The tests without a double click: at once and at a distance.
class TypeOverFields : public TypeOver {};

// ---- a form of fields, one per row ----

// How the user reaches the field: a click on it, Tab from the field before, Shift+Tab from the field
// after, the server's ZR_SETFOCUS (answering a click on a button), typing into the data-entry
// browse (the server answers with an editor over the cell, ZR_GETINSERT of the key and the focus),
// a click on a field the grid holds in a cell, or the row's gesture itself (a double click or a
// drag into the field from elsewhere).
enum class Way { Click, Tab, BackTab, Server, Browse, GridCell, Gesture };

// The double clicks the toolkit makes at a window (seen before any widget or hook), and the window
// system's times of the presses it made them from.
struct DoubleClickSeen : QObject {
    int count = 0;
    std::vector<ulong> presses;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonDblClick) ++count;
        if (e->type() == QEvent::MouseButtonPress) presses.push_back(static_cast<QMouseEvent*>(e)->timestamp());
        return false;
    }
};

// What the user does with the mouse once in the field, before typing: a double click on the
// character at `a`, a drag from cursor place `a` to `b`, or a click placing the cursor at `a`.
struct Gesture {
    enum Kind { None, DoubleClick, Drag, Click } kind = None;
    int a = 0, b = 0;
};

struct Row {
    const char* name;
    const char* picture;
    ts::Variant shown;  // the value the server shows
    Way way;
    const char* keys;   // typed one by one; "{BackSpace}" and the like are keys by their X names
    ts::Variant sent;   // what must reach the server
    bool century = true;  // the session's century when the field loads its value
    Gesture gesture = {};
    const char* first = "";  // typed before the gesture (into the browse: the key that makes the editor)
    const char* clipboard = nullptr;  // the clipboard's text before the keys, when the row pastes
};

constexpr Gesture doubleClick(int at) { return {Gesture::DoubleClick, at, at}; }
constexpr Gesture drag(int from, int to) { return {Gesture::Drag, from, to}; }
constexpr Gesture placeCursor(int at) { return {Gesture::Click, at, at}; }

const Row kRows[] = {
    // dates in the session's "dd/mm/yy" (the century-off rows load first)
    {"date, century off, click", "", v::D(serial(2024, 1, 1)), Way::Click, "311299", v::D(serial(1999, 12, 31)), false},
    {"date, century off, Tab", "", v::D(serial(2024, 1, 1)), Way::Tab, "251298", v::D(serial(1998, 12, 25)), false},
    {"date, click", "", v::D(serial(2024, 1, 1)), Way::Click, "31122025", v::D(serial(2025, 12, 31))},
    {"date, Tab", "", v::D(serial(2024, 1, 1)), Way::Tab, "25122024", v::D(serial(2024, 12, 25))},
    {"date, Shift+Tab", "", v::D(serial(2024, 1, 1)), Way::BackTab, "07031999", v::D(serial(1999, 3, 7))},
    {"date, server focus", "", v::D(serial(2024, 1, 1)), Way::Server, "15082030", v::D(serial(2030, 8, 15))},
    {"date, a letter", "", v::D(serial(2024, 1, 1)), Way::Click, "x", v::D(serial(2024, 1, 1))},
    // amounts
    {"amount, click", "@E 999,999.99", v::N(1234.5), Way::Click, "98765,43", v::N(98765.43)},
    {"amount, Tab, negative", "@E 999,999.99", v::N(1234.5), Way::Tab, "-1234,5", v::N(-1234.5)},
    {"amount, Shift+Tab, a digit too many", "@E 999,999.99", v::N(1234.5), Way::BackTab, "1234567", v::N(123456)},
    {"amount, server focus, decimals only", "@E 999,999.99", v::N(1234.5), Way::Server, ",5", v::N(0.5)},
    {"amount over a negative", "999,999.99", v::N(-12.5), Way::Click, "5", v::N(5)},
    {"amount without decimals, Tab", "@E 999,999", v::N(1000), Way::Tab, "4321", v::N(4321)},
    {"blank when zero", "@Z 999.99", v::N(12.5), Way::Click, "7", v::N(7)},
    {"debit", "@X 999.99", v::N(-5), Way::Click, "-42", v::N(-42)},
    {"credit", "@C 999.99", v::N(5), Way::Click, "3.5", v::N(3.5)},
    // yes/no and logical
    {"yes/no, a wrong key", "Y", v::L(true), Way::Click, "x", v::L(true)},
    {"yes/no, Tab", "Y", v::L(true), Way::Tab, "n", v::L(false)},
    {"yes/no, server focus", "Y", v::L(false), Way::Server, "s", v::L(true)},
    // characters
    {"upper case", "@! XXXXXXXX", v::C("abcdefgh"), Way::Click, "xyz", v::C("XYZ     ")},
    {"literals left out, Tab", "@R (999) 999-9999", v::C("1234567890"), Way::Tab, "5551234", v::C("5551234   ")},
    {"right to left", "@< XXXXX", v::C("abcde"), Way::Click, "xy", v::C("   xy")},
    // cell editors
    {"browse editor, date", "", v::D(serial(2024, 1, 1)), Way::Browse, "31122025", v::D(serial(2025, 12, 31))},
    {"browse editor, amount", "@E 999,999.99", v::N(1234.5), Way::Browse, "98765,43", v::N(98765.43)},
    {"grid cell, amount", "@E 999,999.99", v::N(1234.5), Way::GridCell, "-5", v::N(-5)},
    {"grid cell, date", "", v::D(serial(2024, 1, 1)), Way::GridCell, "25122024", v::D(serial(2024, 12, 25))},
    // part of the value: a word or a date part double-clicked, a drag, Shift and the arrows,
    // BackSpace, the cursor placed by a second click
    {"name, a word double-clicked", "@! XXXXXXXXXXXXXXXXXXXX", v::C("MARIA JOSE"), Way::Gesture, "ana",
     v::C("ANA JOSE            "), true, doubleClick(2)},
    {"name, a drag over part of a word", "@! XXXXXXXXXXXXXXXXXXXX", v::C("MARIA JOSE"), Way::Gesture, "zz",
     v::C("ZZA JOSE            "), true, drag(0, 4)},
    {"name, Shift and the arrows, insert mode", "@! XXXXXXXXXXXXXXXXXXXX", v::C("MARIA JOSE"), Way::Click,
     "{Insert}{Home}{shift+Right}{shift+Right}{shift+Right}{shift+Right}{shift+Right}ana{Insert}",
     v::C("ANA JOSE            ")},
    {"date, the month double-clicked", "", v::D(serial(2024, 1, 1)), Way::Gesture, "12", v::D(serial(2024, 12, 1)),
     true, doubleClick(3)},
    {"date, the day double-clicked", "", v::D(serial(2024, 1, 1)), Way::Gesture, "31", v::D(serial(2024, 1, 31)),
     true, doubleClick(0)},
    {"date, a drag over day and month", "", v::D(serial(2024, 1, 1)), Way::Gesture, "3112", v::D(serial(2024, 12, 31)),
     true, drag(0, 5)},
    {"amount, BackSpace then an amount", "@E 999,999.99", v::N(1234.5), Way::Click, "{BackSpace}98765,43",
     v::N(98765.43)},
    {"amount, BackSpace then digits", "@E 999,999.99", v::N(1234.5), Way::Click, "{BackSpace}123", v::N(123)},
    {"amount, a group double-clicked", "@E 999,999.99", v::N(1234.5), Way::Gesture, "98765,43", v::N(198765.43), true,
     doubleClick(5)},
    {"amount, a second click at the point", "@E 999,999.99", v::N(9.87), Way::Tab, "1234,5", v::N(91234.57), true,
     placeCursor(7)},
    {"amount, a second click before the digits", "@E 999,999.99", v::N(9.87), Way::Tab, "1234,5", v::N(1234.57), true,
     placeCursor(1)},
    {"name, a drag over the second word, Delete", "@! XXXXXXXXXXXXXXXXXXXX", v::C("MARIA JOSE"), Way::Gesture,
     "{Delete}", v::C("MARIA               "), true, drag(5, 10)},
    {"name, a click inside a word, insert mode", "@! XXXXXXXXXXXXXXXXXXXX", v::C("MARIA JOSE"), Way::Tab,
     "{Insert} DA{Insert}", v::C("MARIA DA JOSE       "), true, placeCursor(5)},
    {"name, a word double-clicked, pasted over", "@! XXXXXXXXXXXXXXXXXXXX", v::C("MARIA JOSE"), Way::Gesture,
     "{ctrl+v}", v::C("ANA JOSE            "), true, doubleClick(2), "", "ana"},
    {"date, the year selected with Shift and the arrows", "", v::D(serial(2024, 1, 1)), Way::Click,
     "{End}{shift+Left}{shift+Left}{shift+Left}{shift+Left}2030", v::D(serial(2030, 1, 1))},
    {"date, BackSpace over the month double-clicked, then 12", "", v::D(serial(2024, 1, 1)), Way::Gesture,
     "{BackSpace}12", v::D(serial(2024, 12, 1)), true, doubleClick(3)},
    {"phone, a drag across a literal", "@R (999) 999-9999", v::C("5551234567"), Way::Gesture, "9876",
     v::C("5987634567"), true, drag(2, 8)},
    {"amount, a click in the cents, BackSpace", "@E 999,999.99", v::N(9.87), Way::Tab, "{BackSpace}", v::N(9.7), true,
     placeCursor(9)},
    {"grid cell, the month double-clicked", "", v::D(serial(2024, 1, 1)), Way::GridCell, "12",
     v::D(serial(2024, 12, 1)), true, doubleClick(3)},
    {"browse editor, BackSpace then an amount", "@E 999,999.99", v::N(1234.5), Way::Browse, "{BackSpace}98765,43",
     v::N(98765.43), true, {}, "5"},
    // the thousands separator typed as the field shows it (the keys after it stay in the field)
    {"amount, the thousands separator typed", "999,999.99", v::N(1234.5), Way::Click, "1,234.50", v::N(1234.5)},
    {"amount, the thousands point typed", "@E 999,999.99", v::N(1234.5), Way::Click, "1.234,50", v::N(1234.5)},
    {"amount, a larger amount with its thousands point, Tab", "@E 999,999.99", v::N(1234.5), Way::Tab, "98.765,43",
     v::N(98765.43)},
    {"amount, thousands only", "@E 999,999.99", v::N(1234.5), Way::Click, "1.234", v::N(1234)},
    {"amount, the keypad's decimal key", "@E 999,999.99", v::N(1234.5), Way::Click, "98{KP_Decimal}5", v::N(98.5)},
    {"browse editor, the thousands point typed", "@E 999,999.99", v::N(1234.5), Way::Browse, "1.234,50", v::N(1234.5)},
    {"grid cell, the thousands point typed", "@E 999,999.99", v::N(1234.5), Way::GridCell, "1.234,50", v::N(1234.5)},
    // erasing a selection, then typing, as typing over it
    {"name, a word double-clicked, BackSpace, typed", "@! XXXXXXXXXXXXXXXXXXXX", v::C("MARIA JOSE"), Way::Gesture,
     "{BackSpace}ana", v::C("ANA JOSE            "), true, doubleClick(2)},
    {"name, Shift and the arrows, Delete, typed", "@! XXXXXXXXXXXXXXXXXXXX", v::C("MARIA JOSE"), Way::Click,
     "{Home}{shift+Right}{shift+Right}{shift+Right}{shift+Right}{shift+Right}{Delete}ana", v::C("ANA JOSE            ")},
    {"name, a word double-clicked, Ctrl+X, typed", "@! XXXXXXXXXXXXXXXXXXXX", v::C("MARIA JOSE"), Way::Gesture,
     "{ctrl+x}ana", v::C("ANA JOSE            "), true, doubleClick(2)},
    {"grid cell, a word double-clicked, BackSpace, typed", "@! XXXXXXXXXXXXXXXXXXXX", v::C("MARIA JOSE"),
     Way::GridCell, "{BackSpace}ana", v::C("ANA JOSE            "), true, doubleClick(2)},
    {"browse editor, a word double-clicked, BackSpace, typed", "@! XXXXXXXXXXXXXXXXXXXX", v::C(""), Way::Browse,
     "{BackSpace}joao", v::C("JOAO SILVA          "), true, doubleClick(2), "pedro silva"},
    // part of an amount typed over, the rest kept
    {"amount, the cents double-clicked", "@E 999,999.99", v::N(1234.5), Way::Gesture, "75", v::N(1234.75), true,
     doubleClick(8)},
    {"amount, the cents double-clicked, Delete, typed", "@E 999,999.99", v::N(1234.5), Way::Gesture, "{Delete}75",
     v::N(1234.75), true, doubleClick(8)},
    {"amount, a group double-clicked, 567", "@E 999,999.99", v::N(1234.5), Way::Gesture, "567", v::N(1567.5), true,
     doubleClick(5)},
    // a two-digit year not typed keeps its century; one typed follows the epoch (1900)
    {"date, century off, the month double-clicked", "", v::D(serial(2024, 1, 1)), Way::Gesture, "12",
     v::D(serial(2024, 12, 1)), false, doubleClick(3)},
    {"date, century off, the year double-clicked", "", v::D(serial(2024, 1, 1)), Way::Gesture, "25",
     v::D(serial(1925, 1, 1)), false, doubleClick(6)},
    {"grid cell, century off, the day double-clicked", "", v::D(serial(2024, 1, 1)), Way::GridCell, "15",
     v::D(serial(2024, 1, 15)), false, doubleClick(0)},
    // a paste that does not fit changes nothing
    {"amount, a number too long pasted", "@E 999,999.99", v::N(1234.5), Way::Click, "{ctrl+v}", v::N(1234.5), true, {},
     "", "1234567890"},
};
constexpr int kRowCount = int(std::size(kRows));

constexpr uint16_t kFirstField = 300, kFocusButton = 290, kBrowse = 291, kGrid = 292, kNeutral = 293;

uint16_t fieldId(int row) { return uint16_t(kFirstField + row); }

// Where a row's field stands on the form (five columns); below them the neutral field, the focus
// button, the browse (its editors beside it) and the grid.
constexpr int kColumns = 5;
constexpr int kBelowFields = 20 + 30 * ((kRowCount + kColumns - 1) / kColumns);
QRect placeOf(int row) {
    if (kRows[row].way == Way::Browse) return QRect(560, kBelowFields + 40 + 34 * (row % 4), 200, 24);
    return QRect(10 + 170 * (row % kColumns), 10 + 30 * (row / kColumns), 165, 24);
}

int gridRows() {
    int n = 0;
    for (const Row& r : kRows) n += r.way == Way::GridCell;
    return n;
}

std::vector<ts::Message> fieldMessages(int row, uint16_t id) {
    const Row& r = kRows[row];
    std::vector<ts::Message> setup;
    if (*r.picture) setup.push_back({id, wire::ZR_SETPICTURE, {ts::f::String(r.picture)}});
    setup.push_back({id, wire::ZR_UPDATECLIENTVALUE, {ts::f::Value(r.shown)}});
    return formsession::placed(wire::ZR_CREATEGET, id, formsession::kForm, formsession::kForm, placeOf(row),
                               setup);
}

std::vector<ts::Message> formMessages(b::Pager& pager) {
    using namespace ts::f;
    std::vector<ts::Message> m{{1, wire::ZR_SETDATEFORMAT, {String("dd/mm/yy")}}};
    std::vector<std::vector<ts::Message>> controls;
    // the rows' fields: those that load without the century first
    bool century = false;
    controls.push_back({{1, wire::ZR_SETCENTURYON, {Boolean(false)}}});
    for (int i = 0; i < kRowCount; ++i) {
        if (kRows[i].way == Way::Browse) continue;  // the server makes the editor when the user types
        if (kRows[i].century != century) {
            century = kRows[i].century;
            controls.push_back({{1, wire::ZR_SETCENTURYON, {Boolean(century)}}});
        }
        controls.push_back(fieldMessages(i, fieldId(i)));
    }
    // a field the test clicks to take the focus away from the next row's field
    controls.push_back(
        formsession::placed(wire::ZR_CREATEGET, kNeutral, formsession::kForm, formsession::kForm,
                            QRect(560, kBelowFields, 200, 24),
                            {{kNeutral, wire::ZR_SETPICTURE, {String("XXXXXXXX")}},
                             {kNeutral, wire::ZR_UPDATECLIENTVALUE, {Value(v::C("neutro  "))}}}));
    controls.push_back(formsession::placed(wire::ZR_CREATEPUSHBUTTON, kFocusButton, formsession::kForm,
                                           formsession::kForm, QRect(10, kBelowFields, 120, 28),
                                           {{kFocusButton, wire::ZR_SETTEXT, {String("Focar")}},
                                            {kFocusButton, wire::ZR_HASSRVCLICK, {Boolean(true)}}}));
    std::vector<ts::Message> browse{{1, wire::ZR_CREATEGETDADOS, {HandleC(kBrowse), HandleC(formsession::kForm)}},
                                    {kBrowse, wire::ZR_SETPARENTWINDOW, {HandleC(formsession::kForm)}},
                                    {kBrowse, wire::ZR_SETBOUNDS,
                                     {Boolean(false), Coords(10), Coords(kBelowFields + 40), Coords(520), Coords(140)}}};
    for (auto& s : pager.setup()) browse.push_back(s);
    for (auto& s : pager.page(4)) browse.push_back(s);
    browse.push_back({kBrowse, wire::ZR_SHOW, {}});
    controls.push_back(browse);
    // the grid: one column, a row per grid row of the table, each cell holding its field
    std::vector<ts::Message> grid{
        {1, wire::ZR_CREATETGRIDCONTAINER, {HandleC(kGrid), HandleC(formsession::kForm)}},
        {kGrid, wire::ZR_SETPARENTWINDOW, {HandleC(formsession::kForm)}},
        {kGrid,
         wire::ZR_SETBOUNDS,
         {Boolean(false), Coords(10), Coords(kBelowFields + 200), Coords(320), Coords(30 + 30 * gridRows())}},
        {kGrid, wire::ZR_SETPROPERTY, {String("SET_ROWCOUNT"), Variant(v::N(gridRows()))}},
        {kGrid, wire::ZR_SETPROPERTY, {String("SET_COLCOUNT"), Variant(v::N(1))}},
        {kGrid, wire::ZR_SETPROPERTY, {String("SET_COLWIDTH"), Variant(v::C("1;240"))}},
        {kGrid, wire::ZR_SHOW, {}}};
    int cell = 0;
    for (int i = 0; i < kRowCount; ++i)
        if (kRows[i].way == Way::GridCell)
            grid.push_back({kGrid,
                            wire::ZR_SETPROPERTY,
                            {String("SET_CELLWIDGET"),
                             Variant(v::C(std::to_string(++cell) + ";1;" + std::to_string(fieldId(i))))}});
    controls.push_back(grid);
    std::vector<ts::Message> form = formsession::form(controls);
    // the form's size before it shows
    form.insert(form.begin() + 3, {formsession::kForm, wire::ZR_SETBOUNDS,
                                   {Boolean(false), Coords(20), Coords(40), Coords(870), Coords(kBelowFields + 240 + 30 * gridRows())}});
    m.insert(m.end(), form.begin(), form.end());
    return m;
}


TEST_P(TypeOver, TheValueTypedOverTheSelectionReachesTheServer) {
    registerEntryHooks();
    Responder responder;
    b::Pager pager(kBrowse, 20, 3, 0);
    // The row under test (set by the test, read by the server's thread): the field the server
    // focuses or makes as the browse's editor is that row's.
    std::atomic<int> current{-1};
    responder.answerDelay = answerDelay();
    // (a loaded machine may keep the client quiet longer than the default between two rows)
    responder.quiet = std::chrono::seconds(90);
    ts::Server server(responder.script(formMessages(pager), [&](ts::Session& s, const ts::Message& m, bool& done) {
        std::vector<ts::Message> page;
        if (pager.react(m, responder.transcript.lastBody(), page)) {
            s.sendPack(page);
            return false;
        }
        const int row = current.load();
        if (m.code == wire::ZR_CLICK && m.objectId == kFocusButton && row >= 0 &&
            kRows[row].way == Way::Server) {
            s.sendPack({{formsession::kForm, wire::ZR_SETFOCUS, {ts::f::HandleC(fieldId(row))}},
                        {kFocusButton, wire::ZR_RETURN, {}}});
            return true;
        }
        if (m.code == wire::ZR_GETDADOSEDIT && m.objectId == kBrowse && row >= 0 && kRows[row].way == Way::Browse) {
            // the editor over the cell takes the key typed and the focus
            const auto edit = ts::decodeFields(responder.transcript.lastBody(), ts::parseKinds("String Word Int Int Int Int Int"));
            std::vector<ts::Message> pack = fieldMessages(row, fieldId(row));
            pack.push_back({fieldId(row), wire::ZR_GETINSERT, {ts::f::String(edit.at(0).bytes)}});
            pack.push_back({formsession::kForm, wire::ZR_SETFOCUS, {ts::f::HandleC(fieldId(row))}});
            pack.push_back({kBrowse, wire::ZR_RETURN, {}});
            s.sendPack(pack);
            return true;
        }
        return endFormOnClose(s, m, done, formsession::kForm);
    }), slowClient());
    server.start();
    SessionClient client(server.port());
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Transcript& t = responder.transcript;
    // (held by a guarded pointer: a session that ends frees its form)
    QPointer<TWindowHook> hook = formsession::activeForm(client, [&] {
        auto* g = hookOf<TGetDadosHook>(client, kBrowse);
        return g && g->getDados() && g->getDados()->rowCount() > 0 && hookOf<TGridContainerHook>(client, kGrid);
    });
    ASSERT_TRUE(hook) << server.wait(1s).text();
    ASSERT_TRUE(desktop->activate(hook->widget()));
    auto fieldOf = [&](int row) -> TGet* {
        auto* h = hookOf<TGetHook>(client, fieldId(row));
        return h ? h->field() : nullptr;
    };
    auto focusedAndSettled = [&](QWidget* w) {
        return pumpUntil([&] { return !hook || (w && w->hasFocus() && hook->blockCount() == 0); }, kClientLimit) && hook;
    };
    auto sentValues = [&](int row) { return entrysession::sentValues(t, fieldId(row)); };
    auto typeKeys = [&](const char* keys) { typeAsAPerson(*desktop, keys); };
    auto gesture = [&](QLineEdit* f, const Gesture& g) {
        switch (g.kind) {
        case Gesture::DoubleClick: {
            // The window system makes the double click, from the times its two clicks came: a
            // loaded machine may hold the second back past the double-click interval, and then no
            // program sees a double click. The gesture is made again from where it began (the
            // focus elsewhere, or in the field when it had it); what the client does with a double
            // click it was given is what the row checks.
            QWindow* window = f->window()->windowHandle();
            DoubleClickSeen seen;
            if (window) window->installEventFilter(&seen);
            const bool hadFocus = f->hasFocus();
            for (int attempt = 1;; ++attempt) {
                seen.presses.clear();
                desktop->doubleClick(f, pointAt(f, g.a));
                if (!window || attempt == 4 || pumpUntil([&] { return seen.count > 0; }, 5s)) break;
                // Only presses the window system made too far apart are made again: two that came
                // within the interval and made no double click are the client's fault.
                const auto n = seen.presses.size();
                const ulong interval = ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval());
                if (n >= 2 && seen.presses[n - 1] - seen.presses[n - 2] < interval) {
                    ADD_FAILURE() << "two presses " << seen.presses[n - 1] - seen.presses[n - 2]
                                  << " ms apart made no double click";
                    break;
                }
                std::printf("two single clicks, not a double click: made again\n");
                if (!hadFocus) {
                    QWidget* neutral = hookOf<TGetHook>(client, kNeutral)->field();
                    desktop->click(neutral);
                    focusedAndSettled(neutral);
                }
            }
            if (window) window->removeEventFilter(&seen);
            break;
        }
        case Gesture::Drag: desktop->drag(f, pointAt(f, g.a), pointAt(f, g.b)); break;
        case Gesture::Click: desktop->click(f, pointAt(f, g.a)); break;
        case Gesture::None: break;
        }
    };

    std::string report;
    // At a distance, the rows where the client waits while the user goes on: a gesture held behind
    // the focus change its first press made, keys typed into the browse while its editor is asked
    // for; at a person's double-click speed the double clicks.
    auto skipped = [&](int i) {
        const Row& r = kRows[i];
        if (GetParam() >= kDoubleClickDelay) return r.gesture.kind != Gesture::DoubleClick;
        if (GetParam() > 0) return r.gesture.kind == Gesture::None && r.way != Way::Browse;
        return false;
    };
    for (int i = 0; i < kRowCount; ++i) {
        const Row& r = kRows[i];
        if (skipped(i)) continue;
        current = i;
        SCOPED_TRACE(r.name);
        std::printf("row: %s\n", r.name);
        std::fflush(stdout);
        const size_t before = sentValues(i).size();
        TGet* field = fieldOf(i);
        // A field the keys before moved on to has the focus already: a click there would only
        // place the cursor. The user comes from elsewhere.
        if (field && field->hasFocus()) {
            TGet* neutral = hookOf<TGetHook>(client, kNeutral)->field();
            desktop->click(neutral);
            ASSERT_TRUE(focusedAndSettled(neutral));
        }
        switch (r.way) {
        case Way::Click:
        case Way::GridCell: desktop->click(field); break;
        case Way::Tab:
            desktop->click(fieldOf(i - 1));
            ASSERT_TRUE(focusedAndSettled(fieldOf(i - 1)));
            desktop->key("Tab");
            break;
        case Way::BackTab:
            desktop->click(fieldOf(i + 1));
            ASSERT_TRUE(focusedAndSettled(fieldOf(i + 1)));
            desktop->key("shift+Tab");
            break;
        case Way::Server: desktop->click(qobject_cast<TObjectHook*>(client.session->findObjectHook(kFocusButton))->widget()); break;
        case Way::Browse: {
            TGetDados* browse = hookOf<TGetDadosHook>(client, kBrowse)->getDados();
            desktop->click(browse->viewport());
            ASSERT_TRUE(focusedAndSettled(browse))
                << "focus: " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none")
                << ", blocked " << (hook ? int(hook->blockCount()) : -1);
            break;
        }
        case Way::Gesture: break;  // the double click or the drag arrives
        }
        if (r.way != Way::Browse && r.way != Way::Gesture) {
            ASSERT_TRUE(focusedAndSettled(field)) << "the field did not take the focus";
            pumpUntil([] { return QGuiApplication::mouseButtons() == Qt::NoButton; });  // the click's release
            EXPECT_TRUE(field->hasSelectedText() && field->selectedText() == field->text())
                << "arrival selected \"" << field->selectedText().toStdString() << "\" of \"" << field->text().toStdString() << "\"";
        }
        if (r.way == Way::Browse) {
            typeKeys(*r.first ? r.first : r.keys);
            ASSERT_TRUE(pumpUntil([&] { return !hook || (fieldOf(i) && hook->blockCount() == 0); }, kClientLimit)) << "no editor";
            field = fieldOf(i);
            if (*r.first) ASSERT_TRUE(focusedAndSettled(field)) << "the editor did not take the focus";
        }
        if (r.gesture.kind != Gesture::None) {
            gesture(field, r.gesture);
            ASSERT_TRUE(focusedAndSettled(field)) << "the field did not take the focus";
            pumpFor(150ms);
        }
        const std::string selected = keysGoInto(field);
        if (r.clipboard) QGuiApplication::clipboard()->setText(QString::fromUtf8(r.clipboard));
        // What the other fields show: no key of the row may reach one of them.
        auto others = [&] {
            std::vector<std::string> out;
            for (int j = 0; j < kRowCount; ++j)
                if (j != i && fieldOf(j)) out.push_back(kRows[j].name + std::string(": ") + fieldOf(j)->text().toStdString());
            out.push_back("neutral: " + hookOf<TGetHook>(client, kNeutral)->field()->text().toStdString());
            return out;
        };
        const std::vector<std::string> othersBefore = others();
        if (r.way != Way::Browse || *r.first) typeKeys(r.keys);
        pumpUntil([&] { return !hook || hook->blockCount() == 0; }, kClientLimit);
        pumpFor(300ms);
        const std::string typed = field->text().toStdString();
        EXPECT_EQ(others(), othersBefore) << "a key went into another field";
        if (field->hasFocus()) desktop->key("Tab");
        const bool came = pumpUntil([&] { return sentValues(i).size() > before; }, kClientLimit);
        const std::string got = came ? describe(sentValues(i).back()) : "nothing";
        report += std::string("  ") + r.name + ": " + got + " (" + selected + ", shown after the keys: \"" + typed +
                  "\")\n";
        EXPECT_EQ(got, describe(r.sent));
        // What the field shows once left is what it sent.
        if (came) {
            const std::string shown = field->text().toStdString();
            // A two-digit year does not show its century: it is read in the century sent.
            const std::string sent = canonical(r.shown.type, sentValues(i).back());
            const int pivot = !r.century && sent.size() >= 4 && sent != "empty" ? std::atoi(sent.substr(0, 4).c_str()) / 100 * 100 : 1900;
            EXPECT_EQ(shownvalue::read(r.shown.type, r.picture, shown, "dd/mm/yy", r.century, pivot), sent)
                << "shown \"" << shown << "\"";
        }
    }
    // every field sent its value once: no key went astray into another field
    for (int i = 0; i < kRowCount; ++i) EXPECT_EQ(sentValues(i).size(), skipped(i) ? 0u : 1u) << kRows[i].name;
    EXPECT_EQ(entrysession::sentValues(t, kNeutral).size(), 0u);
    std::printf("values received:\n%s", report.c_str());

    ASSERT_TRUE(formsession::settled(hook));
    formsession::closeForm(hook, client, server);
}

// ---- Tab out of a grid's only cell and out of the simple editor ----

// A grid of one cell holding an amount field, a simple editor, and a field after each. The user
// types into the cell and presses Tab: the focus leaves the cell and the value reaches the server,
// as in a grid of several cells. In the simple editor Tab moves the focus on as in the memo (the
// text sent has no tab in it) and Ctrl+Tab types a tab.
TEST_F(TypeOver, TabLeavesTheGridsOnlyCellAndTheSimpleEditor) {
    using namespace ts::f;
    registerEntryHooks();
    constexpr uint16_t kOneCellGrid = 810, kCellField = 811, kAfterGrid = 812, kEditor = 813,
                       kAfterEditor = 814;
    auto field = [](uint16_t id, QRect r, const char* picture, ts::Variant value) {
        return formsession::placed(
            wire::ZR_CREATEGET, id, formsession::kForm, formsession::kForm, r,
            {{id, wire::ZR_SETPICTURE, {String(picture)}}, {id, wire::ZR_UPDATECLIENTVALUE, {Value(value)}}});
    };
    std::vector<std::vector<ts::Message>> controls;
    // the cell's field is made first, as a form makes its fields before the grid that holds one
    controls.push_back(field(kCellField, QRect(300, 10, 200, 24), "@E 999,999.99", v::N(1234.5)));
    controls.push_back(
        {{1, wire::ZR_CREATETGRIDCONTAINER, {HandleC(kOneCellGrid), HandleC(formsession::kForm)}},
         {kOneCellGrid, wire::ZR_SETPARENTWINDOW, {HandleC(formsession::kForm)}},
         {kOneCellGrid,
          wire::ZR_SETBOUNDS,
          {Boolean(false), Coords(10), Coords(10), Coords(280), Coords(60)}},
         {kOneCellGrid, wire::ZR_SETPROPERTY, {String("SET_ROWCOUNT"), Variant(v::N(1))}},
         {kOneCellGrid, wire::ZR_SETPROPERTY, {String("SET_COLCOUNT"), Variant(v::N(1))}},
         {kOneCellGrid, wire::ZR_SETPROPERTY, {String("SET_COLWIDTH"), Variant(v::C("1;240"))}},
         {kOneCellGrid, wire::ZR_SHOW, {}}});
    controls.push_back({{kOneCellGrid,
                         wire::ZR_SETPROPERTY,
                         {String("SET_CELLWIDGET"), Variant(v::C("1;1;" + std::to_string(kCellField)))}}});
    controls.push_back(field(kAfterGrid, QRect(10, 90, 200, 24), "XXXXXXXX", v::C("depois  ")));
    controls.push_back(formsession::placed(
        wire::ZR_CREATESIMPLEEDITOR, kEditor, formsession::kForm, formsession::kForm,
        QRect(10, 130, 300, 100),
        {{kEditor, wire::ZR_SE_TEXTFORMAT, {Int(2)}}, {kEditor, wire::ZR_SE_LOAD, {String("abc")}}}));
    controls.push_back(field(kAfterEditor, QRect(10, 250, 200, 24), "XXXXXXXX", v::C("fim     ")));
    std::vector<ts::Message> form = formsession::form(controls);
    form.insert(form.begin() + 3, {formsession::kForm, wire::ZR_SETBOUNDS,
                                   {Boolean(false), Coords(20), Coords(40), Coords(560), Coords(320)}});
    Responder responder;
    responder.quiet = std::chrono::seconds(90);  // the rows wait up to 10 s for what does not come
    ts::Server server(responder.script(form, [&](ts::Session& s, const ts::Message& m, bool& done) {
        return endFormOnClose(s, m, done, formsession::kForm);
    }), slowClient());
    server.start();
    SessionClient client(server.port());
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Transcript& t = responder.transcript;
    TWindowHook* hook = formsession::activeForm(client, [&] {
        return hookOf<TGetHook>(client, kAfterEditor) && hookOf<TSimpleEditorHook>(client, kEditor);
    });
    ASSERT_NE(hook, nullptr) << server.wait(1s).text();
    ASSERT_TRUE(desktop->activate(hook->widget()));
    auto settledOn = [&](QWidget* w) { return pumpUntil([&] { return w->hasFocus() && hook->blockCount() == 0; }, kClientLimit); };

    // the grid's only cell: typed, then Tab
    TGet* cell = hookOf<TGetHook>(client, kCellField)->field();
    ASSERT_TRUE(hookOf<TGridContainerHook>(client, kOneCellGrid)->container()->isAncestorOf(cell));
    TGet* afterGrid = hookOf<TGetHook>(client, kAfterGrid)->field();
    desktop->click(afterGrid);  // the user comes from elsewhere (the form gave the cell the focus)
    ASSERT_TRUE(settledOn(afterGrid));
    desktop->click(cell);
    ASSERT_TRUE(settledOn(cell));
    pumpFor(150ms);
    EXPECT_EQ(cell->selectedText(), cell->text());
    desktop->type("7");
    desktop->key("Tab");
    EXPECT_TRUE(pumpUntil([&] { return entrysession::sentValues(t, kCellField).size() == 1; }, kClientLimit))
        << "Tab sent nothing from the grid's only cell";
    EXPECT_TRUE(pumpUntil([&] { return afterGrid->hasFocus(); }, 5s)) << "the focus stayed in the grid";
    if (!entrysession::sentValues(t, kCellField).empty())
        EXPECT_EQ(describe(entrysession::sentValues(t, kCellField).back()), describe(v::N(7)));

    // the simple editor: typed at the end, then Tab; then Ctrl+Tab and Tab
    QPointer<TSimpleEditor> editor = hookOf<TSimpleEditorHook>(client, kEditor)->editor();
    QPointer<TGet> after = hookOf<TGetHook>(client, kAfterEditor)->field();
    ASSERT_TRUE(editor && after);
    desktop->click(editor->viewport());
    ASSERT_TRUE(settledOn(editor));
    desktop->key("ctrl+End");
    desktop->type("Z");
    desktop->key("Tab");
    EXPECT_TRUE(pumpUntil([&] { return after && after->hasFocus(); }, kClientLimit)) << "Tab did not leave the simple editor";
    EXPECT_TRUE(pumpUntil([&] { return entrysession::sentValues(t, kEditor).size() == 1; }, kClientLimit));
    ASSERT_TRUE(editor) << server.wait(1s).text();
    desktop->click(editor->viewport());
    ASSERT_TRUE(settledOn(editor));
    desktop->key("ctrl+End");
    desktop->key("ctrl+Tab");
    desktop->type("d");
    desktop->key("Tab");
    EXPECT_TRUE(pumpUntil([&] { return after && after->hasFocus(); }, kClientLimit)) << "Tab did not leave the simple editor";
    EXPECT_TRUE(pumpUntil([&] { return entrysession::sentValues(t, kEditor).size() == 2; }, kClientLimit));
    const std::vector<ts::Variant> texts = entrysession::sentValues(t, kEditor);
    std::vector<std::string> got;
    for (const ts::Variant& x : texts) got.push_back(describe(x));
    EXPECT_EQ(got, (std::vector<std::string>{describe(v::C("abcZ")), describe(v::C("abcZ\td"))}));
    EXPECT_EQ(entrysession::sentValues(t, kAfterGrid).size(), 0u);
    EXPECT_EQ(entrysession::sentValues(t, kAfterEditor).size(), 0u);

    ASSERT_TRUE(formsession::settled(hook));
    formsession::closeForm(hook, client, server);
}

// ---- the demonstration ----

// The demonstration's date, amount and yes/no fields typed over, reached by a click or by Tab from
// the field before; the value each sends comes back in the form's title.
struct DemoRow {
    uint16_t id;
    Way way;
    const char* keys;
    ts::Variant sent;
};

TEST_P(TypeOverFields, TheDemonstrationsFieldsEchoTheValueTyped) {
    namespace demo = ts::demo;
    registerEntryHooks();
    registerControlHooks();
    const DemoRow rows[] = {
        {demo::kDateField, Way::Click, "31122025", v::D(serial(2025, 12, 31))},
        {demo::kAmountField, Way::Tab, "98765,43", v::N(98765.43)},
        {demo::kYesNoField, Way::Tab, "n", v::L(false)},
        {demo::kDateField, Way::Tab, "25122024", v::D(serial(2024, 12, 25))},
        {demo::kAmountField, Way::Click, "-1234,5", v::N(-1234.5)},
        {demo::kYesNoField, Way::Click, "x", v::L(false)},  // refused: the field keeps its value
        {demo::kYesNoField, Way::Click, "s", v::L(true)},
    };
    // the field the Tab comes from
    auto before = [](uint16_t id) {
        return id == demo::kDateField ? demo::kNameField : id == demo::kAmountField ? demo::kDateField : demo::kAmountField;
    };
    demo::Options options;
    options.answerDelayMs = GetParam();
    ts::Script script;
    script.timeout(std::chrono::seconds(60)).expectHello({}, true).reply(ts::BrokerReply::accept());
    demo::addDemo(script, options);
    ts::Server server(script, slowClient());
    server.start();
    SessionClient client(server.port());
    TWindowHook* hook = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        hook = qobject_cast<TWindowHook*>(client.session->findObjectHook(demo::kFormId));
        return hook && hook->widget() && hook->widget()->isVisible() && hook->widget()->findChildren<TGet*>().size() >= 4 &&
               hook->blockCount() == 0;
    }, 60s)) << server.wait(1s).text();
    QWidget* window = hook->widget();
    ASSERT_TRUE(desktop->activate(window));
    auto fieldOf = [&](uint16_t id) { return hookOf<TGetHook>(client, id)->field(); };
    auto focusedAndSettled = [&](QWidget* w) {
        return pumpUntil([&] { return w->hasFocus() && hook->blockCount() == 0; }, kClientLimit);
    };
    std::string report;
    for (const DemoRow& r : rows) {
        // at a distance the rows reached by Tab, whose focus report the demonstration answers late
        if (GetParam() > 0 && r.way != Way::Tab) continue;
        const std::string title = demo::titleAfterEdit(options, r.id, r.sent);
        SCOPED_TRACE(title);
        TGet* field = fieldOf(r.id);
        if (field->hasFocus()) {  // the user comes from elsewhere
            desktop->click(fieldOf(demo::kNameField));
            ASSERT_TRUE(focusedAndSettled(fieldOf(demo::kNameField)));
        }
        if (r.way == Way::Tab) {
            desktop->click(fieldOf(before(r.id)));
            ASSERT_TRUE(focusedAndSettled(fieldOf(before(r.id))));
            desktop->key("Tab");
        } else {
            desktop->click(field);
        }
        ASSERT_TRUE(focusedAndSettled(field));
        pumpFor(150ms);
        EXPECT_TRUE(field->hasSelectedText() && field->selectedText() == field->text());
        desktop->type(r.keys);
        pumpUntil([&] { return hook->blockCount() == 0; }, kClientLimit);
        pumpFor(300ms);
        const std::string typed = field->text().toStdString();
        if (field->hasFocus()) desktop->key("Tab");
        const bool echoed = pumpUntil([&] { return window->windowTitle() == QString::fromLatin1(title.c_str()); }, kClientLimit);
        report += "  " + QString::fromLatin1(title.c_str()).toStdString() + ": " +
                  (echoed ? "echoed" : "title \"" + window->windowTitle().toStdString() + "\"") +
                  " (shown after the keys: \"" + typed + "\")\n";
        EXPECT_TRUE(echoed) << window->windowTitle().toStdString();
    }
    std::printf("titles:\n%s", report.c_str());
    ASSERT_TRUE(formsession::settled(hook));
    formsession::closeForm(hook, client, server);
}

// ---- 4GL text fields ----

// A 4GL text field selects its text when its input begins (the server's request gives it the
// focus); the keys typed then replace the value, with and without a picture, in a form and on the
// line of a display array. A drag selects part of the value first, or a click places the cursor,
// where a row says so (a double click in a field in input is the DBLCLICK key of the program).
struct FourGLRow {
    const char* name;
    const char* picture;
    char type;
    const char* shown;
    const char* keys;  // as typeAsAPerson types them
    const char* sent;
    Gesture gesture = {};
    int width = 0;       // 0: five cells, ten for a number
    bool array = false;  // the field is the line of a display array
};

const FourGLRow kFourGLRows[] = {
    {"picture of digits", "#####", 'C', "12345", "98", "98   "},
    {"picture with a literal", "##/##", 'C', "12/34", "5", "5 /  "},
    {"picture of letters", "AAAAA", 'C', "abcde", "xy", "xy   "},
    {"picture opening with a literal", "(###)", 'C', "(123)", "4", "(4  )"},
    {"no picture", "", 'C', "abcde", "xy", "xy"},
    {"number", "", 'N', "1234.50", "98765.43", "98765.43"},
    {"a word dragged over, overwrite mode", "", 'C', "MARIA JOSE", "{Insert}ana", "ana JOSE", drag(0, 5), 12},
    {"picture, BackSpace over a part", "##/##", 'C', "12/34", "{BackSpace}56", "12/56", drag(3, 5)},
    {"array line typed over", "", 'C', "MARIA JOSE", "pedro", "pedro", {}, 12, true},
    {"array line, Return on the selected value", "", 'C', "MARIA JOSE", "", "MARIA JOSE", {}, 12, true},
    {"array line, a word dragged over, overwrite mode", "", 'C', "MARIA JOSE", "{Insert}ana", "ana JOSE", drag(0, 5), 12,
     true},
    {"a word selected with Shift and the arrows", "", 'C', "MARIA JOSE",
     "{Home}{shift+Right}{shift+Right}{shift+Right}{shift+Right}{shift+Right}ana", "ana JOSE", {}, 12},
    {"part of a word dragged over, overwrite mode", "", 'C', "MARIA JOSE", "{Insert}zz", "zzA JOSE", drag(0, 4), 12},
    {"picture, BackSpace over the first part, then a digit", "##/##", 'C', "12/34", "{BackSpace}5", "5 /34",
     drag(0, 2)},
    {"array line, a word dragged over, BackSpace", "", 'C', "MARIA JOSE", "{BackSpace}", " JOSE", drag(0, 5), 12, true},
    {"array line, the second word dragged over, Delete", "", 'C', "MARIA JOSE", "{Delete}", "MARIA", drag(5, 10), 12,
     true},
    {"a click inside the value, then typed", "", 'C', "MARIA JOSE", " DA", "MARIA DA JOSE", placeCursor(5), 16},
    {"a word dragged over, BackSpace, then typed, overwrite mode", "", 'C', "MARIA JOSE", "{Insert}{BackSpace}ana",
     "ana JOSE", drag(0, 5), 12},
    {"a word dragged over, Delete, then typed, overwrite mode", "", 'C', "MARIA JOSE", "{Insert}{Delete}ana",
     "ana JOSE", drag(0, 5), 12},
};

constexpr uint16_t kWin4GL = 650, kFirst4GL = 660, kArray4GL = 690;

// A window of a line for every row (a field on a line below the window's last is hidden: no mouse
// gesture reaches it), the fields on lines 1, 2 and so on.
std::vector<std::vector<ts::Message>> fourGLProgram() {
    std::vector<ts::Message> first{create(kMain),
                                   {1,
                                    wire::ZR_4GLCREATEWINDOW,
                                    {f::Int(2), f::Int(2), f::Int(24), f::Int(50), f::HandleC(kWin4GL),
                                     f::HandleC(kMain), f::Boolean(false), f::Boolean(false)}},
                                   {kWin4GL, wire::ZR_4GLINITFORM, {f::HandleC(0), f::String("sobre")}}};
    for (size_t i = 0; i < std::size(kFourGLRows); ++i) {
        const FourGLRow& r = kFourGLRows[i];
        const uint16_t id = uint16_t(kFirst4GL + i);
        first.push_back(
            {1,
             wire::ZR_4GLCREATEEDITALIAS,
             {f::Int(int(i) + 1), f::Int(2), f::HandleC(id), f::HandleC(kWin4GL), f::String("campo"),
              f::Int(r.width         ? r.width
                     : r.type == 'N' ? 10
                                     : 5),
              f::String(""), f::String(""), f::String(""), f::Int(1)}});
        first.push_back({id,
                         wire::ZR_4GLFORMPERATTR,
                         {f::Boolean(false), f::Boolean(false), f::Boolean(false), f::String(""),
                          f::String(""), f::Boolean(false), f::Boolean(false), f::Boolean(false),
                          f::Boolean(false), f::String(r.picture), f::Boolean(false), f::Value(ts::Variant{}),
                          f::Boolean(false), f::Boolean(false), f::String(""), f::HandleC(id)}});
    }
    first.push_back({kWin4GL, wire::ZR_4GLENDDISPLAYFORMLINE, {f::HandleC(0)}});
    std::vector<std::vector<ts::Message>> steps;
    for (size_t i = 0; i < std::size(kFourGLRows); ++i) {
        const FourGLRow& r = kFourGLRows[i];
        const uint16_t id = uint16_t(kFirst4GL + i);
        std::vector<ts::Message> step = i == 0 ? first : std::vector<ts::Message>{};
        // An array row: a display array of one line, the field, whose input it asks for.
        const uint16_t asker = r.array ? uint16_t(kArray4GL + i) : id;
        if (r.array) {
            step.push_back({1, wire::ZR_4GLCREATEDISPLAYARRAY, {f::HandleC(asker), f::HandleC(kWin4GL)}});
            step.push_back({asker, wire::ZR_4GLARRAYIDSINPUTS, {f::StringList({std::to_string(id)})}});
            step.push_back({asker, wire::ZR_4GLENDARRAYIDSINPUTS, {}});
            step.push_back({asker, wire::ZR_4GLARRAYSCROLL, {f::Int(1), f::Int(0)}});
        }
        step.push_back({asker, wire::ZR_4GLINPUT, {f::String(r.shown), f::Char(r.type), f::HandleC(id)}});
        step.push_back({asker, wire::ZR_4GLWAITSUBMIT, {f::HandleC(0)}});
        steps.push_back(step);
    }
    return steps;
}

TEST_P(TypeOverFields, FourGLTextFieldsTakeTheValueTyped) {
    Program program(fourGLProgram());
    for (size_t i = 0; i < std::size(kFourGLRows); ++i) {
        program.answering.insert(uint16_t(kFirst4GL + i));
        program.answering.insert(uint16_t(kArray4GL + i));
    }
    program.options = slowClient();
    program.start();
    // the program's server at a distance: everything it sends comes that much late
    DelayRelay relay(program.server->port(), std::chrono::milliseconds(0), answerDelay());
    FourGLClient client(relay.port());
    ASSERT_TRUE(pumpUntil([&] { return client.application() != nullptr; }, 60s));
    client.activate();
    std::string report;
    for (size_t i = 0; i < std::size(kFourGLRows); ++i) {
        const FourGLRow& r = kFourGLRows[i];
        SCOPED_TRACE(r.name);
        const uint16_t id = uint16_t(kFirst4GL + i);
        t4JSInputText* field = nullptr;
        ASSERT_TRUE(pumpUntil([&] {
            if (client.ended()) return true;
            auto* h = qobject_cast<t4JSInputHook*>(client.session->findObjectHook(id));
            field = h ? dynamic_cast<t4JSInputText*>(h->field()) : nullptr;
            t4JSMainWindow* w = client.current();
            return program.answerCount() == i && w && w->hasPendingRequest() && field && field->hasFocus();
        }));
        ASSERT_FALSE(client.ended()) << program.server->wait(1s).text();
        EXPECT_TRUE(field->hasSelectedText() && field->selectedText() == field->text())
            << "selected \"" << field->selectedText().toStdString() << "\" of \"" << field->text().toStdString() << "\"";
        EXPECT_EQ(field->isArrayField(), r.array);
        ASSERT_FALSE(field->visibleRegion().isEmpty()) << "the field is outside its window: make the window taller";
        if (r.gesture.kind == Gesture::Drag)
            desktop->drag(field, pointAt(field, r.gesture.a), pointAt(field, r.gesture.b));
        if (r.gesture.kind == Gesture::Click) desktop->click(field, pointAt(field, r.gesture.a));
        if (r.gesture.kind != Gesture::None) pumpFor(150ms);
        const std::string selected = keysGoInto(field);
        typeAsAPerson(*desktop, r.keys);
        const std::string shown = field->text().toStdString();
        desktop->key("Return");
        ASSERT_TRUE(pumpUntil([&] { return program.answerCount() > i; }));
        const std::string got = program.answer(i).value;
        report += std::string("  ") + r.name + ": \"" + got + "\" (" + selected + ")\n";
        EXPECT_EQ(got, r.sent);
        EXPECT_EQ(shown, got) << "what the field showed is what it sent";
    }
    std::printf("values received:\n%s", report.c_str());
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    EXPECT_TRUE(program.server->wait(5s).ok);
}

std::string delayName(const ::testing::TestParamInfo<int>& p) { return "Answer" + std::to_string(p.param) + "ms"; }
INSTANTIATE_TEST_SUITE_P(AnswerDelay, TypeOver, ::testing::Values(0, 150, kDoubleClickDelay), delayName);
INSTANTIATE_TEST_SUITE_P(AnswerDelay, TypeOverFields, ::testing::Values(0, 150), delayName);

}  // namespace
