// What a faulty server sends, through real sessions against the test server: parent/child links
// that would make loops or give an entry two parents, and numbers far beyond any screen. Each is
// refused or bounded with a line in the client log; the client answers the next question and the
// session goes on (the sanitizers watch every step).
#include "hostilesession.h"

#include "lib_base/bounds.h"
#include "remote/entry/colortriangle.h"
#include "remote/entry/gridhook.h"
#include "remote/entry/tgrid.h"
#include "remote/entry/tlistboxex.h"
#include "remote/session/connection_socket.h"
#include "remote/windows/dialoghook.h"
#include "remote/windows/groupbox.h"
#include "remote/windows/guicommand.h"
#include "remote/windows/guicommandhook.h"
#include "remote/windows/hbutton.h"
#include "remote/windows/menuhooks.h"
#include "remote/windows/multibtn.h"
#include "remote/windows/popupmenu.h"
#include "remote/windows/rmtmenu.h"
#include "remote/windows/tcombobox.h"
#include "remote/windows/workspace.h"
#include "remote/windows/trackmenu.h"
#include "remote/windows/tslider.h"
#include "remote/windows/tsvg.h"
#include "tests/support/wirecodes.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <set>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace hooks_hostile_session_test {

namespace {

using namespace hostile;
namespace v = ts::v;

template <class Hook>
Hook* hookAt(HostileClient& c, uint16_t id) {
    return qobject_cast<Hook*>(c->session->findObjectHook(id));
}

// Resident memory of this process, in MiB.
long residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024) / 1024;
}

// A tree-menu entry made under the form (entries are plain objects, found among the form's hooks).
Pack menuEntry(uint16_t id) {
    return {{1, wire::ZR_CREATEMENUITEM, {f::HandleC(id), f::HandleC(kForm)}},
            {id, wire::ZR_SETPARENTWINDOW, {f::HandleC(kForm)}},
            {id, wire::ZR_SETTEXT, {f::String("Entrada " + std::to_string(id))}}};
}

ts::Message addItem(uint16_t to, uint16_t item) { return {to, wire::ZR_MENUADDITEM, {f::HandleC(item)}}; }

TEST(HostileSession, TreeMenuEntriesKeepOneParentAndNoLoop) {
    constexpr uint16_t kMenu = 200, kA = 201, kB = 202, kE = 203, kC = 204, kD = 205;
    Pack setup = form({control(wire::ZR_CREATEMENU, kMenu), menuEntry(kA), menuEntry(kB), menuEntry(kE),
                       menuEntry(kC), menuEntry(kD)});
    setup.push_back(addItem(kMenu, kA));
    setup.push_back(addItem(kMenu, kB));
    HostileRun run(
        setup, {
                   // E under A, then under B as well (refused), then freed: no list keeps it.
                   {addItem(kA, kE), addItem(kB, kE), {kE, wire::ZR_FREE, {}}},
                   {{kA, wire::ZR_TMISETSELECTED, {f::Boolean(true)}},
                    {kB, wire::ZR_TMISETSELECTED, {f::Boolean(true)}}},
                   // C under D and D under C (refused); the top-level A under C and under itself, C (under D)
                   // into the menu's top level (all refused); then collapsing.
                   {addItem(kD, kC), addItem(kC, kD), addItem(kC, kA), addItem(kA, kA), addItem(kMenu, kC)},
                   {{kA, wire::ZR_MENUITEMSETACTIVE, {}},
                    {kC, wire::ZR_MENUITEMSETACTIVE, {}},
                    {kD, wire::ZR_MENUITEMSETACTIVE, {}}},
               });
    HostileClient c(run);
    ASSERT_TRUE(run.wait(*c)) << run.server->wait(1s).text();
    TRmtMenu* menu = hookAt<TMenuHook>(c, kMenu)->menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(hookAt<TMenuItemHook>(c, kE), nullptr);
    TRmtMenuItem* a = hookAt<TMenuItemHook>(c, kA)->item();
    TRmtMenuItem* cItem = hookAt<TMenuItemHook>(c, kC)->item();
    TRmtMenuItem* d = hookAt<TMenuItemHook>(c, kD)->item();
    EXPECT_TRUE(a->children().isEmpty());
    EXPECT_EQ(cItem->parentItem(), d);
    EXPECT_EQ(d->parentItem(), nullptr);
    EXPECT_TRUE(cItem->children().isEmpty());
    EXPECT_EQ(menu->flatten(false).size(), 2);  // A and B
    EXPECT_TRUE(hookAt<TMenuItemHook>(c, kB)->item()->isSelected());
    EXPECT_TRUE(run.end(*c));
}

TEST(HostileSession, PopupMenuEntriesAreNotTheirOwnSubmenus) {
    constexpr uint16_t kPopup = 210, kX = 211, kY = 212, kZ = 213;
    Pack setup = form({control(wire::ZR_CREATEPOPUPMENU, kPopup)});
    for (uint16_t id : {kX, kY, kZ}) {
        setup.push_back({1, wire::ZR_CREATEMENUITEMPOPUP, {f::HandleC(id), f::HandleC(kForm)}});
        setup.push_back({id, wire::ZR_SETPARENTWINDOW, {f::HandleC(kPopup)}});
        setup.push_back({id, wire::ZR_SETTEXT, {f::String("Item " + std::to_string(id))}});
    }
    HostileRun run(setup, {
        {addItem(kPopup, kX), addItem(kX, kY)},  // X becomes a submenu holding Y
        {addItem(kX, kX)},                       // itself
        {addItem(kY, kZ), addItem(kY, kX)},      // Y a submenu too; X holds Y
        {addItem(kPopup, kX)},
    });
    HostileClient c(run);
    ASSERT_TRUE(run.wait(*c)) << run.server->wait(1s).text();
    TMenu* x = hookAt<TMenuPopupItemHook>(c, kX)->submenu();
    TMenu* y = hookAt<TMenuPopupItemHook>(c, kY)->submenu();
    ASSERT_TRUE(x && y);
    EXPECT_NE(x->parent(), x);
    EXPECT_EQ(y->parent(), x);  // where the server put it first
    EXPECT_TRUE(run.end(*c));
}

