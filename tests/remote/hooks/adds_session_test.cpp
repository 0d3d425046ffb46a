// What one add costs in every control the server fills by repeated messages, against how full the
// control already is: every message of the catalogue whose name says it adds (an item, a column, a
// page, a button, an entry), sent to its control through a real session against the test server,
// in packs of a few hundred. The processor time of the client's GUI thread for a pack of adds to the
// empty control is the baseline; the same pack once the control holds thousands (or nearly its
// bound, for a control that keeps one) must cost about as much. A control whose toolkit widget
// measured or laid out every item again at each add cost more for every item it held (a popup menu
// of 2,000 items took 13 s, a folder of 8,000 pages 74 s).
// The table of adds is checked against the catalogue: a new message whose name says it adds fails
// the check until it has a row, or a reason why it is no add to a control.
#include "hostilesession.h"

#include "lib_base/bounds.h"
#include "remote/hooks/componentfactory.h"
#include "remote/controls/chart.h"
#include "remote/windows/menuhooks.h"
#include "remote/windows/multibtn.h"
#include "remote/windows/popupmenu.h"
#include "remote/windows/registration.h"
#include "remote/windows/folder.h"
#include "remote/windows/tdialog.h"
#include "remote/windows/workspace.h"
#include "remote/controls/msgbar.h"
#include "remote/controls/tabs.h"
#include "remote/controls/toolbar.h"
#include "remote/windows/rmtmenu.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace hostile;

// The code of a received message of the catalogue, by its name (0 when it has none).
uint16_t codeOf(const std::string& name) {
    for (const MessageCatalogueEntry& e : messageCatalogue())
        if (e.kind == MessageKind::Receive && e.name && name == e.name) return e.code;
    return 0;
}

ts::Message to(uint16_t id, const char* name, std::vector<ts::Field> fields = {}) {
    return {id, codeOf(name), std::move(fields)};
}

// A child object made by its create message under `parent`, placed in `window` and shown.
Pack child(const char* create, uint16_t id, uint16_t parent, uint16_t window) {
    return {{1, codeOf(create), {f::HandleC(id), f::HandleC(parent)}},
            {id, wire::ZR_SETPARENTWINDOW, {f::HandleC(window)}},
            {id, wire::ZR_SHOW, {}}};
}

// The two controls of a row: the one filled (its objects' ids from 1000) and the one that stays
// nearly empty (its objects' ids from 40000).
constexpr uint16_t kFilled = 300, kEmpty = 310;
constexpr uint16_t kFilledItems = 1000, kEmptyItems = 40000;