ts::Message gui(int target, int command, std::vector<ts::Variant> args = {}) {
    return {1, wire::ZR_GUICOMMAND, {f::Int(target), f::Int(command), f::VariantList(std::move(args))}};
}

TEST(HostileSession, GuiCommandsDoNotPlaceAWidgetInsideItself) {
    HostileRun run(form({}), {
        {gui(300, 10101), gui(301, 10077, {v::N(300)}), gui(302, 10105, {v::N(301)}), gui(303, 10005),
         gui(302, 107, {v::N(303)}), gui(304, 10012), gui(305, 10105, {v::N(302)}), gui(305, 107, {v::N(304)})},
        // The page holding the tabs, into the tabs; the window into a box and a grid below it.
        {gui(301, 1202, {v::N(300), v::C("Laço")}), gui(301, 1202, {v::N(301), v::C("Ela mesma")})},
        {gui(303, 1304, {v::N(300)}), gui(303, 1304, {v::N(302)})},
        {gui(304, 1309, {v::N(300), v::N(0), v::N(0)}), gui(304, 1309, {v::N(305), v::N(1), v::N(1)})},
        // A free box holding the window, set as the layout of a frame inside the window.
        {gui(306, 10005), gui(306, 1304, {v::N(300)}), gui(307, 10105, {v::N(302)}), gui(307, 107, {v::N(306)})},
        // A box holding a box, placed into the inner one; rows and columns far beyond any grid.
        {gui(308, 10005), gui(309, 10005), gui(308, 1306, {v::N(309)}), gui(309, 1306, {v::N(308)})},
        {gui(310, 10205, {v::N(302), v::C("x")}), gui(304, 1309, {v::N(310), v::N(INT_MAX), v::N(INT_MAX)}),
         gui(304, 1311, {v::L(true), v::N(INT_MAX), v::N(INT_MAX)}), gui(303, 1305, {v::N(INT_MAX)}),
         gui(303, 1307, {v::N(INT_MAX)}), gui(300, 106, {v::N(INT_MIN), v::N(INT_MAX)})},
    });
    HostileClient c(run);
    ASSERT_TRUE(run.wait(*c)) << run.server->wait(1s).text();
    auto* commands = qobject_cast<TGuiCommandHook*>(c->session->subHook(TTerminalMessageHook::GuiCommands));
    ASSERT_NE(commands, nullptr);
    QWidget* top = commands->command()->widget(300);
    auto* tabs = qobject_cast<QTabWidget*>(commands->command()->widget(301));
    ASSERT_TRUE(top && tabs);
    EXPECT_EQ(top->parentWidget(), nullptr);
    EXPECT_EQ(tabs->parentWidget(), top);
    EXPECT_EQ(tabs->count(), 0);
    EXPECT_EQ(commands->command()->widget(305)->parentWidget(), commands->command()->widget(302));
    EXPECT_EQ(commands->command()->widget(307)->layout(), nullptr);
    auto* grid = qobject_cast<QGridLayout*>(commands->command()->object(304));
    ASSERT_NE(grid, nullptr);
    EXPECT_LE(grid->rowCount(), 10001);
    EXPECT_LE(grid->columnCount(), 10001);
    EXPECT_TRUE(run.end(*c));
}

TEST(HostileSession, GroupBoxesNamingEachOtherAsParentsCanBeFreed) {
    constexpr uint16_t kG1 = 220, kG2 = 221, kG3 = 222;
    HostileRun run(form({control(wire::ZR_CREATEGROUPBOX, kG1), control(wire::ZR_CREATEGROUPBOX, kG2),
                         control(wire::ZR_CREATEGROUPBOX, kG3)}),
                   {
                       {{kG1, wire::ZR_SETPARENTWINDOW, {f::HandleC(kG2)}},
                        {kG2, wire::ZR_SETPARENTWINDOW, {f::HandleC(kG1)}}},
                       {{kG3, wire::ZR_SETPARENTWINDOW, {f::HandleC(kG3)}}},
                       {{kG1, wire::ZR_FREE, {}}},
                       {{kG2, wire::ZR_FREE, {}}, {kG3, wire::ZR_FREE, {}}},
                   });
    HostileClient c(run);
    ASSERT_TRUE(run.wait(*c)) << run.server->wait(1s).text();
    EXPECT_EQ(c->session->findObjectHook(kG1), nullptr);
    EXPECT_EQ(c->session->findObjectHook(kG2), nullptr);
    EXPECT_NE(c->session->findObjectHook(kForm), nullptr);
    EXPECT_TRUE(run.end(*c));
}

TEST(HostileSession, GroupBoxKeepsItsWindowWhenTheLoopIsRefused) {
    constexpr uint16_t kG1 = 220, kG2 = 221;
    HostileRun run(form({control(wire::ZR_CREATEGROUPBOX, kG1), control(wire::ZR_CREATEGROUPBOX, kG2)}),
                   {
                       {{kG1, wire::ZR_SETPARENTWINDOW, {f::HandleC(kG2)}},
                        {kG2, wire::ZR_SETPARENTWINDOW, {f::HandleC(kG1)}}},
                   });
    HostileClient c(run);
    ASSERT_TRUE(run.wait(*c)) << run.server->wait(1s).text();
    auto* g1 = hookAt<TGroupBoxHook>(c, kG1);
    auto* g2 = hookAt<TGroupBoxHook>(c, kG2);
    ASSERT_TRUE(g1 && g2);
    EXPECT_EQ(g1->parent(), g2);
    auto* window = static_cast<TObjectHook*>(c->session->findObjectHook(kForm));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(g2->widget()->parentWidget(), window->widget());
    EXPECT_TRUE(run.end(*c));
}

ts::Message property(uint16_t id, const std::string& name, ts::Variant value) {
    return {id, wire::ZR_SETPROPERTY, {f::String(name), f::Variant(std::move(value))}};
}

TEST(HostileSession, GridCountsAndFreezeStayWithinWhatAGridShows) {
    constexpr uint16_t kTable = 230, kGrid = 231;
    HostileRun run(
        form({control(wire::ZR_CREATETGRIDCONTAINER, kTable), control(wire::ZR_CREATEGRID, kGrid)}),
        {
            {property(kTable, "SET_ROWCOUNT", v::N(INT_MAX)),
             property(kTable, "SET_COLCOUNT", v::N(INT_MAX))},
            {property(kTable, "SET_ROWCOUNT", v::N(1e8)), property(kTable, "SET_COLCOUNT", v::N(1e6))},
            {property(kTable, "SET_ROWCOUNT", v::N(300)), property(kTable, "SET_COLCOUNT", v::N(4)),
             property(kTable, "SET_ROWHEIGHT", v::C("-2147483648;2147483647")),
             property(kTable, "SET_COLWIDTH", v::C("2147483647;-5")),
             property(kTable, "SET_SPAN", v::C("1;1;2147483647;2147483647")),
             property(kTable, "SET_TITLE", v::C("2147483647;longe")),
             property(kTable, "SET_CURRENTCELL", v::C("-2147483648;-2147483648")),
             property(kTable, "SET_ROWSHEIGHT", v::N(INT_MAX))},
            {{kGrid, wire::ZR_TGRIDSETFREEZE, {f::Int(INT_MAX)}}},
            {bounds(kGrid, 0, 0, 400, 300), bounds(kGrid, 0, 0, 500, 320)},
            {{kGrid, wire::ZR_TGRIDSETFREEZE, {f::Int(INT_MIN)}},
             {kGrid, wire::ZR_TGRIDSETFREEZE, {f::Int(1)}}},
        });
    HostileClient c(run);
    ASSERT_TRUE(run.wait(*c)) << run.server->wait(1s).text();
    TGridContainer* table = hookAt<TGridContainerHook>(c, kTable)->container();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 300);
    EXPECT_EQ(table->columnCount(), 4);
    EXPECT_EQ(table->rowSpan(0, 0), 300);
    EXPECT_EQ(table->columnSpan(0, 0), 4);
    TGrid* grid = hookAt<TGridHook>(c, kGrid)->grid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->frozenColumns(), 1);
    EXPECT_TRUE(run.end(*c));
}

TEST(HostileSession, RowHeightsAndColumnsAreBounded) {
    constexpr uint16_t kTrack = 240, kMulti = 241, kList = 242;
    HostileRun run(form({control(wire::ZR_CREATETRACKMENU, kTrack), control(wire::ZR_CREATEMULTIBTN, kMulti),
                         control(wire::ZR_CREATELISTBOXEX, kList)}),
                   {
                       {{kTrack, wire::ZR_TTRMENUSETHEIGHTBUTTON, {f::Int(INT_MAX)}},
                        {kTrack, wire::ZR_TTRMENUADDBUTTON, {f::String("A;Um;;")}},
                        {kTrack, wire::ZR_TTRMENUADDBUTTON, {f::String("B;Dois;;")}},
                        {kTrack, wire::ZR_TTRMENUSELECTBUTTON, {f::String("B")}}},
                       {{kTrack, wire::ZR_TTRMENUSETHEIGHTBUTTON, {f::Int(INT_MIN)}},
                        {kTrack, wire::ZR_TTRMENUSELECTBUTTON, {f::String("A")}}},
                       {{kMulti, wire::ZR_MB_SETTITLE, {f::String("Titulo"), f::Int(INT_MAX)}},
                        {kMulti, wire::ZR_MB_ADDBUTTON, {f::String("Um")}},
                        {kMulti, wire::ZR_MB_ADDBUTTON, {f::String("Dois")}},
                        {kMulti, wire::ZR_MB_ADDBUTTON, {f::String("Tres")}}},
                       {{kList, wire::ZR_LISTBOXEX_ADDITEM, {f::String("a"), f::String("Um")}},
                        {kList, wire::ZR_LISTBOXEX_SETHEIGHT, {f::String("a"), f::Int(INT_MAX)}},
                        {kList, wire::ZR_LISTBOXEX_ADDITEM, {f::String("b"), f::String("Dois")}},
                        {kList, wire::ZR_LISTBOXEX_ADDITEM, {f::String("c"), f::String("Tres")}}},
                   });
    HostileClient c(run);
    ASSERT_TRUE(run.wait(*c)) << run.server->wait(1s).text();
    TTrackMenu* track = hookAt<TTrackMenuHook>(c, kTrack)->menu();
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->rowHeight(), 0);  // the last height: below any, no rows laid out
    TMultiBtn* multi = hookAt<TMultiBtnHook>(c, kMulti)->multiButton();
    ASSERT_NE(multi, nullptr);
    // Every button stays in the grid (one row: no row holds the columns asked for).
    EXPECT_EQ(multi->buttonCount(), 3);
    int buttons = 0;
    for (int i = 0; i < multi->buttonGrid()->count(); ++i)
        buttons += qobject_cast<customTHButton*>(multi->buttonGrid()->itemAt(i)->widget()) != nullptr;
    EXPECT_EQ(buttons, 3);
    auto* list = qobject_cast<TListBoxEx*>(hookAt<TListBoxExHook>(c, kList)->widget());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->frame()->itemHeight(), 65535);
    EXPECT_TRUE(run.end(*c));
}

TEST(HostileSession, DrawerCanvasBeyondTheMemoryCapIsRefused) {
    constexpr uint16_t kDrawer = 250;
    const long before = residentMiB();
    HostileRun run(form({control(wire::ZR_CREATEDRAWER, kDrawer)}), {
        {{kDrawer, wire::ZR_DRRESIZEIMAGE, {f::Int(300), f::Int(200)}}},
        {{kDrawer, wire::ZR_DRRESIZEIMAGE, {f::Int(16000), f::Int(16000)}}},
        {{kDrawer, wire::ZR_DRRESIZEIMAGE, {f::Int(60000), f::Int(60000)}}},
        {{kDrawer, wire::ZR_DRRESIZEIMAGE, {f::Int(INT_MAX), f::Int(1)}}},
    });
    HostileClient c(run);
    ASSERT_TRUE(run.wait(*c)) << run.server->wait(1s).text();
    TDrawer* d = hookAt<TDrawerHook>(c, kDrawer)->drawer();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->size(), QSize(300, 200));
    EXPECT_EQ(d->image().size(), QSize(300, 200));
    EXPECT_LT(residentMiB() - before, 400);  // a 16000 x 16000 canvas alone would take 977 MiB
    EXPECT_TRUE(run.end(*c));
}