struct Row {
    std::string name;                // the row's name (the test's name)
    std::vector<std::string> adds;   // the catalogue's add messages the row sends
    // The set-up after the form: the control `c`, placed and shown in the form.
    std::function<Pack(uint16_t c)> setup;
    // The messages of the i-th add (0-based) to the control `c`; `id` is free for an object it makes.
    std::function<Pack(uint16_t c, uint16_t id, int i)> add;
    // How many the filled control holds before the packs measured, for a control without a bound.
    int fill = 2000;
    // What the control `c` holds after the run, where an add that found nothing to add would be
    // silent: the test then checks that every add added (an add of nothing costs nothing).
    std::function<qsizetype(SessionClient&, uint16_t c)> holds = nullptr;
    // The bound the control keeps (0: none). The full control is filled so that its measured packs
    // end at the bound: they are real adds beside nearly as many as it takes (adds refused beyond
    // it cost nothing and would hide a cost that grows with the control). What `holds` finds is
    // then the adds made.
    int bound = 0;
    // Messages to the control `c` once the form shows, a step of their own (a popup menu the server
    // shows over its window, a chart's series, whose answer ends the step).
    std::function<Pack(uint16_t c)> afterShow = nullptr;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

Pack shownControl(const char* create, uint16_t c, QRect r = QRect(10, 10, 400, 300)) {
    return control(codeOf(create), c, kForm, kForm, r);
}

std::string text(const char* what, int i) { return std::string(what) + " " + std::to_string(i); }

const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        // The menu shows over its window while the server fills it (shown again once the window
        // is up: a popup shown before its window is not shown any more once the window shows).
        {"PopupMenuItems", {"ZR_MENUADDITEM", "ZR_CREATEMENUITEMPOPUP"},
         [](uint16_t c) { return shownControl("ZR_CREATEPOPUPMENU", c); },
         [](uint16_t c, uint16_t id, int i) {
             return Pack{{1, codeOf("ZR_CREATEMENUITEMPOPUP"), {f::HandleC(id), f::HandleC(kForm)}},
                         {id, wire::ZR_SETPARENTWINDOW, {f::HandleC(kForm)}},
                         {id, wire::ZR_SETTEXT, {f::String(text("Op\xE7\xE3o", i))}},
                         to(c, "ZR_MENUADDITEM", {f::HandleC(id)})};
         },
         0,
         [](SessionClient& client, uint16_t c) {
             auto* hook = hookOf<TMenuPopupHook>(client, c);
             return hook && hook->popup() && hook->popup()->isVisible() ? hook->popup()->actions().size() : -1;
         },
         TMenu::MaxEntries,
         [](uint16_t c) { return Pack{{c, wire::ZR_HIDE, {}}, {c, wire::ZR_SHOW, {}}}; }},
        {"SubmenuSeparators", {"ZR_MENUADDSEPARATOR"},
         [](uint16_t c) {
             return Pack{{1, codeOf("ZR_CREATEPOPUPMENU"), {f::HandleC(c + 1), f::HandleC(kForm)}},
                         {uint16_t(c + 1), wire::ZR_SETPARENTWINDOW, {f::HandleC(kForm)}},
                         {1, codeOf("ZR_CREATEMENUITEMPOPUP"), {f::HandleC(c), f::HandleC(kForm)}},
                         {c, wire::ZR_SETPARENTWINDOW, {f::HandleC(kForm)}},
                         {c, wire::ZR_SETTEXT, {f::String("Sub")}},
                         to(c + 1, "ZR_MENUADDITEM", {f::HandleC(c)})};
         },
         [](uint16_t c, uint16_t, int) { return Pack{to(c, "ZR_MENUADDSEPARATOR")}; },
         0,
         [](SessionClient& client, uint16_t c) {
             auto* hook = hookOf<TMenuPopupItemHook>(client, c);
             return hook && hook->submenu() ? hook->submenu()->actions().size() : -1;
         },
         TMenu::MaxEntries},
        {"TreeMenuItems", {"ZR_CREATEMENUITEM"}, [](uint16_t c) { return shownControl("ZR_CREATEMENU", c, QRect(10, 10, 200, 400)); },
         [](uint16_t c, uint16_t id, int i) {
             return Pack{{1, codeOf("ZR_CREATEMENUITEM"), {f::HandleC(id), f::HandleC(kForm)}},
                         {id, wire::ZR_SETPARENTWINDOW, {f::HandleC(kForm)}},
                         {id, wire::ZR_SETTEXT, {f::String(text("Entrada", i))}},
                         to(c, "ZR_MENUADDITEM", {f::HandleC(id)})};
         },
         2000,
         [](SessionClient& client, uint16_t c) {
             auto* hook = hookOf<TMenuHook>(client, c);
             return hook && hook->menu() ? hook->menu()->items().size() : -1;
         }},
        {"MenuBarMenus", {"ZR_MENUBARADDITEM"}, [](uint16_t c) { return shownControl("ZR_CREATEMENUBAR", c, QRect(0, 0, 600, 22)); },
         [](uint16_t c, uint16_t, int i) { return Pack{to(c, "ZR_MENUBARADDITEM", {f::String(text("Menu", i)), f::HandleC(0), f::Boolean(false)})}; },
         0, nullptr, TMenubarHook::MaxMenus},
        {"TabStripTabs", {"ZR_TABINSERTPROMPT"}, [](uint16_t c) { return shownControl("ZR_CREATETAB", c); },
         [](uint16_t c, uint16_t, int) { return Pack{to(c, "ZR_TABINSERTPROMPT", {f::Int(0)})}; },
         0,
         [](SessionClient& client, uint16_t c) -> qsizetype {
             auto* hook = hookOf<TTabHook>(client, c);
             return hook && hook->tabs() ? hook->tabs()->count() : -1;
         },
         TTabs::MaxPages},
        {"FolderPages", {"ZR_CREATEFOLDERPAGE"}, [](uint16_t c) { return shownControl("ZR_CREATEFOLDER", c); },
         [](uint16_t c, uint16_t id, int i) {
             Pack p = child("ZR_CREATEFOLDERPAGE", id, c, c);
             p.insert(p.begin() + 1, {id, wire::ZR_SETTEXT, {f::String(text("P\xE1gina", i))}});
             return p;
         },
         0, nullptr, TFolder::MaxTabs},
        {"BrowseColumns", {"ZR_TCBROWSESETCOLUMN"}, [](uint16_t c) { return shownControl("ZR_CREATETCBROWSE", c); },
         [](uint16_t c, uint16_t, int i) {
             return Pack{to(c, "ZR_TCBROWSESETCOLUMN",
                            {f::Int(i + 1), f::String(text("Coluna", i)), f::Int(60), f::Int(0), f::Boolean(false),
                             f::Boolean(false), f::Color(0), f::Color(0xFFFFFF), f::Boolean(false), f::Boolean(false)})};
         },
         0, nullptr, lfbounds::kMaxGridColumns},
        {"GridColumns", {"ZR_TGRIDADDCOLUMN"}, [](uint16_t c) { return shownControl("ZR_CREATEGRID", c); },
         [](uint16_t c, uint16_t, int i) {
             return Pack{to(c, "ZR_TGRIDADDCOLUMN",
                            {f::Int(i + 1), f::String(text("Coluna", i)), f::Int(60), f::Int(0), f::Boolean(false)})};
         },
         0, nullptr, lfbounds::kMaxGridColumns},
        {"ToolbarButtons", {"ZR_CREATEBTNBMP"}, [](uint16_t c) { return shownControl("ZR_CREATETOOLBAR", c, QRect(0, 0, 600, 30)); },
         [](uint16_t c, uint16_t id, int i) {
             Pack p = child("ZR_CREATEBTNBMP", id, c, c);
             p.insert(p.begin() + 1, {id, wire::ZR_SETTEXT, {f::String(text("B", i))}});
             return p;
         },
         0, nullptr, int(TToolbarHook::MaxPlaced)},
        {"MessageBarItems", {"ZR_CREATEMESSAGEBARITEM"},
         [](uint16_t c) { return shownControl("ZR_CREATEMESSAGEBAR", c, QRect(0, 400, 600, 24)); },
         [](uint16_t c, uint16_t id, int i) {
             Pack p = child("ZR_CREATEMESSAGEBARITEM", id, c, c);
             p.insert(p.begin() + 1, {id, wire::ZR_SETTEXT, {f::String(text("Item", i))}});
             return p;
         },
         0, nullptr, TMsgBar::MaxItems},
        {"ListBoxRows", {"ZR_LB_ADDSTRING"}, [](uint16_t c) { return shownControl("ZR_CREATELISTBOX", c); },
         [](uint16_t c, uint16_t, int i) { return Pack{to(c, "ZR_LB_ADDSTRING", {f::String(text("Linha", i))})}; }},
        {"ItemFrameListItems", {"ZR_LISTBOXEX_ADDITEM"}, [](uint16_t c) { return shownControl("ZR_CREATELISTBOXEX", c); },
         [](uint16_t c, uint16_t, int i) {
             return Pack{to(c, "ZR_LISTBOXEX_ADDITEM", {f::String(text("k", i)), f::String(text("Item", i))})};
         }},
        {"MultiButtonButtons", {"ZR_MB_ADDBUTTON"}, [](uint16_t c) { return shownControl("ZR_CREATEMULTIBTN", c); },
         [](uint16_t c, uint16_t, int i) { return Pack{to(c, "ZR_MB_ADDBUTTON", {f::String(text("Bot\xE3o", i))})}; },
         0,
         [](SessionClient& client, uint16_t c) -> qsizetype {
             auto* hook = hookOf<TMultiBtnHook>(client, c);
             return hook && hook->multiButton() ? hook->multiButton()->buttonCount() : -1;
         },
         TMultiBtn::MaxButtons},
        {"TrackMenuEntries", {"ZR_TTRMENUADDBUTTON"}, [](uint16_t c) { return shownControl("ZR_CREATETRACKMENU", c); },
         [](uint16_t c, uint16_t, int i) {
             return Pack{to(c, "ZR_TTRMENUADDBUTTON", {f::String("k" + std::to_string(i) + ";" + text("Entrada", i) + ";;0")})};
         }},
        {"TrackMenuInsertedEntries", {"ZR_TTRMENUINSERTBUTTON"}, [](uint16_t c) { return shownControl("ZR_CREATETRACKMENU", c); },
         [](uint16_t c, uint16_t, int i) {
             return Pack{to(c, "ZR_TTRMENUINSERTBUTTON",
                            {f::String("k" + std::to_string(i) + ";" + text("Entrada", i) + ";;0;" + std::to_string(i + 1))})};
         }},
        {"TreeNodes", {"ZR_TREEADDTREE"}, [](uint16_t c) { return shownControl("ZR_CREATETREE", c); },
         [](uint16_t c, uint16_t, int i) {
             return Pack{to(c, "ZR_TREEADDTREE",
                            {f::StringList({"0000000", "N" + std::to_string(i), "S", text("N\xF3", i), "", ""})})};
         },
         0, nullptr, lfbounds::kMaxTreeNodes},
        {"TreeOutlineNodes", {"ZR_TREEADDTREE2"}, [](uint16_t c) { return shownControl("ZR_CREATETREE", c); },
         [](uint16_t c, uint16_t, int i) {
             return Pack{to(c, "ZR_TREEADDTREE2", {f::StringList({"0", "N" + std::to_string(i), "", text("N\xF3", i), "", ""})})};
         },
         0, nullptr, lfbounds::kMaxTreeNodes},
        // Points go into the chart's first series (id 1), made once the chart shows. The chart is the
        // charts plugin's: without it no chart is made (what it holds: -1).
        {"ChartPoints", {"ZR_GRPADD"}, [](uint16_t c) { return shownControl("ZR_CREATEGRAPHIC", c); },
         [](uint16_t c, uint16_t, int i) {
             return Pack{to(c, "ZR_GRPADD",
                            {f::Int(1), f::Int(0), f::Double(double(i % 97)), f::String(text("P", i)), f::Datetime(0),
                             f::Datetime(0), f::Color(0xFF0000)})};
         },
         2000,
         [](SessionClient& client, uint16_t c) -> qsizetype {
             auto* hook = hookOf<TChartWinHook>(client, c);
             if (!hook || !hook->graphic()) return -1;
             const auto& series = hook->graphic()->series();
             const auto first = series.find(1);
             return first == series.end() ? -1 : qsizetype(first->second.points.size());
         },
         0,
         [](uint16_t c) {
             return Pack{{c, wire::ZR_GRPCREATESERIE, {f::Int(1), f::String("Vendas"), f::Int(0), f::Boolean(false)}}};
         }},
        {"PaintPanelShapes", {"ZR_PPADDSHAPE"}, [](uint16_t c) { return shownControl("ZR_CREATEPAINTPANEL", c); },
         [](uint16_t c, uint16_t, int i) {
             return Pack{to(c, "ZR_PPADDSHAPE",
                            {f::String("ID=" + std::to_string(i + 1) + ";TYPE=1;LEFT=" + std::to_string(i % 300) +
                                       ";TOP=" + std::to_string(i / 300 * 5) + ";WIDTH=4;HEIGHT=4;")})};
         }},
        {"PaintPanelBlinkers", {"ZR_TPPINSERTBLINKER"}, [](uint16_t c) { return shownControl("ZR_CREATEPAINTPANEL", c); },
         [](uint16_t c, uint16_t, int i) { return Pack{to(c, "ZR_TPPINSERTBLINKER", {f::Int(i + 1)})}; }},
        // Dialogs opened in a workspace, each a sub-window of its area, none closed: the one opened
        // beside a thousand costs what the first did (each activated the sub-windows already open).
        {"WorkspaceDialogs", {}, [](uint16_t c) { return shownControl("ZR_CREATEWORKSPACE", c, QRect(0, 0, 600, 400)); },
         [](uint16_t c, uint16_t id, int i) {
             return Pack{{1, wire::ZR_CREATEDIALOG, {f::HandleC(id), f::HandleC(c)}},
                         {id, wire::ZR_SETSTYLE, {f::Int(0x00C80080)}},
                         {id, wire::ZR_SETTEXT, {f::String(text("Di\xE1logo", i))}},
                         bounds(id, 10 + i % 50, 10 + i % 40, 300, 200),
                         {id, wire::ZR_SHOWWINDOW, {f::Int(5)}}};
         },
         0,
         [](SessionClient& client, uint16_t c) -> qsizetype {
             auto* hook = hookOf<TWorkspaceHook>(client, c);
             QMdiArea* area = hook && hook->workspace() ? hook->workspace()->mdiArea() : nullptr;
             return area ? area->subWindowList().size() : -1;
         },
         TWorkspace::MaxDialogs},
        {"DrawerTexts", {"ZR_DRADDTEXT"}, [](uint16_t c) { return shownControl("ZR_CREATEDRAWER", c); },
         [](uint16_t c, uint16_t, int i) { return Pack{to(c, "ZR_DRADDTEXT", {f::Int(i % 300), f::Int(i / 300 * 12), f::String(text("T", i))})}; }},
    };
    return table;
}