TEST(HostileSession, DrawerCanvasCapIsASetting) {
    constexpr uint16_t kDrawer = 250;
    HostileRun run(form({control(wire::ZR_CREATEDRAWER, kDrawer)}), {
        {{kDrawer, wire::ZR_DRRESIZEIMAGE, {f::Int(1000), f::Int(1000)}}},  // 3.8 MiB: beyond a cap of 1 MiB
        {{kDrawer, wire::ZR_DRRESIZEIMAGE, {f::Int(500), f::Int(500)}}},
    });
    HostileClient c(run, "[config]\ncanvaslimitmb=1\n");
    ASSERT_TRUE(run.wait(*c)) << run.server->wait(1s).text();
    TDrawer* d = hookAt<TDrawerHook>(c, kDrawer)->drawer();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->size(), QSize(500, 500));
    EXPECT_TRUE(run.end(*c));
    lfbounds::setCanvasBytes(0);
}

// A compressed frame of one ZR_SETCOMBOARRAY for the combo box: `count` empty texts (a few KiB on
// the wire, unfolding into `count` bytes).
std::string comboArrayFrame(uint16_t id, uint32_t count) {
    std::string body;
    for (int i = 0; i < 4; ++i) body.push_back(char((count >> (8 * i)) & 0xFF));
    body.append(count, '\0');
    return ts::encodeFrame(ts::encodeDataPackRaw({ts::encodeMessage(id, wire::ZR_SETCOMBOARRAY, body)}),
                           ts::Framing::Compressed);
}

// A compressed frame of a few KiB whose one ZR_SETCOMBOARRAY unfolds into eight million empty
// texts. The frame really holds them, so the list is read (only a count larger than what is left of
// the frame could hold is corrupt); the box keeps its bound of entries, and the session goes on. What
// the reading costs stays in proportion to the frame: a list entry is one allocation.
TEST(HostileSession, ComboListOfMillionsOfEntriesInOneFrameKeepsTheBoxsBound) {
    constexpr uint16_t kCombo = 260;
    const long before = residentMiB();
    HostileRun run(form({control(wire::ZR_CREATECOMBOBOX, kCombo)}),
                   {{{kCombo, wire::ZR_SETCOMBOARRAY, {f::StringList({"Norte", "Sul"})}}}, {}});
    run.rawFrames[1] = comboArrayFrame(kCombo, 8u << 20);
    HostileClient c(run);
    ASSERT_TRUE(run.wait(*c)) << run.server->wait(1s).text();
    std::printf("eight million entries answered after %.3f s\n", run.slowest());
    TComboBox* box = hookAt<TComboBoxHook>(c, kCombo)->comboBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), lfbounds::kMaxComboEntries);
    EXPECT_LT(residentMiB() - before, 1024);
    EXPECT_TRUE(run.end(*c));
}

TEST(HostileSession, ComboListAtTheBoundIsTaken) {
    constexpr uint16_t kCombo = 260;
    HostileRun run(form({control(wire::ZR_CREATECOMBOBOX, kCombo)}), {{}});
    run.rawFrames[0] = comboArrayFrame(kCombo, 100000);
    HostileClient c(run);
    ASSERT_TRUE(run.wait(*c)) << run.server->wait(1s).text();
    std::printf("100,000 entries answered after %.3f s\n", run.slowest());
    TComboBox* box = hookAt<TComboBoxHook>(c, kCombo)->comboBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), 100000);
    EXPECT_TRUE(run.end(*c));
}

// ---- the session's own requests at the integer extremes ----

// The numbers the session's requests compute with (a font's size in pixels or points, of the text
// measurements, the default font and the graphic print's measurements), each message with every
// number at INT_MIN, -1, 0 and INT_MAX, sent to the session (object 1) and answered in turn. A
// size is its absolute value held to what a glyph may take: the negation of INT_MIN ended the
// sanitizer build. The last one, INT_MAX, leaves the default font at the bound.
TEST(HostileSession, FontSizesOfTheSessionsRequestsAtTheExtremesAreHeld) {
    const uint16_t codes[] = {wire::ZR_CALCFIELDSIZE,        wire::ZR_GETFONTPIXHEIGHT,
                              wire::ZR_GETFONTPIXSIZES,      wire::ZR_TXTWIDTHGRAPHICPRINT,
                              wire::ZR_TXTHEIGHTGRAPHICPRINT, wire::ZR_FONTWIDTHSGRAPHICPRINT,
                              wire::ZR_SETDEFAULTFONT};
    std::vector<Pack> steps;
    std::set<uint16_t> answering;
    for (const Value& value : kValues) {
        if (value.longText) continue;
        for (uint16_t code : codes) {
            const MessageCatalogueEntry* e = receivedEntry(code);
            ASSERT_TRUE(e && e->request) << code;
            bool ok = false;
            std::vector<ts::Field> fields;
            for (ts::Kind k : ts::kindsOfFieldList(e->request, &ok))
                fields.push_back(k == ts::Kind::String ? f::String("Texto") : fieldOf(k, value));
            ASSERT_TRUE(ok) << nameOf(code);
            steps.push_back({{1, code, std::move(fields)}});
            if (clientAnswers(code)) answering.insert(code);
        }
    }
    HostileRun run(form({}), steps);
    run.asks = [answering](const ts::Message& m) { return answering.count(m.code) != 0; };
    HostileClient c(run);
    ASSERT_TRUE(run.wait(*c)) << "unanswered: step " << run.pending() << "\n" << run.server->wait(1s).text();
    EXPECT_EQ(QApplication::font().pixelSize(), lfbounds::kMaxFontPixels);
    EXPECT_TRUE(run.end(*c));
}

// ---- found by the extremes table and the message fuzzer ----

TEST(HostileSession, WidgetExtentsBeyondAScreenAreBounded) {
    constexpr uint16_t kCombo = 260, kTriangle = 261, kBar = 262, kItem = 263;
    Pack setup =
        form({control(wire::ZR_CREATECOMBOBOX, kCombo), control(wire::ZR_CREATECOLORTRIANGLE, kTriangle),
              control(wire::ZR_CREATEMESSAGEBAR, kBar)});
    setup.push_back({1, wire::ZR_CREATEMESSAGEBARITEM, {f::HandleC(kItem), f::HandleC(kBar)}});
    setup.push_back({kItem, wire::ZR_SETPARENTWINDOW, {f::HandleC(kBar)}});
    setup.push_back({kItem, wire::ZR_SHOW, {}});
    // Each control is given INT_MAX (or INT_MIN) for its width and height, then shown; the
    // question after each step is answered once its paint is done.
    HostileRun run(
        setup, {
                   {{kCombo, wire::ZR_TCOMBOBOXSETHEIGHT, {f::Int(INT_MAX)}}, {kCombo, wire::ZR_SHOW, {}}},
                   {{kTriangle, wire::ZR_CT_SETSIZETRIANGLE, {f::Int(INT_MAX), f::Int(INT_MAX)}},
                    {kTriangle, wire::ZR_SHOW, {}}},
                   {{kItem, wire::ZR_SETMESSAGEBARSIZE, {f::Int(INT_MAX)}},
                    {kItem, wire::ZR_SHOW, {}},
                    {kBar, wire::ZR_SHOW, {}}},
                   {bounds(kCombo, SHRT_MIN, SHRT_MIN, SHRT_MAX, SHRT_MAX), {kCombo, wire::ZR_SHOW, {}}},
                   // A GUI command frame in its window, resized to INT_MAX and to INT_MIN, and shown.
                   {gui(300, 10101), gui(300, 105, {v::N(320), v::N(200)}), gui(301, 10105, {v::N(300)}),
                    gui(301, 105, {v::N(INT_MAX), v::N(INT_MAX)}),
                    gui(301, 106, {v::N(INT_MAX), v::N(INT_MIN)}), gui(300, 102), gui(301, 102)},
                   {gui(301, 105, {v::N(INT_MIN), v::N(INT_MAX)})},
               });
    HostileClient c(run);
    ASSERT_TRUE(run.wait(*c)) << run.server->wait(1s).text();
    std::printf("slowest answer %.3f s\n", run.slowest());
    auto* commands = qobject_cast<TGuiCommandHook*>(c->session->subHook(TTerminalMessageHook::GuiCommands));
    ASSERT_TRUE(commands && commands->command()->widget(300));
    // Each control given the extreme: its own widget and every widget inside it.
    for (uint16_t id : {kCombo, kTriangle, kItem}) {
        QWidget* control = static_cast<TObjectHook*>(c->session->findObjectHook(id))->widget();
        ASSERT_NE(control, nullptr) << id;
        std::vector<QWidget*> widgets{control};
        for (QWidget* w : control->findChildren<QWidget*>()) widgets.push_back(w);
        for (QWidget* w : widgets) {
            EXPECT_LE(w->width(), 32767) << w->metaObject()->className();
            EXPECT_LE(w->height(), 32767) << w->metaObject()->className();
            EXPECT_LE(w->minimumWidth(), 32767) << w->metaObject()->className();
            EXPECT_LE(w->minimumHeight(), 32767) << w->metaObject()->className();
        }
    }
    QWidget* frame = commands->command()->widget(301);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->size(), QSize(0, 32767));
    EXPECT_EQ(hookAt<TComboBoxHook>(c, kCombo)->widget()->pos(), QPoint(-32767, -32767));
    EXPECT_TRUE(run.end(*c));
}

TEST(HostileSession, ColorTriangleStaysWithinAScreenAndIsDrawn) {
    constexpr uint16_t kSized = 300, kLaidOut = 301, kUsual = 302;
    Pack setup =
        form({control(wire::ZR_CREATECOLORTRIANGLE, kSized), control(wire::ZR_CREATECOLORTRIANGLE, kLaidOut),
              control(wire::ZR_CREATECOLORTRIANGLE, kUsual, kForm, kForm, QRect(10, 120, 600, 340))});
    HostileRun run(
        setup,
        {
            // The triangle's own size at INT_MAX; a picker laid out at the largest bounds (its triangle
            // takes what the layout gives it); a size a real screen uses.
            {{kSized, wire::ZR_CT_SETSIZETRIANGLE, {f::Int(INT_MAX), f::Int(INT_MAX)}},
             {kSized, wire::ZR_SHOW, {}}},
            {bounds(kLaidOut, 0, 0, SHRT_MAX, SHRT_MAX), {kLaidOut, wire::ZR_SHOW, {}}},
            {{kUsual, wire::ZR_CT_SETSIZETRIANGLE, {f::Int(300), f::Int(280)}}, {kUsual, wire::ZR_SHOW, {}}},
        });
    HostileClient c(run);
    ASSERT_TRUE(run.wait(*c)) << run.server->wait(1s).text();
    auto triangle = [&](uint16_t id) { return hookAt<TColorTriangleHook>(c, id)->picker()->triangle(); };
    // Each picker laid out as its showing on a screen would.
    for (uint16_t id : {kSized, kLaidOut, kUsual}) {
        QLayout* layout = hookAt<TColorTriangleHook>(c, id)->picker()->layout();
        layout->invalidate();
        layout->activate();
    }
    EXPECT_EQ(triangle(kSized)->size(), QSize(2048, 2048));
    EXPECT_EQ(triangle(kLaidOut)->size(), QSize(2048, 2048));
    EXPECT_EQ(triangle(kUsual)->size(), QSize(300, 280));
    // Each is drawn as the window system would ask (a triangle of 32,767 a side took minutes and
    // a 4 GiB picture): the middle of the triangle shows a colour.
    for (uint16_t id : {kSized, kLaidOut, kUsual}) {
        const QImage picture = triangle(id)->grab().toImage();
        ASSERT_FALSE(picture.isNull()) << id;
        EXPECT_GT(qAlpha(picture.pixel(picture.width() / 2, picture.height() / 2)), 0) << id;
    }
    EXPECT_TRUE(run.end(*c));
}