// Messages whose names say they add, that are no repeated add to a control, each with the reason.
const std::vector<std::pair<std::string, std::string>>& notAdds() {
    static const std::vector<std::pair<std::string, std::string>> table = {
        {"ZR_ADDR_NEXT", "a field's next address, no add"},
        {"ZR_ADDR_PREV", "a field's previous address, no add"},
        {"ZR_ADDRESTRI", "colours one day of the calendar's month (31 at most)"},
        {"ZR_GETINSERT", "asks an edit field's insert mode"},
        {"ZR_MEMOAPPENDTEXT", "appends text to a memo: its own bounds (a line's limit, the string's)"},
        {"ZR_CSSDICTADD", "a named style of the session's dictionary (a hash by name), no control's"},
        {"ZR_SYSTRAYADDMENU", "names the tray icon's one menu"},
        {"ZR_PPADDCOMMAND", "sets one of the paint panel's settings, adds nothing"},
        {"ZR_PRTSAYADD", "a text on a print job's page"},
        {"ZR_TB_ADDGROUP", "a tool box group of two controls made by their own create messages"},
        {"ZR_TWDOCKADD", "docks a control made by its own create message (one dock holds it)"},
        {"ZR_TMDOCKADDDOCK", "docks a window dock made by its own create message"},
        {"ZR_WSADDBARPANEL", "moves a panel made by its own create message into the status bar"},
        {"ZR_DGADDCONNECTOR", "a diagram connector's kind: no control of the client takes it"},
        {"ZR_CREATEMAINTOOLBARBUTTON", "no control of the client takes it"},
        {"ZR_4GLOPTIONINSERT", "answered 4GL message: the 4GL totals' tests and bounds"},
        {"ZR_4GLINPUTARRAYINSERT", "answered 4GL message: the 4GL totals' tests and bounds"},
    };
    return table;
}

// A name that says the message adds something to a control: an add, an insert, an append, a
// column set, or the create message of a page, an item or a button that goes into its parent.
bool saysItAdds(const std::string& name) {
    static const std::regex adds("ADD|INSERT|APPEND|SETCOLUMN$|^ZR_CREATE.*(PAGE|ITEM|ITEMPOPUP|BTNBMP|TOOLBARBUTTON)$");
    return std::regex_search(name, adds);
}

TEST(ControlAddMessages, EveryAddMessageOfTheCatalogueHasARow) {
    std::set<std::string> covered;
    for (const Row& r : rows())
        for (const std::string& name : r.adds) {
            EXPECT_NE(codeOf(name), 0) << r.name << ": " << name << " is not in the catalogue";
            covered.insert(name);
        }
    for (const auto& [name, why] : notAdds()) {
        EXPECT_NE(codeOf(name), 0) << name << " is not in the catalogue";
        EXPECT_FALSE(covered.count(name)) << name << " has a row and a reason not to";
        covered.insert(name);
    }
    size_t adds = 0;
    for (const MessageCatalogueEntry& e : messageCatalogue()) {
        if (e.kind != MessageKind::Receive || !e.name || !saysItAdds(e.name)) continue;
        ++adds;
        EXPECT_TRUE(covered.count(e.name)) << e.name << " adds to a control: it needs a row (or a reason it adds nothing)";
    }
    EXPECT_GT(adds, 30u);
    for (const std::string& name : covered) EXPECT_TRUE(saysItAdds(name)) << name << " is listed but its name says no add";
}