TEST(HostileSession, FontFamiliesLongerThanAnyInstalledAreRefused) {
    constexpr uint16_t kLong = 310, kUsual = 311;
    const std::string family(64 * 1024, 'x');
    HostileRun run(form({control(wire::ZR_CREATEBUTTON, kLong), control(wire::ZR_CREATEBUTTON, kUsual)}),
                   {
                       // As the application's font: every widget was laid out again in it, for seconds.
                       {{1,
                         wire::ZR_SETDEFAULTFONT,
                         {f::String(family), f::Boolean(true), f::Boolean(false), f::Boolean(false),
                          f::Int(0), f::Int(17)}}},
                       {{kLong,
                         wire::ZR_SETFONT,
                         {f::String(family), f::Coords(-15), f::Coords(0), f::Boolean(false),
                          f::Boolean(true), f::Boolean(false)}}},
                       {{kUsual,
                         wire::ZR_SETFONT,
                         {f::String("DejaVu Sans Mono"), f::Coords(-15), f::Coords(0), f::Boolean(false),
                          f::Boolean(true), f::Boolean(false)}}},
                   });
    HostileClient c(run);
    const QFont before = QApplication::font();
    ASSERT_TRUE(run.wait(*c)) << run.server->wait(1s).text();
    // The family is the default one, as for a family that is not installed; the rest is taken.
    const QFont application = QApplication::font();
    EXPECT_EQ(application.family(), before.family());
    EXPECT_EQ(application.pixelSize(), 17);
    EXPECT_TRUE(application.bold());
    const QFont refused = hookAt<TObjectHook>(c, kLong)->widget()->font();
    EXPECT_LE(refused.family().size(), 255);
    EXPECT_EQ(refused.pixelSize(), 15);
    EXPECT_TRUE(refused.italic());
    const QFont taken = hookAt<TObjectHook>(c, kUsual)->widget()->font();
    EXPECT_EQ(taken.family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(taken.pixelSize(), 15);
    EXPECT_TRUE(run.end(*c));
    QApplication::setFont(before);
}

// Counts the paints a widget is given.
struct PaintCount : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

TEST(HostileSession, PictureOfAControlIsDrawnOnlyForAFileThatCanBeWritten) {
    constexpr uint16_t kButton = 320;
    const QString folder = QDir::temp().filePath(QStringLiteral("lf-saveasbmp-%1").arg(QCoreApplication::applicationPid()));
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::string written = (folder + QStringLiteral("/button.bmp")).toStdString();
    HostileRun run(
        form({control(wire::ZR_CREATEBUTTON, kButton)}),
        {
            // The form saved to a name no file system takes and into a folder that does not exist (a
            // window's picture is as large as the window: up to 256 MiB, seconds to draw).
            {{kForm, wire::ZR_SAVEASBMP, {f::String(std::string(64 * 1024, 'x'))}}},
            {{kForm,
              wire::ZR_SAVEASBMP,
              {f::String((folder + QStringLiteral("/missing/form.bmp")).toStdString())}}},
            {{kButton, wire::ZR_SAVEASBMP, {f::String(written)}}},
        });
    run.asks = [](const ts::Message& m) { return m.code == wire::ZR_SAVEASBMP; };
    HostileClient c(run);
    PaintCount formPaints;
    bool watching = false;
    const bool answered = pumpUntil(
        [&] {
            if (!watching)
                if (TObjectHook* hook = hookAt<TObjectHook>(c, kForm); hook && hook->widget())
                    hook->widget()->installEventFilter(&formPaints), watching = true;
            return run.finished.load() || c->ended();
        },
        std::chrono::seconds(120));
    ASSERT_TRUE(answered && run.wait(*c)) << run.server->wait(1s).text();
    // Neither file could be made: the window's picture was not drawn.
    EXPECT_EQ(formPaints.paints, 0);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/missing/form.bmp")));
    // The button's picture is saved at its size.
    const QImage saved(QString::fromStdString(written), "BMP");
    EXPECT_EQ(saved.size(), QSize(200, 100));
    EXPECT_TRUE(run.end(*c));
    QDir(folder).removeRecursively();
}

// A control's picture is at most an 8K screen's pixels: drawing, converting and writing one at the
// window bound (256 MiB) held the session for more than a second. A larger one makes no file.
TEST(HostileSession, PictureOfAControlIsNoLargerThanTheLargestScreen) {
    constexpr uint16_t kButton = 321;
    const QString folder = QDir::temp().filePath(QStringLiteral("lf-saveasbmp-big-%1").arg(QCoreApplication::applicationPid()));
    ASSERT_TRUE(QDir().mkpath(folder));
    auto path = [&](const char* name) { return (folder + QLatin1Char('/') + QLatin1String(name)).toStdString(); };
    HostileRun run(
        form({control(wire::ZR_CREATEBUTTON, kButton)}),
        {
            {bounds(kButton, 0, 0, 8192, 8192),
             {kButton, wire::ZR_SAVEASBMP, {f::String(path("window-bound.bmp"))}}},
            {bounds(kButton, 0, 0, 7681, 4320),
             {kButton, wire::ZR_SAVEASBMP, {f::String(path("wider.bmp"))}}},
            {bounds(kButton, 0, 0, 32767, 1013),
             {kButton, wire::ZR_SAVEASBMP, {f::String(path("long.bmp"))}}},
            {bounds(kButton, 0, 0, 300, 40), {kButton, wire::ZR_SAVEASBMP, {f::String(path("usual.bmp"))}}},
        });
    run.asks = [](const ts::Message& m) { return m.code == wire::ZR_SAVEASBMP; };
    HostileClient c(run);
    ASSERT_TRUE(run.wait(*c)) << run.server->wait(1s).text();
    for (const char* refused : {"window-bound.bmp", "wider.bmp", "long.bmp"})
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path(refused)))) << refused;
    EXPECT_EQ(QImage(QString::fromStdString(path("usual.bmp")), "BMP").size(), QSize(300, 40));
    EXPECT_TRUE(run.end(*c));
    QDir(folder).removeRecursively();
}

TEST(HostileSession, MultiButtonTitleIsBoundedLikeACaption) {
    constexpr uint16_t kLong = 330, kUsual = 331;
    HostileRun run(
        form({control(wire::ZR_CREATEMULTIBTN, kLong), control(wire::ZR_CREATEMULTIBTN, kUsual)}),
        {
            // A 64 KiB title was laid out again on every later change of the control (seconds each).
            {{kLong, wire::ZR_MB_SETTITLE, {f::String(std::string(64 * 1024, 'T')), f::Int(2)}},
             {kLong, wire::ZR_MB_ADDBUTTON, {f::String(std::string(64 * 1024, 'B'))}}},
            {{kUsual, wire::ZR_MB_SETTITLE, {f::String("Opcoes de envio"), f::Int(2)}},
             {kUsual, wire::ZR_MB_ADDBUTTON, {f::String("Um")}}},
        });
    HostileClient c(run);
    ASSERT_TRUE(run.wait(*c)) << run.server->wait(1s).text();
    QLabel* cut = hookAt<TMultiBtnHook>(c, kLong)->multiButton()->titleLabel();
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->text(), QString(4096, QLatin1Char('T')));
    // The button's caption likewise.
    const QList<QAbstractButton*> buttons = hookAt<TMultiBtnHook>(c, kLong)->multiButton()->findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.front()->text(), QString(4096, QLatin1Char('B')));
    QLabel* kept = hookAt<TMultiBtnHook>(c, kUsual)->multiButton()->titleLabel();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->text(), QStringLiteral("Opcoes de envio"));
    EXPECT_TRUE(run.end(*c));
}

// A workspace holds its bound of server dialogs: the dialogs beyond it get no window, the
// activation of one is answered at once (as an ended form's: the server's wait ends), and the
// session goes on; one freed makes room for another.
TEST(HostileSession, AWorkspaceHoldsItsBoundOfDialogs) {
    constexpr uint16_t kWorkspace = 295, kFirst = 1000;
    constexpr int kMore = 3;
    auto dialog = [](uint16_t id) {
        return Pack{{1, wire::ZR_CREATEDIALOG, {f::HandleC(id), f::HandleC(kWorkspace)}},
                    {id, wire::ZR_SETSTYLE, {f::Int(0x00C80080)}},
                    {id, wire::ZR_SETTEXT, {f::String("Pedido")}},
                    bounds(id, 10, 10, 300, 200),
                    {id, wire::ZR_SHOWWINDOW, {f::Int(5)}}};
    };
    Pack many;
    for (int i = 0; i < TWorkspace::MaxDialogs + kMore; ++i) {
        const Pack one = dialog(uint16_t(kFirst + i));
        many.insert(many.end(), one.begin(), one.end());
    }
    const uint16_t refused = uint16_t(kFirst + TWorkspace::MaxDialogs), again = uint16_t(kFirst + 2000);
    HostileRun run(form({control(wire::ZR_CREATEWORKSPACE, kWorkspace, kForm, kForm, QRect(0, 0, 600, 400))}),
                   {many,
                    {{refused, wire::ZR_FORMACTIVATE, {}}},
                    // The first freed, then another made in its place.
                    {{kFirst, wire::ZR_FREE, {}}},
                    dialog(again)});
    run.asks = [](const ts::Message& m) { return m.code == wire::ZR_FORMACTIVATE; };
    HostileClient c(run);
    ASSERT_TRUE(run.wait(*c, std::chrono::seconds(240), std::chrono::seconds(120))) << run.server->wait(1s).text();
    auto* ws = hookAt<TWorkspaceHook>(c, kWorkspace);
    ASSERT_TRUE(ws && ws->workspace() && ws->workspace()->mdiArea());
    // Sub-windows of the dialogs gone are taken down on a later pass.
    EXPECT_TRUE(pumpUntil([&] { return ws->workspace()->mdiArea()->subWindowList().size() == TWorkspace::MaxDialogs; }));
    EXPECT_EQ(ws->workspace()->subWindowCount(), TWorkspace::MaxDialogs);
    for (uint16_t id : {uint16_t(kFirst + 1), uint16_t(kFirst + TWorkspace::MaxDialogs - 1), again}) {
        auto* hook = hookAt<TModalDialogHook>(c, id);
        ASSERT_NE(hook, nullptr) << id;
        EXPECT_NE(hook->dialog(), nullptr) << id;
    }
    for (int i = 0; i < kMore; ++i) {
        auto* hook = hookAt<TModalDialogHook>(c, uint16_t(refused + i));
        ASSERT_NE(hook, nullptr) << "the hook of a refused dialog stays (its messages find nothing)";
        EXPECT_EQ(hook->dialog(), nullptr);
    }
    TConnectionSocket* connection = c->terminal->session(1)->connection();
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->modalLevelsInUse(), 0);
    EXPECT_TRUE(run.end(*c));
}

TEST(HostileSession, ModalRequestToATimerIsAnsweredAsEnded) {
    constexpr uint16_t kTimer = 270;
    Pack setup = form({});
    setup.push_back({1, wire::ZR_CREATETIMER, {f::HandleC(kTimer), f::HandleC(kForm)}});
    HostileRun run(setup, {
        {{kTimer, wire::ZR_SETENABLED, {f::Boolean(false)}}, {kTimer, wire::ZR_FORMACTIVATE, {}}},
        {{kTimer, wire::ZR_FORMACTIVATE, {}}},
    });
    // The activation is the step's question: the timer answers it (as ended) or the run stalls.
    run.asks = [](const ts::Message& m) { return m.code == wire::ZR_FORMACTIVATE; };
    HostileClient c(run);
    ASSERT_TRUE(run.wait(*c, std::chrono::seconds(120), std::chrono::seconds(30))) << run.server->wait(1s).text();
    EXPECT_NE(c->session->findObjectHook(kTimer), nullptr);
    // Both requests ended: no modal level is held (a held one is never given back).
    TConnectionSocket* connection = c->terminal->session(1)->connection();
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->modalLevelsInUse(), 0);
    EXPECT_TRUE(run.end(*c));
}

// A slider's tick marks along a range of the whole int with a tick at every value (the server's
// interval, or the step when the interval is 0): the style draws every tick at every paint, which
// held the window for minutes. At most a thousand are drawn; a narrow range keeps its ticks.
TEST(HostileSession, SliderTicksStayWithinWhatASliderShows) {
    constexpr uint16_t kSliders[] = {290, 291, 292};
    HostileRun run(
        form({control(wire::ZR_CREATESLIDER, kSliders[0]), control(wire::ZR_CREATESLIDER, kSliders[1]),
              control(wire::ZR_CREATESLIDER, kSliders[2])}),
        {
            {{kSliders[0], wire::ZR_SL_SETMARKS, {f::Int(3)}},
             {kSliders[0], wire::ZR_SL_SETRANGE, {f::Int(0), f::Int(INT_MAX)}},
             {kSliders[0], wire::ZR_SL_SETINTERVAL, {f::Int(1)}}},
            {{kSliders[1], wire::ZR_SL_SETMARKS, {f::Int(3)}},
             {kSliders[1], wire::ZR_SL_SETINTERVAL, {f::Int(0)}},
             {kSliders[1], wire::ZR_SL_SETSTEP, {f::Int(1)}},
             {kSliders[1], wire::ZR_SL_SETRANGE, {f::Int(INT_MIN), f::Int(INT_MAX)}}},
            {{kSliders[2], wire::ZR_SL_SETMARKS, {f::Int(3)}},
             {kSliders[2], wire::ZR_SL_SETRANGE, {f::Int(0), f::Int(100)}},
             {kSliders[2], wire::ZR_SL_SETINTERVAL, {f::Int(1)}}},
        });
    HostileClient c(run);
    ASSERT_TRUE(run.wait(*c)) << run.server->wait(1s).text();
    std::printf("slowest answer %.3f s\n", run.slowest());
    auto sliderOf = [&](uint16_t id) {
        auto* hook = static_cast<TObjectHook*>(c->session->findObjectHook(id));
        return hook ? qobject_cast<TSlider*>(hook->widget()) : nullptr;
    };
    for (uint16_t id : kSliders) {
        SCOPED_TRACE(id);
        TSlider* slider = sliderOf(id);
        ASSERT_NE(slider, nullptr);
        const int64_t span = int64_t(slider->maximum()) - slider->minimum();
        const int64_t interval = slider->tickInterval() > 0 ? slider->tickInterval() : slider->singleStep();
        // (asserted before it is painted: unbounded, one paint takes minutes)
        ASSERT_LE(span / std::max<int64_t>(interval, 1), lfbounds::kMaxSliderTicks);
        EXPECT_FALSE(slider->grab().isNull());
    }
    EXPECT_EQ(sliderOf(kSliders[2])->tickInterval(), 1) << "a narrow range keeps the server's ticks";
    EXPECT_TRUE(run.end(*c));
}

TEST(HostileSession, TreeColumnsBeyondWhatATreeShowsAreCut) {
    constexpr uint16_t kTree = 280;
    HostileRun run(form({control(wire::ZR_CREATETREE, kTree)}),
                   {
                       {{kTree, wire::ZR_TTREESETCOLUMNS, {f::String(std::string(64 * 1024, ';'))}},
                        {kTree, wire::ZR_SHOW, {}}},
                   });
    HostileClient c(run);
    ASSERT_TRUE(run.wait(*c)) << run.server->wait(1s).text();
    std::printf("slowest answer %.3f s\n", run.slowest());
    auto* tree = qobject_cast<QTreeWidget*>(static_cast<TObjectHook*>(c->session->findObjectHook(kTree))->widget());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->columnCount(), 1000);
    EXPECT_TRUE(run.end(*c));
}

// What nothing else frees is freed with its control (the leak sanitizer checks at the end), and
// item numbers at the ends of the range reach no arithmetic that overflows.
TEST(HostileSession, ControlsFreedAfterRepeatedLinksLeaveNothingBehind) {
    constexpr uint16_t kEntry = 290, kWorkspace = 291, kRadio = 292, kKeptWorkspace = 293, kTreeEntry = 294;
    // The kept workspace goes with the form as the session ends (its window area after it).
    Pack setup =
        form({control(wire::ZR_CREATEWORKSPACE, kWorkspace), control(wire::ZR_CREATERADIOBUTTON, kRadio),
              control(wire::ZR_CREATEWORKSPACE, kKeptWorkspace)});
    setup.push_back({1, wire::ZR_CREATEMENUITEMPOPUP, {f::HandleC(kEntry), f::HandleC(kForm)}});
    setup.push_back({1, wire::ZR_CREATEMENUITEM, {f::HandleC(kTreeEntry), f::HandleC(kForm)}});
    HostileRun run(
        setup,
        {
            // A tree-menu entry (an object, no widget) placed on the desktop, then in the form.
            {{kTreeEntry, wire::ZR_SETPARENTWINDOW, {f::HandleC(0)}},
             {kTreeEntry, wire::ZR_SETPARENTWINDOW, {f::HandleC(kForm)}}},
            // An entry with no menu that becomes a submenu (its first separator), then freed.
            {{kEntry, wire::ZR_SETPARENTWINDOW, {f::HandleC(0)}}, {kEntry, wire::ZR_MENUADDSEPARATOR, {}}},
            {{kEntry, wire::ZR_SETPARENTWINDOW, {f::HandleC(kForm)}},
             {kEntry, wire::ZR_MENUADDSEPARATOR, {}},
             {kEntry, wire::ZR_FREE, {}}},
            // The workspace placed again and again (the desktop, the form, a missing window), then freed.
            {{kWorkspace, wire::ZR_SETPARENTWINDOW, {f::HandleC(0)}},
             {kWorkspace, wire::ZR_SETPARENTWINDOW, {f::HandleC(kForm)}},
             {kWorkspace, wire::ZR_SETPARENTWINDOW, {f::HandleC(0)}},
             {kWorkspace, wire::ZR_SHOW, {}}},
            {{kWorkspace, wire::ZR_FREE, {}},
             {kKeptWorkspace, wire::ZR_SETPARENTWINDOW, {f::HandleC(kForm)}}},
            {{kRadio, wire::ZR_RADIOENABLEITEM, {f::Int(INT_MIN), f::Boolean(false)}},
             {kRadio, wire::ZR_RADIOENABLEITEM, {f::Int(INT_MAX), f::Boolean(false)}}},
            {{kRadio, wire::ZR_UPDATECLIENTVALUE, {f::Value(v::N(INT_MIN))}},
             {kRadio, wire::ZR_UPDATECLIENTVALUE, {f::Value(v::N(1e300))}},
             {kRadio, wire::ZR_UPDATECLIENTVALUE, {f::Value(v::N(INT_MAX))}}},
        });
    HostileClient c(run);
    ASSERT_TRUE(run.wait(*c)) << run.server->wait(1s).text();
    EXPECT_EQ(c->session->findObjectHook(kEntry), nullptr);
    EXPECT_EQ(c->session->findObjectHook(kWorkspace), nullptr);
    EXPECT_TRUE(run.end(*c));
}

}  // namespace

}  // namespace hooks_hostile_session_test