class ControlAdds : public ::testing::TestWithParam<Row> {};

// Two controls of the row's kind: one filled with `fill` adds in packs, then packs of `pack` adds
// to the other, still (nearly) empty, each followed by one to the full one. The median of the full
// one's three packs costs within twice the empty one's, and so does a pack with what it left for the
// event loop's next pass. A control with a bound is filled to it, not past it: packs of a fiftieth
// of it (5 to 100), the full one's three ending at the bound, so that its packs set the adds beside
// nearly the bound against those beside next to none (beside 485 and 15 for a bound of 500); what
// is done once a pass for the whole control (a shown menu's size) weighs on packs that small as it
// would on a server sending one add at a time. (Both are measured at the end, in a
// process that has grown to its size: a sanitizer build's first allocations cost it most.)
// A pack's cost is the GUI thread's time running its messages (`BatchCpu`). Each pack is followed
// by the question alone: what a control leaves for once a pack, at the next pass of the event loop
// (a paint, a shown menu's size, a tree's column fit, a grid's header texts), runs there, so that it
// is neither an add's cost nor put on the pack after it.
TEST_P(ControlAdds, AnAddCostsTheSameHoweverFullTheControl) {
    constexpr int kFillPack = 250;
    const Row& row = GetParam();
    const int kPack = row.bound > 0 ? std::clamp(row.bound / 50, 5, 100) : 100;
    registerCoreSubHooks();
    registerWindowHooks();
    registerEveryHook();
    std::vector<Pack> steps;
    int filled = 0, added = 0;  // the adds made to each
    auto packOf = [&](bool full, int count) {
        Pack pack;
        for (int i = 0; i < count; ++i) {
            int& n = full ? filled : added;
            Pack one = row.add(full ? kFilled : kEmpty, uint16_t((full ? kFilledItems : kEmptyItems) + n), n);
            ++n;
            pack.insert(pack.end(), one.begin(), one.end());
        }
        steps.push_back(std::move(pack));
        steps.emplace_back();  // the question alone
        return steps.size() - 2;
    };
    // LF_ADDS_FILL=<n> fills to n instead (to look at one row at another size).
    const char* fillEnv = std::getenv("LF_ADDS_FILL");
    const int fill = fillEnv && std::atoi(fillEnv) > 0 ? std::atoi(fillEnv)
                     : row.bound > 0                    ? row.bound - 3 * kPack
                                                        : row.fill;
    if (row.afterShow)
        for (uint16_t c : {kFilled, kEmpty}) steps.push_back(row.afterShow(c));
    while (filled < fill) packOf(true, std::min(kFillPack, fill - filled));
    std::vector<size_t> first, second;
    for (int i = 0; i < 3; ++i) {
        first.push_back(packOf(false, kPack));
        second.push_back(packOf(true, kPack));
    }
    const int next = filled;

    Pack setup = form({row.setup(kFilled), row.setup(kEmpty)});
    setup.push_back({kForm, wire::ZR_SHOWWINDOW, {f::Int(5)}});  // shown as a window is
    HostileRun run(setup, std::move(steps), std::chrono::seconds(240));
    // A step that ends in a message the client answers ends with that answer.
    run.asks = [](const ts::Message& m) {
        for (const MessageCatalogueEntry& e : messageCatalogue())
            if (e.kind == MessageKind::Receive && e.code == m.code) return e.answers;
        return false;
    };
    HostileClient c(run);
    BatchCpu batches(run, c->session.data());
    const bool answered = run.wait(*c, std::chrono::hours(1), std::chrono::seconds(240));
    ASSERT_TRUE(answered) << "answered " << run.answered.load() << " of " << run.steps.size() + 1 << " questions\n"
                          << run.server->wait(std::chrono::seconds(1)).text();
    // A pack's cost is its batches' time on the GUI thread; what it left for the event loop's next
    // pass is in the step's time from answer to answer of the question after it.
    const std::vector<double> cpu = run.stepCpuSeconds();
    std::vector<double> packs = batches.perStep();
    ASSERT_GT(cpu.size(), second.back() + 1);
    packs.resize(cpu.size(), 0.0);
    auto median = [](const std::vector<double>& of, const std::vector<size_t>& at) {
        std::vector<double> v;
        for (size_t s : at) v.push_back(of[s]);
        std::sort(v.begin(), v.end());
        return v[1];
    };
    const double empty = median(packs, first), full = median(packs, second);
    auto after = [](std::vector<size_t> at) {
        for (size_t& s : at) ++s;
        return at;
    };
    const double emptyAfter = median(cpu, after(first)), fullAfter = median(cpu, after(second));
    double all = 0;
    for (double s : cpu) all += s;
    std::printf("%s: a pack of %d adds costs %.4f s processor time in the empty control, %.4f s beside %d (all %d: "
                "%.3f s); once after the pack %.4f s and %.4f s; packs/steps:",
                row.name.c_str(), kPack, empty, full, fill, next, all, emptyAfter, fullAfter);
    for (size_t s = 0; s < cpu.size(); ++s) std::printf(" %.3f/%.3f", packs[s], cpu[s]);
    std::printf("\n");
    // Every pack measured ran in batches the filter saw.
    for (size_t s : first) EXPECT_GT(packs[s], 0.0) << row.name << ": step " << s;
    for (size_t s : second) EXPECT_GT(packs[s], 0.0) << row.name << ": step " << s;
    // A pack costs what its adds add (each add laying out every item again made the full
    // control's packs three to tens of times the empty one's), and so does what it leaves for the
    // next pass (a shown menu measured and painted whole at each, a quarter more for every hundred
    // entries). The allowance for a busy machine's odd paint is in proportion to the pack.
    const double slack = std::max(0.005, 0.03 * kPack / 100);
    EXPECT_LT(full, 2 * empty + slack) << row.name;
    EXPECT_LT(full + fullAfter, 2 * (empty + emptyAfter) + slack) << row.name << ": with the pass after the pack";
    if (row.holds) {
        auto kept = [&](int made) { return row.bound > 0 ? std::min(made, row.bound) : made; };
        EXPECT_EQ(row.holds(*c, kFilled), kept(next)) << row.name << ": the full one";
        EXPECT_EQ(row.holds(*c, kEmpty), kept(added)) << row.name << ": the other";
    }
    EXPECT_TRUE(run.end(*c));
}

INSTANTIATE_TEST_SUITE_P(Catalogue, ControlAdds, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace
