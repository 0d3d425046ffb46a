#include "tests/server/demo.h"

#include "tests/server/browsepages.h"
#include "tests/support/pagestream.h"
#include "tests/support/wirecodes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ts::demo {

namespace {

struct ButtonSpec {
    uint16_t id;
    const char* caption;  // cp1252
    int align;            // the server's codes: 1 left, 2 right, 3 top, 4 bottom, 5 client
    int width, height;
};

const ButtonSpec kButtons[] = {
    {kTopButton, "&T\xEDtulo", 3, 120, 32},
    {kLeftButton, "&Contar", 1, 110, 30},
    {kRightButton, "&Sobre", 2, 110, 30},
    {kCloseButton, "&Fechar", 4, 120, 32},
    {kClientButton, "&Ol\xE1", 0, 100, 30},  // on the folder's first page
};

// The tool bar's image buttons, on the bitmap that draws the tool bar's background.
const ButtonSpec kImageButtons[] = {
    {kImageNew, "Novo", 0, 0, 0},
    {kImageOpen, "Abrir", 0, 0, 0},
    {kImageWarnings, "Avisos", 0, 0, 0},
    {kImageErrors, "Erros", 0, 0, 0},
};
const char* const kImageNames[] = {"information.bmp", "question.bmp", "warning.bmp", "critical.bmp"};
const char* const kShortcutCaptions[] = {"Clientes", "Produtos", "Pedidos"};

struct FieldSpec {
    uint16_t id;
    const char* label;        // cp1252
    const char* picture;
    const char* placeholder;  // cp1252
};

const FieldSpec kFields[] = {
    {kNameField, "Nome", "@! XXXXXXXXXXXXXXXXXXXX", "Nome (Tab envia)"},
    {kDateField, "Data", "", ""},
    {kAmountField, "Valor", "@E 999,999.99", ""},
    {kYesNoField, "Ativo", "Y", ""},
};

const FieldSpec kMemo = {kMemoField, "Notas", "", ""};
// The controls that hold a choice, below the fields; their values echo like the fields'.
struct ChoiceSpec {
    uint16_t id;
    uint16_t create;
    const char* label;  // cp1252
    int height;
    std::vector<std::string> entries;  // the combo box's "key=description", the list box's rows
};

const ChoiceSpec kChoices[] = {
    {kCheckBox, wire::ZR_CREATECHECKBOX, "Urgente", 22, {}},
    {kComboBox, wire::ZR_CREATECOMBOBOX, "Regi\xE3o", 22, {"N=Norte", "S=Sul", "L=Leste", "O=Oeste"}},
    {kListBox, wire::ZR_CREATELISTBOX, "Cor", 60, {"Azul", "Verde", "Vermelho"}},
};

const ChoiceSpec* findChoice(uint16_t id) {
    for (const ChoiceSpec& c : kChoices)
        if (c.id == id) return &c;
    return nullptr;
}

const FieldSpec* findField(uint16_t id) {
    for (const FieldSpec& f : kFields)
        if (f.id == id) return &f;
    return id == kMemoField ? &kMemo : nullptr;
}

// The first value of each field.
Variant initialValue(uint16_t id) {
    switch (id) {
    case kNameField: return v::C(std::string(20, ' '));
    case kDateField: return v::D(45292);  // 1 January 2024
    case kAmountField: return v::N(1234.5);
    default: return v::L(true);
    }
}

// dd/mm/yyyy of a date serial (day 0 is 30 December 1899).
std::string dateText(double serial) {
    long z = long(serial) + 693593 + 306;  // days from 1 March of year 0 (day 0: 30/12/1899)
    const long era = z / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long y = yoe + era * 400;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const long d = doy - (153 * mp + 2) / 5 + 1;
    const long m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
    char text[16];
    std::snprintf(text, sizeof text, "%02ld/%02ld/%04ld", d, m, y);
    return text;
}

// The menu entries: the bar's popup and the tree menu (parent 0: a top-level entry of the tree).
struct MenuEntryInfo {
    uint16_t id;
    uint16_t createCode;
    uint16_t parent;
    const char* caption;  // cp1252
};

const MenuEntryInfo kMenuEntries[] = {
    {kMenuCount, wire::ZR_CREATEMENUITEMPOPUP, kMenuPopup, "&Contar"},
    {kMenuClose, wire::ZR_CREATEMENUITEMPOPUP, kMenuPopup, "&Fechar"},
    {kMenuScroll, wire::ZR_CREATEMENUITEMPOPUP, kMenuPopup, "&Rolagem"},
    {kMenuPaint, wire::ZR_CREATEMENUITEMPOPUP, kMenuPopup, "&Quadro"},
    {kListPopupEntries[0], wire::ZR_CREATEMENUITEMPOPUP, kListPopup, "&Marcar"},
    {kListPopupEntries[1], wire::ZR_CREATEMENUITEMPOPUP, kListPopup, "&Desmarcar"},
    {kTreeRecords, wire::ZR_CREATEMENUITEM, 0, "Ca&dastros"},
    {kTreeClients, wire::ZR_CREATEMENUITEM, kTreeRecords, "C&lientes"},
    {kTreeProducts, wire::ZR_CREATEMENUITEM, kTreeRecords, "&Produtos"},
    {kTreeAbout, wire::ZR_CREATEMENUITEM, 0, "So&bre"},
};

const MenuEntryInfo* findMenuEntry(int64_t id) {
    for (const MenuEntryInfo& e : kMenuEntries)
        if (e.id == id) return &e;
    return nullptr;
}

void addMenus(std::vector<Message>& m) {
    auto create = [&](uint16_t code, uint16_t id) {
        m.push_back({1, code, {f::HandleC(id), f::HandleC(kFormId)}});
        m.push_back({id, wire::ZR_SETPARENTWINDOW, {f::HandleC(kFormId)}});
    };
    // the bar comes first, docked at the top of the form: the align layout keeps its height free
    // (only a bar of the program's own window is kept free without it)
    create(wire::ZR_CREATEMENUBAR, kMenuBar);
    m.push_back({kMenuBar,
                 wire::ZR_SETBOUNDS,
                 {f::Boolean(false), f::Coords(0), f::Coords(0), f::Coords(400), f::Coords(22)}});
    m.push_back({kMenuBar, wire::ZR_SETALIGN, {f::Int(3)}});
    create(wire::ZR_CREATEPOPUPMENU, kMenuPopup);
    create(wire::ZR_CREATEPOPUPMENU, kListPopup);
    create(wire::ZR_CREATEMENU, kTreeMenu);
    m.push_back({kTreeMenu, wire::ZR_MENUINIT, {}});
    for (const MenuEntryInfo& e : kMenuEntries) {
        create(e.createCode, e.id);
        m.push_back({e.id, wire::ZR_SETTEXT, {f::String(e.caption)}});
        m.push_back({e.id, wire::ZR_SETACTION, {}});
        m.push_back({e.parent ? e.parent : kTreeMenu, wire::ZR_MENUADDITEM, {f::HandleC(e.id)}});
    }
    m.push_back(
        {kMenuBar, wire::ZR_MENUBARADDITEM, {f::String("&Menu"), f::HandleC(kMenuPopup), f::Boolean(true)}});
    m.push_back({kTreeMenu, wire::ZR_SHOW, {}});
}

const ButtonSpec* findButton(uint16_t id) {
    for (const ButtonSpec& b : kButtons)
        if (b.id == id) return &b;
    for (const ButtonSpec& b : kImageButtons)
        if (b.id == id) return &b;
    return nullptr;
}

// The band below "Título": a panel docked at the top holding, from the left, the column of edit
// fields and boxes (docked at its top, one below the other), the server tree (docked left when it
// is made, after the column) and a column that fills the rest with the tool bar, the multi-button
// and the browse below them. Side by side they keep the form within a 1280x1024 screen.
void addTopBand(std::vector<Message>& m) {
    auto panel = [&m](uint16_t id, uint16_t parent, int width, int height, int align) {
        m.push_back({1, wire::ZR_CREATEPANEL, {f::HandleC(id), f::HandleC(kFormId)}});
        m.push_back({id, wire::ZR_SETPARENTWINDOW, {f::HandleC(parent)}});
        m.push_back({id,
                     wire::ZR_SETBOUNDS,
                     {f::Boolean(false), f::Coords(0), f::Coords(0), f::Coords(width), f::Coords(height)}});
        m.push_back({id, wire::ZR_SETALIGN, {f::Int(align)}});
        m.push_back({id, wire::ZR_SHOW, {}});
    };
    panel(kTopBand, kFormId, 400, kTopBandHeight, 3);
    panel(kFieldsPanel, kTopBand, kFieldsWidth, kTopBandHeight, 1);
    panel(kBrowsePanel, kTopBand, 400, kTopBandHeight, 5);
}

// The tool bar (a stretched bitmap with the image buttons on it) and the multi-button, docked at
// the top of the band's last column.
void addToolbar(std::vector<Message>& m) {
    m.push_back({1, wire::ZR_CREATEBMP, {f::HandleC(kToolStrip), f::HandleC(kFormId)}});
    m.push_back({kToolStrip, wire::ZR_SETPARENTWINDOW, {f::HandleC(kBrowsePanel)}});
    m.push_back({kToolStrip,
                 wire::ZR_SETBOUNDS,
                 {f::Boolean(false), f::Coords(0), f::Coords(0), f::Coords(400), f::Coords(56)}});
    m.push_back({kToolStrip, wire::ZR_SETALIGN, {f::Int(3)}});
    m.push_back({kToolStrip, wire::ZR_SETBMPNOBORDER, {f::Boolean(true)}});
    m.push_back({kToolStrip, wire::ZR_SETBMPNAME, {f::String("FUNDOBOTOESTOOLBAR_MDI.BMP")}});
    m.push_back({kToolStrip, wire::ZR_SETBMPSTRETCH, {f::Boolean(true)}});
    int x = 4;
    for (size_t i = 0; i < std::size(kImageButtons); ++i) {
        const ButtonSpec& b = kImageButtons[i];
        m.push_back({1, wire::ZR_CREATEBTNBMP, {f::HandleC(b.id), f::HandleC(kFormId)}});
        m.push_back({b.id, wire::ZR_SETPARENTWINDOW, {f::HandleC(kToolStrip)}});  // on the tool bar
        m.push_back({b.id,
                     wire::ZR_SETBOUNDS,
                     {f::Boolean(false), f::Coords(x), f::Coords(2), f::Coords(64), f::Coords(52)}});
        m.push_back({b.id, wire::ZR_SETBMPNAME, {f::String(kImageNames[i])}});
        m.push_back({b.id, wire::ZR_SETTEXT, {f::String(b.caption)}});
        m.push_back({b.id, wire::ZR_HASSRVCLICK, {f::Boolean(true)}});
        m.push_back({b.id, wire::ZR_SHOW, {}});
        x += 68;
    }
    m.push_back({kToolStrip, wire::ZR_SHOW, {}});
    m.push_back({1, wire::ZR_CREATEMULTIBTN, {f::HandleC(kShortcuts), f::HandleC(kFormId)}});
    m.push_back({kShortcuts, wire::ZR_SETPARENTWINDOW, {f::HandleC(kBrowsePanel)}});
    m.push_back({kShortcuts,
                 wire::ZR_SETBOUNDS,
                 {f::Boolean(false), f::Coords(0), f::Coords(0), f::Coords(400), f::Coords(60)}});
    m.push_back({kShortcuts, wire::ZR_SETALIGN, {f::Int(3)}});
    m.push_back({kShortcuts, wire::ZR_MB_SETTITLE, {f::String("Atalhos"), f::Int(3)}});
    for (const char* caption : kShortcutCaptions)
        m.push_back({kShortcuts, wire::ZR_MB_ADDBUTTON, {f::String(caption)}});
    m.push_back({kShortcuts, wire::ZR_SHOW, {}});
}

const char* const kRadioOptions[] = {"Norte", "Sul", "Leste", "Oeste"};

// The label, the radio group and the standard buttons Ok and Cancelar.
void addLabelAndChoices(std::vector<Message>& m) {
    m.push_back({1, wire::ZR_CREATESAY, {f::HandleC(kSayLabel), f::HandleC(kFormId)}});
    m.push_back({kSayLabel, wire::ZR_SETPARENTWINDOW, {f::HandleC(kFieldsPanel)}});
    m.push_back({kSayLabel,
                 wire::ZR_SETBOUNDS,
                 {f::Boolean(false), f::Coords(0), f::Coords(0), f::Coords(400), f::Coords(20)}});
    m.push_back({kSayLabel, wire::ZR_SETALIGN, {f::Int(3)}});
    m.push_back({kSayLabel, wire::ZR_SETTEXT, {f::String(labelAfterChoice(0))}});
    m.push_back({kSayLabel, wire::ZR_SHOW, {}});
    m.push_back({1, wire::ZR_CREATERADIOBUTTON, {f::HandleC(kRadioGroup), f::HandleC(kFormId)}});
    m.push_back({kRadioGroup, wire::ZR_SETPARENTWINDOW, {f::HandleC(kFieldsPanel)}});
    m.push_back({kRadioGroup,
                 wire::ZR_SETBOUNDS,
                 {f::Boolean(false), f::Coords(0), f::Coords(0), f::Coords(400), f::Coords(21)}});
    m.push_back({kRadioGroup, wire::ZR_SETALIGN, {f::Int(3)}});
    m.push_back({kRadioGroup, wire::ZR_TRADMENUSETHORIZ, {f::Boolean(true)}});
    m.push_back(
        {kRadioGroup,
         wire::ZR_SETRADIOITEMS,
         {f::StringList(std::vector<std::string>(std::begin(kRadioOptions), std::end(kRadioOptions)))}});
    m.push_back({kRadioGroup, wire::ZR_UPDATECLIENTVALUE, {f::Value(v::N(1))}});
    m.push_back({kRadioGroup, wire::ZR_SHOW, {}});
    for (const auto& [id, type] : {std::pair<uint16_t, int>{kOkButton, 1}, {kCancelButton, 2}}) {
        m.push_back({1, wire::ZR_CREATEBUTTON, {f::HandleC(id), f::HandleC(kFormId)}});
        m.push_back({id, wire::ZR_SETPARENTWINDOW, {f::HandleC(kFormId)}});
        m.push_back({id,
                     wire::ZR_SETBOUNDS,
                     {f::Boolean(false), f::Coords(0), f::Coords(0), f::Coords(90), f::Coords(26)}});
        m.push_back({id, wire::ZR_SETALIGN, {f::Int(2)}});
        m.push_back({id, wire::ZR_SETBTNTYPE, {f::Int(type)}});
        m.push_back({id, wire::ZR_HASSRVCLICK, {f::Boolean(true)}});
        m.push_back({id, wire::ZR_SHOW, {}});
    }
}

// On the folder's second page: the month calendar docked at the right (Sundays in red) and the
// work-time control of half-hour slots filling the rest; both report their changes.
void addCalendarAndWorkTime(std::vector<Message>& m) {
    m.push_back({1, wire::ZR_CREATECALEND, {f::HandleC(kCalendar), f::HandleC(kFormId)}});
    m.push_back({kCalendar, wire::ZR_SETPARENTWINDOW, {f::HandleC(kSecondPage)}});
    m.push_back({kCalendar,
                 wire::ZR_SETBOUNDS,
                 {f::Boolean(false), f::Coords(0), f::Coords(0), f::Coords(290), f::Coords(200)}});
    m.push_back({kCalendar, wire::ZR_SETALIGN, {f::Int(2)}});
    m.push_back({kCalendar, wire::ZR_COLORDAY, {f::Int(1), f::Color(0x0000C0)}});
    m.push_back({kCalendar, wire::ZR_HASSRVCHANGE, {f::Boolean(true)}});
    m.push_back({kCalendar, wire::ZR_SHOW, {}});
    m.push_back({1, wire::ZR_CREATEWORKTIME, {f::HandleC(kWorkTime), f::HandleC(kFormId)}});
    m.push_back({kWorkTime, wire::ZR_SETPARENTWINDOW, {f::HandleC(kSecondPage)}});
    m.push_back({kWorkTime,
                 wire::ZR_SETBOUNDS,
                 {f::Boolean(false), f::Coords(0), f::Coords(0), f::Coords(300), f::Coords(160)}});
    m.push_back({kWorkTime, wire::ZR_SETALIGN, {f::Int(5)}});
    m.push_back({kWorkTime, wire::ZR_SETWORKTRESOL, {f::Int(2)}});
    m.push_back({kWorkTime, wire::ZR_SHOW, {}});
}

void addSchedulingGrid(std::vector<Message>& m) {
    m.push_back({1, wire::ZR_CREATECALENDGRID, {f::HandleC(kSchedGrid), f::HandleC(kFormId)}});
    m.push_back({kSchedGrid, wire::ZR_SETPARENTWINDOW, {f::HandleC(kSchedPage)}});
    m.push_back({kSchedGrid,
                 wire::ZR_SETBOUNDS,
                 {f::Boolean(false), f::Coords(0), f::Coords(0), f::Coords(400), f::Coords(220)}});
    m.push_back({kSchedGrid, wire::ZR_SETALIGN, {f::Int(5)}});
    m.push_back({kSchedGrid, wire::ZR_SETCALENDRESOL, {f::Int(1)}});
    const uint32_t colours[] = {0x8080FF, 0x80FF80, 0xFF8080};  // 0xBBGGRR
    for (const SchedInterval& i : schedIntervals())
        m.push_back(
            {kSchedGrid,
             wire::ZR_CALENDSETARRAY,
             {f::String("Sala " + std::to_string(i.row)), f::Int(i.row), f::Int(i.start), f::Int(i.end),
              f::Color(colours[i.row - 1]), f::String("Reserva da sala " + std::to_string(i.row))}});
    m.push_back({kSchedGrid, wire::ZR_HASSRVCLICK, {f::Boolean(true)}});
    m.push_back({kSchedGrid, wire::ZR_SHOW, {}});
}

// The server's tool bar with its buttons, the message bar with its items and the meter, docked at
// the bottom in that order; the timer that drives the meter.
void addStatusControls(std::vector<Message>& m) {
    m.push_back({1, wire::ZR_CREATETOOLBAR, {f::HandleC(kServerToolbar), f::HandleC(kFormId)}});
    m.push_back({kServerToolbar, wire::ZR_SETPARENTWINDOW, {f::HandleC(kFormId)}});
    m.push_back({kServerToolbar,
                 wire::ZR_SETBOUNDS,
                 {f::Boolean(false), f::Coords(0), f::Coords(0), f::Coords(400), f::Coords(28)}});
    // docked at the bottom: the top edge of a form holds its menu bar
    m.push_back({kServerToolbar, wire::ZR_SETALIGN, {f::Int(4)}});
    const char* const captions[] = {"Incluir", "Alterar", "Excluir"};
    for (size_t i = 0; i < std::size(kToolbarButtons); ++i) {
        const uint16_t id = kToolbarButtons[i];
        // made in the form, placed in the tool bar: the bar sizes and docks it
        m.push_back({1, wire::ZR_CREATEPUSHBUTTON, {f::HandleC(id), f::HandleC(kFormId)}});
        m.push_back({id, wire::ZR_SETPARENTWINDOW, {f::HandleC(kServerToolbar)}});
        m.push_back({id, wire::ZR_SETTEXT, {f::String(captions[i])}});
        m.push_back({id, wire::ZR_SHOW, {}});
    }
    m.push_back({kServerToolbar, wire::ZR_SHOW, {}});
    m.push_back({1, wire::ZR_CREATEMESSAGEBAR, {f::HandleC(kMessageBar), f::HandleC(kFormId)}});
    m.push_back({kMessageBar, wire::ZR_SETPARENTWINDOW, {f::HandleC(kFormId)}});
    m.push_back({kMessageBar, wire::ZR_SETMESSAGEBARPROMPTDEF, {f::String("Pronto")}});
    m.push_back({kMessageBar, wire::ZR_SETMESSAGEBARPROMPT, {f::String("")}});
    const char* const items[] = {"Usu\xE1rio: ADMIN", "Filial: 01", "Vers\xE3o 12"};  // cp1252
    for (size_t i = 0; i < std::size(kMessageItems); ++i) {
        const uint16_t id = kMessageItems[i];
        m.push_back({1, wire::ZR_CREATEMESSAGEBARITEM, {f::HandleC(id), f::HandleC(kMessageBar)}});
        m.push_back({id, wire::ZR_SETPARENTWINDOW, {f::HandleC(kMessageBar)}});
        m.push_back({id, wire::ZR_SETMESSAGEBARPROMPT, {f::String(items[i])}});
        m.push_back({id, wire::ZR_SETMESSAGEBARSIZE, {f::Int(90)}});
        m.push_back({id, wire::ZR_SHOW, {}});
    }
    m.push_back({kMessageBar, wire::ZR_SHOW, {}});
    m.push_back({1, wire::ZR_CREATEMETER, {f::HandleC(kMeter), f::HandleC(kFormId)}});
    m.push_back({kMeter, wire::ZR_SETPARENTWINDOW, {f::HandleC(kFormId)}});
    m.push_back({kMeter,
                 wire::ZR_SETBOUNDS,
                 {f::Boolean(false), f::Coords(0), f::Coords(0), f::Coords(400), f::Coords(14)}});
    m.push_back({kMeter, wire::ZR_SETALIGN, {f::Int(4)}});
    m.push_back({kMeter, wire::ZR_SETMETERTOTAL, {f::Int(kMeterSteps)}});
    m.push_back({kMeter, wire::ZR_SHOW, {}});
    m.push_back({1, wire::ZR_CREATETIMER, {f::HandleC(kTimer), f::HandleC(kFormId)}});
    m.push_back({kTimer, wire::ZR_SETINTERVAL, {f::Int(1000)}});
    m.push_back({kTimer, wire::ZR_HASSRVACTION, {f::Boolean(true)}});
    m.push_back({kTimer, wire::ZR_SETENABLED, {f::Boolean(true)}});
}

// The chart on the folder's first page, beside the button; its series come later (chartSeries).
void addChart(std::vector<Message>& m) {
    m.push_back({1, wire::ZR_CREATEGRAPHIC, {f::HandleC(kDemoChart), f::HandleC(kFormId)}});
    m.push_back({kDemoChart, wire::ZR_SETPARENTWINDOW, {f::HandleC(kFirstPage)}});
    m.push_back({kDemoChart,
                 wire::ZR_SETBOUNDS,
                 {f::Boolean(false), f::Coords(120), f::Coords(10), f::Coords(420), f::Coords(220)}});
    m.push_back({kDemoChart,
                 wire::ZR_GRPSETTITLE,
                 {f::String("Resultado"), f::String("1\xBA semestre"), f::Color(0x000000), f::Int(3),
                  f::Boolean(false)}});
    m.push_back(
        {kDemoChart, wire::ZR_GRPSETLEGENPROP, {f::Int(4), f::Color(0xFFFFFF), f::Int(0), f::Boolean(true)}});
    m.push_back({kDemoChart, wire::ZR_SHOW, {}});
}

Message chartSerie(size_t index) {
    const ChartSeriesSpec& c = kChartSeries[index];
    return {kDemoChart,
            wire::ZR_GRPCREATESERIE,
            {f::Int(c.type), f::String(c.name), f::Int(0), f::Boolean(false)}};
}

// The points of both series under the ids the client gave them.
std::vector<Message> chartPoints(const std::vector<int64_t>& ids) {
    std::vector<Message> m;
    for (size_t s = 0; s < ids.size() && s < std::size(kChartSeries); ++s)
        for (size_t i = 0; i < std::size(kChartMonths); ++i)
            m.push_back(
                {kDemoChart,
                 wire::ZR_GRPADD,
                 {f::Int(ids[s]), f::Int(0), f::Double(kChartSeries[s].values[i]), f::String(kChartMonths[i]),
                  f::Datetime(0), f::Datetime(0), f::Color(kChartSeries[s].colour)}});
    return m;
}

// On the folder's fourth page (made with the others): a splitter of two panels at the top, a tab
// strip at the bottom and a main dock with a central panel and two window docks filling the rest.
void addPanelsPage(std::vector<Message>& m) {
    auto control = [&m](uint16_t code, uint16_t id, int height, int align) {
        m.push_back({1, code, {f::HandleC(id), f::HandleC(kFormId)}});
        m.push_back({id, wire::ZR_SETPARENTWINDOW, {f::HandleC(kPanelsPage)}});
        m.push_back({id,
                     wire::ZR_SETBOUNDS,
                     {f::Boolean(false), f::Coords(0), f::Coords(0), f::Coords(300), f::Coords(height)}});
        if (align) m.push_back({id, wire::ZR_SETALIGN, {f::Int(align)}});
    };
    auto panel = [&](uint16_t id, const char* text) {
        control(wire::ZR_CREATEPANEL, id, 60, 0);
        m.push_back({id, wire::ZR_SETTEXT, {f::String(text)}});
        m.push_back({id, wire::ZR_SETALIGNMENT, {f::Int(2)}});
        m.push_back({id, wire::ZR_SHOW, {}});
    };
    control(wire::ZR_CREATESPLITTER, kPanelsSplitter, 80, 3);
    m.push_back({kPanelsSplitter, wire::ZR_SHOW, {}});
    panel(kPanelsLeft, "Esquerda");
    m.push_back({kPanelsLeft, wire::ZR_SETRAISED, {}});
    panel(kPanelsRight, "Direita");
    m.push_back({kPanelsRight, wire::ZR_SETLOWERED, {}});
    for (uint16_t id : {kPanelsLeft, kPanelsRight})
        m.push_back({kPanelsSplitter, wire::ZR_SP_MOVTOLAST, {f::HandleC(id)}});
    m.push_back({kPanelsSplitter, wire::ZR_SP_SETRESIZEMODE, {f::HandleC(kPanelsLeft), f::Int(1)}});
    control(wire::ZR_CREATETAB, kPanelsTabs, 40, 4);
    const char* const tabs[] = {"Clientes", "Pedidos", "Notas"};
    for (int i = 0; i < 3; ++i)
        m.push_back({kPanelsTabs, wire::ZR_TABSETPROMPT, {f::Int(i + 1), f::String(tabs[i])}});
    m.push_back({kPanelsTabs, wire::ZR_SHOW, {}});
    control(wire::ZR_CREATEMAINDOCK, kPanelsMainDock, 200, 5);
    m.push_back({kPanelsMainDock, wire::ZR_SHOW, {}});
    panel(kPanelsCentral, "Centro");
    m.push_back({kPanelsMainDock, wire::ZR_TMDOCKSETCENTRAL, {f::HandleC(kPanelsCentral)}});
    for (int i = 0; i < 2; ++i) {
        const uint16_t dock = kPanelsDocks[i], content = kPanelsDockContents[i];
        control(wire::ZR_CREATEWINDOWDOCK, dock, 100, 0);
        m.push_back({dock, wire::ZR_WNDOCKPROP, {f::String(tabs[i]), f::Boolean(false), f::Int(1)}});
        m.push_back({dock, wire::ZR_SHOW, {}});
        panel(content, tabs[i]);
        m.push_back({dock, wire::ZR_TWDOCKADD, {f::HandleC(content)}});
        m.push_back({kPanelsMainDock,
                     wire::ZR_TMDOCKADDDOCK,
                     {f::String(std::to_string(dock) + (i == 0 ? ";1" : ";3"))}});
    }
}

std::string plainCaption(const char* caption) {
    std::string out;
    for (const char* p = caption; *p; ++p)
        if (*p != '&') out += *p;
    return out;
}

void send(Session& s, std::vector<Message> messages) { s.sendPack(messages); }

bool isScrollField(uint16_t id) { return id >= kScrollFirstField && id < kScrollFirstField + kScrollFields; }

// ---- the server tree ----

// Parent-list records: parent id, id, kind ("S": children on demand), caption (cp1252).
struct TreeRecord {
    const char* parent;
    const char* id;
    const char* kind;
    const char* caption;
};

const TreeRecord kTreeTop[] = {
    {"0000000", "CLI", "S", "Clientes"},
    {"0000000", "PRO", "S", "Produtos"},
    {"0000000", "ARQ", "N", "Arquivo morto"},
};
const TreeRecord kTreeChildren[] = {
    {"CLI", "CLI-1", "N", "Ana"},     {"CLI", "CLI-2", "N", "Bruno"},  {"PRO", "PRO-1", "N", "Caneta"},
    {"PRO", "PRO-2", "S", "Papel"},   {"PRO-2", "PRO-2-1", "N", "A4"}, {"PRO-2", "PRO-2-2", "N", "Of\xED" "cio"},
};

Field treeRecords(const std::string& parent) {
    std::vector<std::string> texts;
    auto add = [&texts](const TreeRecord& r) {
        for (const char* t : {r.parent, r.id, r.kind, r.caption, "", ""}) texts.push_back(t);
    };
    if (parent.empty())
        for (const TreeRecord& r : kTreeTop) add(r);
    for (const TreeRecord& r : kTreeChildren)
        if (!parent.empty() && parent == r.parent) add(r);
    return f::StringList(texts);
}

void addTree(std::vector<Message>& m, int y) {
    m.push_back({1, wire::ZR_CREATETREE, {f::HandleC(kDemoTree), f::HandleC(kFormId)}});
    m.push_back({kDemoTree, wire::ZR_SETPARENTWINDOW, {f::HandleC(kTopBand)}});
    m.push_back({kDemoTree,
                 wire::ZR_SETBOUNDS,
                 {f::Boolean(false), f::Coords(10), f::Coords(y), f::Coords(kTreeWidth), f::Coords(120)}});
    m.push_back({kDemoTree, wire::ZR_SETALIGN, {f::Int(1)}});  // left, beside the fields' column
    m.push_back({kDemoTree, wire::ZR_TREEHASSRVCHANGE, {f::Boolean(true)}});
    m.push_back({kDemoTree, wire::ZR_TREEADDTREE, {treeRecords("")}});
    m.push_back({kDemoTree, wire::ZR_SHOW, {}});
}

// The tree's messages: children of a node opened the first time (before the request's answer),
// the verdict on a move of the selection (handed to `consent`, which sends it now or later), the
// title for an approved one, the current node the client reports. True when it was one.
struct TreeServer {
    std::set<std::string> loaded;
    std::string approved;

    bool react(Session& s, const Options& options, const Message& m, const std::string& body,
               const std::function<void(const Message&)>& consent) {
        if (m.objectId != kDemoTree) return false;
        if (m.code == wire::ZR_TREEUPDATENODE) {
            const std::string id = decodeFields(body, parseKinds("String")).at(0).bytes;
            if (loaded.insert(id).second) send(s, {{kDemoTree, wire::ZR_TREEADDTREE, {treeRecords(id)}}});
            return false;  // the commit bit's answer follows
        }
        if (m.code == wire::ZR_VALID) {
            const auto ids = decodeFields(body, parseKinds("String String"));
            const bool ok = ids.at(1).bytes != "ARQ";
            if (ok) approved = ids.at(1).bytes;
            s.log("demo: tree move to " + ids.at(1).bytes + (ok ? " approved" : " refused") + " (from " +
                  ids.at(0).bytes + ")");
            consent({kDemoTree, wire::ZR_RETURN, {f::Boolean(ok)}});
            return true;
        }
        if (m.code == wire::ZR_TREECHANGED) {
            s.log("demo: tree changed to " + approved);
            send(s, {{kFormId, wire::ZR_SETTEXT, {f::String(options.title + " - \xC1rvore: " + approved)}}});
            send(s, {{kDemoTree, wire::ZR_RETURN, {}}});
            return true;
        }
        if (m.code == wire::ZR_TREEGETCURRENTNODEID) {
            s.log("demo: tree current " + decodeFields(body, parseKinds("String")).at(0).bytes);
            send(s, {{kDemoTree, wire::ZR_RETURN, {}}});
            return true;
        }
        return false;
    }
};

}  // namespace

std::vector<Message> scrollFormMessages() {
    std::vector<Message> m;
    // a dialog in the workspace, as the main form
    m.push_back({1, wire::ZR_CREATEDIALOG, {f::HandleC(kScrollForm), f::HandleC(kWorkspace)}});
    m.push_back({kScrollForm, wire::ZR_SETSTYLE, {f::Int(kFormStyle)}});
    m.push_back({kScrollForm, wire::ZR_SETTEXT, {f::String("Rolagem")}});
    m.push_back({kScrollForm, wire::ZR_ESCCLOSE, {f::Boolean(true)}});  // Escape asks to close it
    m.push_back({kScrollForm,
                 wire::ZR_SETBOUNDS,
                 {f::Boolean(false), f::Coords(40), f::Coords(40), f::Coords(320), f::Coords(240)}});
    m.push_back({1, wire::ZR_CREATESCROLLBOX, {f::HandleC(kScrollBox), f::HandleC(kScrollForm)}});
    m.push_back({kScrollBox, wire::ZR_SETPARENTWINDOW, {f::HandleC(kScrollForm)}});
    m.push_back({kScrollBox,
                 wire::ZR_SETBOUNDS,
                 {f::Boolean(false), f::Coords(0), f::Coords(0), f::Coords(300), f::Coords(200)}});
    m.push_back({kScrollBox, wire::ZR_SETSTYLE, {f::Int(7)}});  // both bars as needed, with its frame
    m.push_back({kScrollBox, wire::ZR_SETALIGN, {f::Int(5)}});
    m.push_back({kScrollBox, wire::ZR_SHOW, {}});
    for (int i = 0; i < kScrollFields; ++i) {
        const uint16_t id = uint16_t(kScrollFirstField + i);
        m.push_back({1, wire::ZR_CREATEGET, {f::HandleC(id), f::HandleC(kScrollForm)}});
        m.push_back({id, wire::ZR_SETPARENTWINDOW, {f::HandleC(kScrollBox)}});
        m.push_back(
            {id,
             wire::ZR_SETBOUNDS,
             {f::Boolean(false), f::Coords(10), f::Coords(10 + i * 34), f::Coords(340), f::Coords(24)}});
        m.push_back({id, wire::ZR_SETPICTURE, {f::String("@! XXXXXXXXXXXXXXXXXXXX")}});
        m.push_back({id, wire::ZR_UPDATECLIENTVALUE, {f::Value(v::C("CAMPO " + std::to_string(i + 1)))}});
        m.push_back({id, wire::ZR_SHOW, {}});
    }
    m.push_back({kScrollForm, wire::ZR_SHOW, {}});
    m.push_back({kScrollForm, wire::ZR_FORMACTIVATE, {}});
    return m;
}

std::string scrollTitleAfterEdit(uint16_t fieldId, const Variant& value) {
    std::string text = value.type == 'C' ? value.text : std::string();
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return "Rolagem - Campo " + std::to_string(fieldId - kScrollFirstField + 1) + ": " + text;
}

// ---- the paint board ----

namespace {

const char* const kColumnNames[kPaintColumns] = {"A fazer", "Fazendo", "Feito"};
constexpr int kColumnWidth = 180, kColumnGap = 10, kSlotTop = 50, kSlotHeight = 50;

std::string pieceName(int piece) { return "Pe\xE7" "a " + std::to_string(piece); }

// The board's side of the exchange: which column holds each piece, and whether the dialog is open.
struct PaintBoard {
    bool open = false;
    int columnOf[kPaintPieces + 1] = {0, 0, 0, 0};

    // True when the message was the board's.
    bool react(Session& s, const Message& m, const std::string& body) {
        if (!open) return false;
        if (m.code == wire::ZR_RETURN && m.objectId == kPaintForm) {
            // The dialog has ended: it goes, then the choice that opened it is answered.
            send(s, {{kPaintForm, wire::ZR_FREE, {}}, {kFormId, wire::ZR_RETURN, {}}});
            open = false;
            return true;
        }
        if (m.code == wire::ZR_SYSCLOSE && m.objectId == kPaintForm) {
            s.log("demo: paint board closed");
            send(s, {{kPaintForm, wire::ZR_FORMEND, {}}});
            send(s, {{kPaintForm, wire::ZR_RETURN, {}}});
            return true;
        }
        if (m.code == wire::ZR_PPRCLICK && m.objectId == kPaintPanel) {
            send(s, {{kPaintPanel, wire::ZR_RETURN, {}}});
            return true;
        }
        if (m.code != wire::ZR_PPLCLICK || m.objectId != kPaintPanel) return false;
        const std::vector<Field> f8 = decodeFields(body, parseKinds("Int Int Int Int Int Int Int Int"));
        const int piece = int(f8.at(2).integer), column = int(f8.at(3).integer) - kPaintFirstColumn;
        // A press tells a list position (small), a drop the column's shape id.
        if (piece >= 1 && piece <= kPaintPieces && column >= 0 && column < kPaintColumns) {
            int slot = 0;
            for (int p = 1; p <= kPaintPieces; ++p) slot += p != piece && columnOf[p] == column;
            columnOf[piece] = column;
            const auto [x, y] = paintSlot(column, slot);
            s.log("demo: piece " + std::to_string(piece) + " into column " + std::to_string(column));
            send(s, {{kPaintPanel, wire::ZR_PPSETPOSITION, {f::Int(piece), f::Int(x), f::Int(y)}},
                     {kPaintForm, wire::ZR_SETTEXT, {f::String(paintTitleAfterDrop(piece, column))}}});
        }
        send(s, {{kPaintPanel, wire::ZR_RETURN, {}}});
        return true;
    }
};

}  // namespace

std::pair<int, int> paintSlot(int column, int slot) {
    return {kColumnGap + column * (kColumnWidth + kColumnGap) + 10, kSlotTop + slot * kSlotHeight};
}

std::string paintTitleAfterDrop(int piece, int column) {
    return "Quadro - " + pieceName(piece) + ": " + kColumnNames[column];
}

std::vector<Message> paintFormMessages() {
    std::vector<Message> m;
    m.push_back({1, wire::ZR_CREATEDIALOG, {f::HandleC(kPaintForm), f::HandleC(kWorkspace)}});
    m.push_back({kPaintForm, wire::ZR_SETSTYLE, {f::Int(kFormStyle)}});
    m.push_back({kPaintForm, wire::ZR_SETTEXT, {f::String("Quadro")}});
    m.push_back({kPaintForm,
                 wire::ZR_SETBOUNDS,
                 {f::Boolean(false), f::Coords(60), f::Coords(60), f::Coords(440), f::Coords(320)}});
    m.push_back({1, wire::ZR_CREATESCROLLAREA, {f::HandleC(kPaintArea), f::HandleC(kPaintForm)}});
    m.push_back({kPaintArea, wire::ZR_SETPARENTWINDOW, {f::HandleC(kPaintForm)}});
    m.push_back({kPaintArea,
                 wire::ZR_SETBOUNDS,
                 {f::Boolean(false), f::Coords(0), f::Coords(0), f::Coords(420), f::Coords(280)}});
    m.push_back({kPaintArea, wire::ZR_SETALIGN, {f::Int(5)}});
    m.push_back({kPaintArea, wire::ZR_SHOW, {}});
    m.push_back({1, wire::ZR_CREATEPAINTPANEL, {f::HandleC(kPaintPanel), f::HandleC(kPaintForm)}});
    m.push_back({kPaintPanel, wire::ZR_SETPARENTWINDOW, {f::HandleC(kPaintForm)}});
    const int width = kPaintColumns * (kColumnWidth + kColumnGap) + kColumnGap;
    m.push_back({kPaintPanel,
                 wire::ZR_SETBOUNDS,
                 {f::Boolean(false), f::Coords(0), f::Coords(0), f::Coords(width), f::Coords(380)}});
    m.push_back({kPaintPanel, wire::ZR_SHOW, {}});
    m.push_back({kPaintArea, wire::ZR_SCROLLAREASETFRAME, {f::HandleC(kPaintPanel)}});
    m.push_back({kPaintArea, wire::ZR_TSCROLLBOXSETTRACKING, {f::Boolean(true)}});
    m.push_back({kPaintPanel, wire::ZR_PPADDCOMMAND, {f::String("CROSS_POSITION=1")}});
    auto shape = [&](const std::string& record) {
        m.push_back({kPaintPanel, wire::ZR_PPADDSHAPE, {f::String(record)}});
    };
    for (int c = 0; c < kPaintColumns; ++c) {
        const int left = kColumnGap + c * (kColumnWidth + kColumnGap);
        const std::string id = "ID=" + std::to_string(kPaintFirstColumn + c) + ";";
        shape(id + "TYPE=1;LEFT=" + std::to_string(left) + ";TOP=10;WIDTH=" + std::to_string(kColumnWidth) +
              ";HEIGHT=360;IS-CONTAINER=1;GRADIENT=1,0,0,0,360,0,#F4F6F8,1,#E3E8EE;PEN-WIDTH=1;PEN-COLOR=#9AA5B1;");
        // the column's name: a part of the column
        shape(id + "TYPE=7;LEFT=" + std::to_string(left + 8) + ";TOP=16;WIDTH=0;HEIGHT=20;TEXT=" + kColumnNames[c] +
              ";FONT=arial,10,1,0,1;PEN-WIDTH=1;PEN-COLOR=#33414E;");
    }
    for (int p = 1; p <= kPaintPieces; ++p) {
        const auto [x, y] = paintSlot(0, p - 1);
        const std::string id = "ID=" + std::to_string(p) + ";";
        shape(id + "TYPE=2;LEFT=" + std::to_string(x) + ";TOP=" + std::to_string(y) + ";WIDTH=" +
              std::to_string(kColumnWidth - 20) +
              ";HEIGHT=40;CAN-MOVE=1;GRADIENT=1,0,0,0,40,0,#FFF6CC,1,#F2C94C;GRADIENT-HOVER=1,0,0,0,40,0,#FFFBEA,1,#F7D774;"
              "PEN-WIDTH=1;PEN-COLOR=#8A6D00;TOOLTIP=Arraste para outra coluna;");
        shape(id + "TYPE=7;LEFT=" + std::to_string(x + 10) + ";TOP=" + std::to_string(y + 10) +
              ";WIDTH=0;HEIGHT=20;TEXT=" + pieceName(p) + ";FONT=arial,10,0,0,1;PEN-WIDTH=1;PEN-COLOR=#4D3B00;");
    }
    m.push_back({kPaintForm, wire::ZR_SHOW, {}});
    m.push_back({kPaintForm, wire::ZR_FORMACTIVATE, {}});
    return m;
}

// ---- the print previews ----

namespace {

std::string escape(int code, int part) { return std::string{'\x1b', char(code), char(part)}; }
std::string reportField(const std::string& text) { return escape(2, 1) + text + escape(2, 2); }

// A header of three fields, the body rows, a rule and a total. (A sequence that ends a line is
// followed by a space, or its run would take the line's CR.)
std::string sampleReportPage() {
    const std::string crlf = "\r\n", endRun = " \r\n";
    std::string page = escape(1, 1) + endRun + reportField("Velmoran") + reportField("RELATORIO DE VENDAS") +
                       reportField("Pagina 1") + endRun + escape(1, 2) + endRun;
    for (const char* row : kPreviewReportRows) page += row + crlf;
    return page + escape(5, 1) + endRun + "Total                         2.547,55" + crlf;
}

// A graphic page: a title, a framed table of the same rows with a shaded heading, and an image.
// A text's y is the top of its cell, which is about 76 units high for the table's font (size 20)
// in the page view; each row gets 100 units, its text 12 below its top, and the rules lie on the
// row boundaries, clear of the text's ascent and its descent, so no rule strikes a row.
std::string sampleGraphicPage() {
    constexpr int kTop = 200, kRow = 100, kLeft = 120, kRight = 1500;
    const int rows = int(std::size(kPreviewReportRows));
    pagestream::Stream s;
    s.pageStart().font(0).text(60, 120, "Nota de pedidos").image(0, 40, 1400, 96, 96).font(1);
    s.box(kTop, kLeft, kTop + kRow, kRight, 0x00E0E0E0).frame(kTop, kLeft, kTop + kRow * rows, kRight);
    for (int i = 0; i < rows; ++i) {
        const int top = kTop + kRow * i;
        s.text(top + 12, 140, kPreviewReportRows[i]);
        if (i > 0) s.line(top, kLeft, top, kRight);
    }
    return s.bytes();
}

// A control of the previews' dialog, placed at (x, 10) and shown.
void previewControl(std::vector<Message>& m, uint16_t create, uint16_t id, int x, const std::vector<Message>& setup) {
    m.push_back({1, create, {f::HandleC(id), f::HandleC(kPreviewForm)}});
    m.push_back({id, wire::ZR_SETPARENTWINDOW, {f::HandleC(kPreviewForm)}});
    m.push_back({id,
                 wire::ZR_SETBOUNDS,
                 {f::Boolean(false), f::Coords(x), f::Coords(10), f::Coords(430), f::Coords(520)}});
    m.insert(m.end(), setup.begin(), setup.end());
    m.push_back({id, wire::ZR_SHOW, {}});
}

// The dialog's side of the exchange: the packs still to send while the page view answers, and
// whether the dialog is open.
struct PreviewWindow {
    bool open = false;
    std::vector<std::vector<Message>> packs;
    size_t next = 0;

    void sendNext(Session& s) {
        if (next < packs.size()) send(s, packs[next++]);
    }
    // True when the message was the dialog's.
    bool react(Session& s, const Message& m) {
        if (!open) {
            if (m.code != wire::ZR_CLICK || m.objectId != kPreviewButton) return false;
            // the click is answered once the dialog has ended
            s.log("demo: print previews");
            packs = previewFormPacks();
            next = 0;
            open = true;
            sendNext(s);
            return true;
        }
        if (m.code == wire::ZR_RETURN && m.objectId == kPreviewPage && next < packs.size()) {
            sendNext(s);
            return true;
        }
        if (m.code == wire::ZR_RETURN && m.objectId == kPreviewForm) {
            send(s, {{kPreviewForm, wire::ZR_FREE, {}}, {kPreviewButton, wire::ZR_RETURN, {}}});
            open = false;
            return true;
        }
        if (m.code == wire::ZR_SYSCLOSE && m.objectId == kPreviewForm) {
            // the dialog ends before its close request is answered
            s.log("demo: print previews closed");
            send(s, {{kPreviewForm, wire::ZR_FORMEND, {}}});
            send(s, {{kPreviewForm, wire::ZR_RETURN, {}}});
            return true;
        }
        return false;
    }
};

}  // namespace

std::vector<std::vector<Message>> previewFormPacks() {
    std::vector<Message> first;
    first.push_back({1, wire::ZR_CREATEDIALOG, {f::HandleC(kPreviewForm), f::HandleC(kWorkspace)}});
    first.push_back({kPreviewForm, wire::ZR_SETSTYLE, {f::Int(kFormStyle)}});
    first.push_back({kPreviewForm, wire::ZR_SETTEXT, {f::String("Visualiza\xE7\xE3o de impress\xE3o")}});
    first.push_back({kPreviewForm, wire::ZR_ESCCLOSE, {f::Boolean(true)}});  // Escape asks to close it
    first.push_back({kPreviewForm,
                     wire::ZR_SETBOUNDS,
                     {f::Boolean(false), f::Coords(30), f::Coords(30), f::Coords(900), f::Coords(580)}});
    previewControl(first, wire::ZR_CREATEPRINTERSPOOL, kPreviewSpool, 10,
                   {{kPreviewSpool, wire::ZR_PRTSPOOLSETPAGESIZE, {f::String("P"), f::Boolean(true)}},
                    {kPreviewSpool, wire::ZR_PRTSPOOLSETPORTRAIT, {f::Boolean(true)}},
                    {kPreviewSpool, wire::ZR_PRTSPOOLSETZOOM, {f::Int(2)}},
                    {kPreviewSpool, wire::ZR_PRTSPOOLSETPAGE, {f::String(sampleReportPage())}}});
    previewControl(first, wire::ZR_CREATEPAGEVIEW, kPreviewPage, 450, {});
    // each of the page view's set-up messages waits for its answer: one a pack
    std::vector<std::vector<Message>> packs{std::move(first)};
    packs.back().push_back({kPreviewPage, wire::ZR_PAGEVIEWPAGESIZE, {f::Coords(1632), f::Coords(2112)}});
    packs.push_back({{kPreviewPage, wire::ZR_PAGEVIEWFONTS,
                      {f::BinaryBuffer(pagestream::fontRecord("DejaVu Sans", 28, true) + pagestream::fontRecord("DejaVu Sans Mono", 20))}}});
    packs.push_back(
        {{kPreviewPage, wire::ZR_PAGEVIEWBMPS, {f::BinaryBuffer(pagestream::imageRecord("critical.bmp"))}}});
    packs.push_back({{kPreviewPage, wire::ZR_PAGEVIEWPRINT, {f::BinaryBuffer(sampleGraphicPage())}}});
    packs.push_back({{kPreviewPage, wire::ZR_PAGEVIEWZOOM, {f::Int(50)}}});
    packs.push_back({{kPreviewForm, wire::ZR_SHOW, {}}, {kPreviewForm, wire::ZR_FORMACTIVATE, {}}});
    return packs;
}

// The button that opens the print previews, on the folder's first page below "Olá".
void addPreviewButton(std::vector<Message>& m) {
    m.push_back({1, wire::ZR_CREATEPUSHBUTTON, {f::HandleC(kPreviewButton), f::HandleC(kFirstPage)}});
    m.push_back({kPreviewButton, wire::ZR_SETPARENTWINDOW, {f::HandleC(kFirstPage)}});
    m.push_back({kPreviewButton, wire::ZR_SETTEXT, {f::String("Visualizar...")}});
    m.push_back({kPreviewButton,
                 wire::ZR_SETBOUNDS,
                 {f::Boolean(false), f::Coords(10), f::Coords(50), f::Coords(100), f::Coords(30)}});
    m.push_back({kPreviewButton, wire::ZR_HASSRVCLICK, {f::Boolean(true)}});
    m.push_back({kPreviewButton, wire::ZR_SHOW, {}});
}

// The button that asks for a file, on the folder's first page beside "Olá", and the open/save
// dialog's hook.
void addFileDialog(std::vector<Message>& m) {
    m.push_back({1, wire::ZR_CREATEPUSHBUTTON, {f::HandleC(kFileButton), f::HandleC(kFirstPage)}});
    m.push_back({kFileButton, wire::ZR_SETPARENTWINDOW, {f::HandleC(kFirstPage)}});
    m.push_back({kFileButton, wire::ZR_SETTEXT, {f::String("Arquivo...")}});
    m.push_back({kFileButton,
                 wire::ZR_SETBOUNDS,
                 {f::Boolean(false), f::Coords(10), f::Coords(90), f::Coords(100), f::Coords(30)}});
    m.push_back({kFileButton, wire::ZR_HASSRVCLICK, {f::Boolean(true)}});
    m.push_back({kFileButton, wire::ZR_SHOW, {}});
    m.push_back({1, wire::ZR_CREATEOPENSAVE, {f::HandleC(kOpenSave), f::HandleC(kFormId)}});
}

// The open/save dialog's request: text files or all, the server folder "DEMO" and the fixed and
// RAM drives of the workstation.
Message fileRequest() {
    return {kOpenSave,
            wire::ZR_EXECUTEGETFILE,
            {f::String("Textos (*.txt)|*.txt|Todos os arquivos|*.*"), f::Int(1), f::String("Escolha um arquivo"),
             f::String("DEMO\\"), f::Boolean(true), f::Int(0x10), f::String("DEMO")}};
}

std::vector<Message> formMessages(const Options& options) {
    std::vector<Message> m;
    const bool topLevel = options.window != Options::Window::Workspace;
    // the workspace folder is the session's top window; its one workspace holds the form
    if (!topLevel) {
        m.push_back({1, wire::ZR_CREATEWORKSPACEFOLDER, {f::HandleC(kWorkspaceFolder), f::HandleC(1)}});
        m.push_back({kWorkspaceFolder, wire::ZR_SETPARENTWINDOW, {f::HandleC(0)}});
        m.push_back({kWorkspaceFolder, wire::ZR_SETTEXT, {f::String(options.title)}});
        m.push_back({kWorkspaceFolder, wire::ZR_SETBOUNDS, {f::Boolean(false), f::Coords(kWorkspaceX), f::Coords(kWorkspaceY),
                                                    f::Coords(kWorkspaceWidth), f::Coords(kWorkspaceHeight)}});
        m.push_back({kWorkspaceFolder, wire::ZR_SHOW, {}});
        m.push_back({1, wire::ZR_CREATEWORKSPACE, {f::HandleC(kWorkspace), f::HandleC(kWorkspaceFolder)}});
        m.push_back({kWorkspace, wire::ZR_SETPARENTWINDOW, {f::HandleC(kWorkspaceFolder)}});
        m.push_back({kWorkspace, wire::ZR_SETTEXT, {f::String("Demonstra\xE7\xE3o")}});
        m.push_back({kWorkspace, wire::ZR_SETWORKSPACESTATUSBARTEXT, {f::String(kStatus)}});
        m.push_back({1, wire::ZR_CREATEDIALOG, {f::HandleC(kFormId), f::HandleC(kWorkspace)}});
    } else {
        // a top-level window of its own, the session its parent
        m.push_back({1, options.window == Options::Window::TopLevelForm ? wire::ZR_CREATEFORM : wire::ZR_CREATEDIALOG,
                     {f::HandleC(kFormId), f::HandleC(1)}});
    }
    m.push_back({1, wire::ZR_SETCENTURYON, {f::Boolean(true)}});  // dates with four-digit years
    // the dates of its interface language, day first, as the titles echo them, and its accents
    m.push_back({1, wire::ZR_SETDATEFORMAT, {f::String("dd/mm/yy")}});
    m.push_back({1, wire::ZR_GETSETACENTO, {f::Boolean(true)}});
    m.push_back({kFormId, wire::ZR_SETSTYLE, {f::Int(kFormStyle)}});
    m.push_back({kFormId, wire::ZR_SETTEXT, {f::String(options.title)}});
    m.push_back(
        {kFormId,
         wire::ZR_SETBOUNDS,
         {f::Boolean(false), f::Coords(0), f::Coords(0), f::Coords(kFormWidth), f::Coords(kFormHeight)}});
    m.push_back({kFormId, wire::ZR_SETCENTERED, {f::Boolean(true)}});
    m.push_back({kFormId, wire::ZR_ESCCLOSE, {f::Boolean(true)}});
    addMenus(m);
    int y = 10;
    for (const ButtonSpec& b : kButtons) {
        if (b.id == kClientButton) {
            // the folder of two pages fills the client area; its first page holds the button
            m.push_back({1, wire::ZR_CREATEFOLDER, {f::HandleC(kPages), f::HandleC(kFormId)}});
            m.push_back({kPages, wire::ZR_SETPARENTWINDOW, {f::HandleC(kFormId)}});
            m.push_back({kPages,
                         wire::ZR_SETBOUNDS,
                         {f::Boolean(false), f::Coords(10), f::Coords(y), f::Coords(200), f::Coords(120)}});
            m.push_back({kPages, wire::ZR_SETALIGN, {f::Int(5)}});
            for (uint16_t page : {kFirstPage, kSecondPage, kSchedPage, kPanelsPage}) {
                m.push_back({1, wire::ZR_CREATEFOLDERPAGE, {f::HandleC(page), f::HandleC(kPages)}});
                m.push_back({page, wire::ZR_SETPARENTWINDOW, {f::HandleC(kPages)}});
                m.push_back({page, wire::ZR_SETTEXT, {f::String(page == kFirstPage    ? "Geral"
                                                        : page == kSecondPage ? "Detalhes"
                                                        : page == kSchedPage  ? "Agenda"
                                                                              : "Pain\xE9is")}});  // cp1252
            }
            m.push_back({kPages, wire::ZR_SETFOLDEROPTION, {f::Int(1)}});
        }
        const uint16_t parent = b.id == kClientButton ? kFirstPage : kFormId;
        m.push_back({1, wire::ZR_CREATEPUSHBUTTON, {f::HandleC(b.id), f::HandleC(parent)}});
        m.push_back({b.id, wire::ZR_SETPARENTWINDOW, {f::HandleC(parent)}});
        m.push_back({b.id, wire::ZR_SETTEXT, {f::String(b.caption)}});
        m.push_back({b.id,
                     wire::ZR_SETBOUNDS,
                     {f::Boolean(false), f::Coords(10), f::Coords(b.id == kClientButton ? 10 : y),
                      f::Coords(b.width), f::Coords(b.height)}});
        if (b.align) m.push_back({b.id, wire::ZR_SETALIGN, {f::Int(b.align)}});
        m.push_back({b.id, wire::ZR_HASSRVCLICK, {f::Boolean(true)}});
        m.push_back({b.id, wire::ZR_SHOW, {}});
        y += 40;
        if (b.id != kTopButton) continue;
        // below "Título" a band of three columns docked at the top: the edit fields and the boxes
        // of choices, the server tree, and the tool bar above the browse
        addTopBand(m);
        for (const FieldSpec& fl : kFields) {
            m.push_back({1, wire::ZR_CREATEGET, {f::HandleC(fl.id), f::HandleC(kFormId)}});
            m.push_back({fl.id, wire::ZR_SETPARENTWINDOW, {f::HandleC(kFieldsPanel)}});
            m.push_back({fl.id,
                         wire::ZR_SETBOUNDS,
                         {f::Boolean(false), f::Coords(10), f::Coords(y), f::Coords(200), f::Coords(24)}});
            m.push_back({fl.id, wire::ZR_SETALIGN, {f::Int(3)}});
            m.push_back({fl.id, wire::ZR_SETPICTURE, {f::String(fl.picture)}});
            if (*fl.placeholder)
                m.push_back({fl.id, wire::ZR_TGETSETPLACEHOLDERTEXT, {f::String(fl.placeholder)}});
            m.push_back({fl.id, wire::ZR_UPDATECLIENTVALUE, {f::Value(initialValue(fl.id))}});
            m.push_back({fl.id, wire::ZR_SHOW, {}});
            y += 30;
        }
        m.push_back({1, wire::ZR_CREATEMULTIGET, {f::HandleC(kMemoField), f::HandleC(kFormId)}});
        m.push_back({kMemoField, wire::ZR_SETPARENTWINDOW, {f::HandleC(kFieldsPanel)}});
        m.push_back({kMemoField,
                     wire::ZR_SETBOUNDS,
                     {f::Boolean(false), f::Coords(10), f::Coords(y), f::Coords(200), f::Coords(60)}});
        m.push_back({kMemoField, wire::ZR_SETALIGN, {f::Int(3)}});
        m.push_back({kMemoField, wire::ZR_SHOW, {}});
        y += 70;
        for (const ChoiceSpec& c : kChoices) {
            m.push_back({1, c.create, {f::HandleC(c.id), f::HandleC(kFormId)}});
            m.push_back({c.id, wire::ZR_SETPARENTWINDOW, {f::HandleC(kFieldsPanel)}});
            m.push_back(
                {c.id,
                 wire::ZR_SETBOUNDS,
                 {f::Boolean(false), f::Coords(10), f::Coords(y), f::Coords(200), f::Coords(c.height)}});
            m.push_back({c.id, wire::ZR_SETALIGN, {f::Int(3)}});
            switch (c.id) {
            case kCheckBox:
                m.push_back({c.id, wire::ZR_SETTEXT, {f::String(c.label)}});
                m.push_back({c.id, wire::ZR_UPDATECLIENTVALUE, {f::Value(v::L(false))}});
                break;
            case kComboBox:
                m.push_back({c.id, wire::ZR_SETCOMBOARRAY, {f::StringList(c.entries)}});
                m.push_back({c.id, wire::ZR_UPDATECLIENTVALUE, {f::Value(v::N(0))}});
                break;
            default:
                for (const std::string& row : c.entries)
                    m.push_back({c.id, wire::ZR_LB_ADDSTRING, {f::String(row)}});
                m.push_back({c.id, wire::ZR_UPDATECLIENTVALUE, {f::Value(v::N(1))}});
                break;
            }
            if (c.id == kListBox) {
                // the list's context menu, opened by the right button once its press is answered
                m.push_back({c.id, wire::ZR_SETPOPUP, {f::HandleC(kListPopup)}});
                m.push_back({c.id, wire::ZR_HASSRVMOUSEDOWN, {f::Boolean(true)}});
                if (options.listBoxDoubleClicks) m.push_back({c.id, wire::ZR_HASSRVDBLCLICK, {f::Boolean(true)}});
            }
            m.push_back({c.id, wire::ZR_SHOW, {}});
            y += c.height + 8;
        }
    }
    addToolbar(m);
    addLabelAndChoices(m);
    addFileDialog(m);
    addPreviewButton(m);
    addCalendarAndWorkTime(m);
    addSchedulingGrid(m);
    addPanelsPage(m);
    addStatusControls(m);
    addChart(m);
    // the browse pages through the server's records, below the tool bar in the band's last column
    m.push_back({1, wire::ZR_CREATETCBROWSE, {f::HandleC(kBrowse), f::HandleC(kFormId)}});
    m.push_back({kBrowse, wire::ZR_SETPARENTWINDOW, {f::HandleC(kBrowsePanel)}});
    m.push_back({kBrowse,
                 wire::ZR_SETBOUNDS,
                 {f::Boolean(false), f::Coords(10), f::Coords(y), f::Coords(480), f::Coords(170)}});
    m.push_back({kBrowse, wire::ZR_SETALIGN, {f::Int(5)}});  // fills the column below the tool bar
    browse::Pager pager(kBrowse, kBrowseRecords, 3);
    for (Message& b : pager.setup()) m.push_back(std::move(b));
    for (Message& b : pager.page(kBrowsePageRows)) m.push_back(std::move(b));
    m.push_back({kBrowse, wire::ZR_SHOW, {}});
    addTree(m, y + 180);
    m.push_back({kFormId, wire::ZR_SHOW, {}});
    m.push_back({kFormId, wire::ZR_FORMACTIVATE, {}});
    return m;
}

std::string titleAfterClick(const Options& options, const std::string& caption, int clicks) {
    return options.title + " - " + caption + " (" + std::to_string(clicks) + ")";
}

std::string labelAfterChoice(int number) {
    if (number < 1 || number > int(std::size(kRadioOptions))) return "Escolha uma regi\xE3o:";
    return std::string("Regi\xE3o escolhida: ") + kRadioOptions[number - 1];
}

std::string labelAfterFile(bool accepted, const std::string& path) {
    return accepted ? "Arquivo: " + path : std::string("Nenhum arquivo escolhido");
}

std::string demoFolders(const std::string& root, const std::string& folder) {
    if (root != "DEMO") return std::string();
    if (folder.empty()) return "Relatorios|Notas";
    return std::string();
}

std::string demoFiles(const std::string& root, const std::string& folderAndMask) {
    if (root != "DEMO") return std::string();
    const size_t cut = folderAndMask.rfind('\\');
    const std::string folder = cut == std::string::npos ? std::string() : folderAndMask.substr(0, cut + 1);
    const std::string mask = folderAndMask.substr(folder.size());
    std::vector<std::string> all;
    if (folder.empty()) all = {"leiame.txt", "dados.csv"};
    else if (folder == "Relatorios\\") all = {"janeiro.txt", "fevereiro.txt", "resumo.pdf"};
    else if (folder == "Notas\\") all = {"nota1.txt"};
    std::string out;
    for (const std::string& name : all) {
        if (mask == "*.txt" && name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") != 0) continue;
        out += (out.empty() ? "" : "|") + name;
    }
    return out;
}

std::string shortcutCaption(int number) {
    return number >= 1 && number <= int(std::size(kShortcutCaptions)) ? kShortcutCaptions[number - 1] : "";
}

std::string titleAfterEdit(const Options& options, uint16_t fieldId, const Variant& value) {
    if (const ChoiceSpec* c = findChoice(fieldId)) {
        std::string text;
        if (value.type == 'L') {
            text = value.boolean ? "Sim" : "N\xE3o";
        } else if (value.type == 'N') {
            // the combo box counts its entries from 0, the list box its rows from 1
            const long index = long(value.number) - (c->id == kListBox ? 1 : 0);
            if (index >= 0 && index < long(c->entries.size())) {
                text = c->entries[size_t(index)];
                const size_t eq = text.find('=');
                if (eq != std::string::npos && eq > 0) text = text.substr(eq + 1);
            }
        }
        return options.title + " - " + c->label + ": " + text;
    }
    const FieldSpec* fl = findField(fieldId);
    std::string text;
    switch (value.type) {
    case 'C':
        for (size_t i = 0; i < value.text.size(); ++i) {
            if (value.text.compare(i, 2, "\r\n") == 0) {
                text += " / ";
                ++i;
            } else {
                text += value.text[i];
            }
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        break;
    case 'N': {
        char n[64];
        std::snprintf(n, sizeof n, "%.2f", value.number);
        text = n;
        // the decimal comma of the interface language, as the amount field shows it
        std::replace(text.begin(), text.end(), '.', ',');
        break;
    }
    case 'D': text = dateText(value.number); break;
    case 'L': text = value.boolean ? "Sim" : "N\xE3o"; break;
    default: break;
    }
    return options.title + " - " + (fl ? fl->label : "?") + ": " + text;
}

std::string titleAfterDate(const Options& options, double serial) { return options.title + " - Dia: " + dateText(serial); }

std::string titleAfterMask(const Options& options, const std::string& mask) {
    int marked = 0;
    for (char c : mask) marked += c != ' ';
    return options.title + " - Expediente: " + std::to_string(marked) + " de " + std::to_string(mask.size()) + " faixas";
}

std::vector<SchedInterval> schedIntervals() {
    std::vector<SchedInterval> out;
    for (int day = 0; day < kSchedDays; ++day)
        for (int room = 1; room <= kSchedRooms; ++room) {
            const int start = 1 + day * 24 + 7 + room;  // from 08:00, 09:00, 10:00
            out.push_back({room, start, start + 1 + (day + room) % 3});
        }
    return out;
}

std::string titleAfterGridRow(const Options& options, int row) { return options.title + " - Agenda: linha " + std::to_string(row); }

void serve(Session& s, const Options& options) {
    // The client reads what the server sends only while it waits for an answer, so everything
    // goes out inside an exchange: the form before the announcement's answer (which never comes:
    // the session ends first), a new title before the click's answer, the end of the form before
    // the close request's answer.
    enum class State { Waiting, Running, Asking, Slow, Ending, Done } state = State::Waiting;
    int clicks = 0;
    int titleClicks = 0;  // the clicks on "Título" so far
    bool scrollFormOpen = false;
    uint16_t reading = 0;  // the control whose value the server asked for inside its report
    int meterStep = 0;
    // The chart's series ids as the client answers them; the form's first state report waits meanwhile.
    std::vector<int64_t> chartIds;
    bool chartAsked = false;
    Message heldState{0, 0, {}};
    // The browse shows the form's first page until it asks for another: a row selected before
    // that is answered with a page of the same rows.
    browse::Pager pager(kBrowse, kBrowseRecords, 3, 0, kBrowsePageRows);
    TreeServer tree;
    // A verdict the server thinks over (options.consentDelayMs): sent once its meter has spoken
    // (options.consentMeters times).
    struct {
        Message answer{0, 0, {}};
        std::chrono::steady_clock::time_point due;
        bool held = false, meterOut = false;
        int metersLeft = 0;  // the meter's requests still to come before the verdict
    } verdict;
    const auto consent = [&](const Message& answer) {
        // one verdict at a time is thought over; one asked for meanwhile is given at once
        if (options.consentDelayMs <= 0 || verdict.held) return send(s, {answer});
        verdict.answer = answer;
        verdict.due = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.consentDelayMs);
        verdict.held = true;
        verdict.meterOut = false;
        verdict.metersLeft = std::max(1, options.consentMeters);
    };
    PaintBoard board;
    PreviewWindow previews;
    // The request that waits for its answer while the server asks or works (a close or a click).
    Message held{0, 0, {}};
    bool holding = false;  // the current request is answered later
    Message closeAfterMeter{0, 0, {}};  // a close taken up once the meter has its answer (meterBeforeEnd)
    bool askingFile = false;  // the file button's click waits for the open/save dialog
    auto endForm = [&] {
        send(s, {{kFormId, wire::ZR_FORMEND, {}}});
        state = State::Ending;
    };
    // A close: asked first when so configured; its answer waits for the user's. The workspace's
    // request (its tab's close button, the top window's close) is not asked about: the user does
    // not wait for its answer, so the form ends at once.
    auto closeRequested = [&](const Message& m) {
        if (!options.askBeforeClosing || m.code == wire::ZR_WORKSPACECLOSE) return endForm();
        held = m;
        holding = true;
        send(s,
             {{1, wire::ZR_MESSAGEBOX, {f::String(kCloseQuestion), f::String(options.title), f::Int(0x24)}}});
        state = State::Asking;
        s.log("demo: asking");
    };
    auto startForm = [&] {
        send(s, formMessages(options));
        state = State::Running;
        s.log("demo: form sent");
    };
    // A client that says nothing first still gets its form, once the wait for its first message
    // runs out. The wait is the session's whole bound: a slow client's announcement must come
    // before the form, or a 4GL program would get the form.
    // The server's own timer (options.meterEveryMs): the meter's positions it sent that wait for
    // their answers (the client's timer ticks send them too), and when it sends the next.
    int metersOut = 0;
    const auto meterEvery = std::chrono::milliseconds(options.meterEveryMs);
    auto nextMeter = std::chrono::steady_clock::now() + meterEvery;
    while (state != State::Done) {
        if (verdict.held && !verdict.meterOut) {
            // Thinking: the meter speaks once the time is up (its waited request goes out inside
            // the exchange of the request the verdict answers), again after each answer as many
            // times as the options say; the verdict follows its last answer.
            const auto now = std::chrono::steady_clock::now();
            if (now >= verdict.due) {
                meterStep = meterStep % kMeterSteps + 1;
                send(s, {{kMeter, wire::ZR_SETMETERPOSITION, {f::Int(meterStep)}}});
                ++metersOut;
                verdict.meterOut = true;
            } else {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(verdict.due - now);
                if (!s.arrivesWithin(std::max(left, std::chrono::milliseconds(1)))) continue;
            }
        }
        if (options.meterEveryMs > 0 && state != State::Waiting && !verdict.held) {
            const auto now = std::chrono::steady_clock::now();
            if (state == State::Running && metersOut == 0 && now >= nextMeter) {
                meterStep = meterStep % kMeterSteps + 1;
                send(s, {{kMeter, wire::ZR_SETMETERPOSITION, {f::Int(meterStep)}}});
                ++metersOut;
            }
            const auto wait = metersOut > 0 || nextMeter <= now
                                  ? meterEvery
                                  : std::chrono::duration_cast<std::chrono::milliseconds>(nextMeter - now);
            if (!s.arrivesWithin(std::max(wait, std::chrono::milliseconds(1)))) continue;
        }
        std::optional<Received> next;
        try {
            next = s.nextOrClose();
        } catch (const ScriptError&) {
            if (state != State::Waiting) throw;
            startForm();
            continue;
        }
        if (!next) throw ScriptError("demo: the client closed before the form ended");
        const Message& m = next->message;
        holding = false;
        if (heardOrSilent(s, options, *next)) return;
        if (state == State::Waiting) {
            if (m.code == wire::ZR_REMOTESTARTED && isFourGLProgram(announcedProgram(next->body))) {
                serveFourGL(s, options);
                return;
            }
            startForm();
        }
        // The announcement is answered by the end of the session, also when it came after the
        // form (a client that said nothing until the wait for its first message ran out).
        if (m.code == wire::ZR_REMOTESTARTED) continue;
        if (m.code == wire::ZR_RETURN && m.objectId == kMeter) {
            metersOut = std::max(0, metersOut - 1);
            nextMeter = std::chrono::steady_clock::now() + meterEvery;
            if (closeAfterMeter.code != 0) {
                // the meter has had its say inside the close's exchange: now the close
                const Message close = std::exchange(closeAfterMeter, Message{0, 0, {}});
                closeRequested(close);
                if (state == State::Ending) send(s, {{close.objectId, wire::ZR_RETURN, {}}});
                continue;
            }
            if (verdict.held && verdict.meterOut && --verdict.metersLeft > 0) {
                meterStep = meterStep % kMeterSteps + 1;
                send(s, {{kMeter, wire::ZR_SETMETERPOSITION, {f::Int(meterStep)}}});
                ++metersOut;
            } else if (verdict.held && verdict.meterOut) {
                verdict.held = false;
                send(s, {verdict.answer});
            }
            continue;
        }
        if (board.react(s, m, next->body)) continue;
        if ((state == State::Running || previews.open) && previews.react(s, m)) continue;
        if (m.code == wire::ZR_RETURN && m.objectId == kScrollForm && scrollFormOpen) {
            // The dialog has ended: it goes, then the choice that opened it is answered.
            send(s, {{kScrollForm, wire::ZR_FREE, {}}});
            send(s, {{kFormId, wire::ZR_RETURN, {}}});
            scrollFormOpen = false;
            continue;
        }
        if (m.code == wire::ZR_RETURN && reading != 0 && m.objectId == reading) {
            // The date, mask or grid row read back: shown in the title, then the report is answered.
            if (reading == kSchedGrid) {
                const int row = int(decodeFields(next->body, parseKinds("Int")).at(0).integer);
                send(s, {{kFormId, wire::ZR_SETTEXT, {f::String(titleAfterGridRow(options, row))}},
                         {reading, wire::ZR_RETURN, {}}});
                reading = 0;
                continue;
            }
            const bool date = reading == kCalendar;
            const std::vector<Field> fields = decodeFields(next->body, parseKinds(date ? "Datetime" : "String"));
            s.log("demo: value read back from " + std::to_string(reading));
            send(s, {{kFormId, wire::ZR_SETTEXT, {f::String(date ? titleAfterDate(options, fields.at(0).real)
                                                          : titleAfterMask(options, fields.at(0).bytes))}},
                     {reading, wire::ZR_RETURN, {}}});
            reading = 0;
            continue;
        }
        if (m.code == wire::ZR_RETURN && m.objectId == kOpenSave && askingFile) {
            // the dialog closed: the chosen path in the label, then the click is answered
            const std::vector<Field> fields = decodeFields(next->body, parseKinds("Boolean String"));
            s.log("demo: file dialog answered");
            send(s, {{kSayLabel,
                      wire::ZR_SETTEXT,
                      {f::String(labelAfterFile(fields.at(0).integer != 0, fields.at(1).bytes))}},
                     {kFileButton, wire::ZR_RETURN, {}}});
            askingFile = false;
            continue;
        }
        if (m.code == wire::ZR_RETURN && m.objectId == kDemoChart &&
            chartIds.size() < std::size(kChartSeries)) {
            chartIds.push_back(decodeFields(next->body, parseKinds("Int")).at(0).integer);
            if (chartIds.size() < std::size(kChartSeries)) {
                send(s, {chartSerie(chartIds.size())});
            } else {
                std::vector<Message> pack = chartPoints(chartIds);
                pack.push_back({heldState.objectId, wire::ZR_RETURN, {}});
                send(s, pack);
                s.log("demo: chart filled");
            }
            continue;
        }
        if (m.code == wire::ZR_RETURN) {
            if (m.objectId == 1 && state == State::Asking) {
                const int64_t button = decodeFields(next->body, parseKinds("Int")).at(0).integer;
                s.log("demo: answer " + std::to_string(button));
                if (button == 6) endForm();
                else state = State::Running;
                send(s, {{held.objectId, wire::ZR_RETURN, {}}});
            } else if (m.objectId == 1 && state == State::Slow) {
                // the wait dialog's number: the slow work, then the dialog goes and the click's answer
                const int64_t number = decodeFields(next->body, parseKinds("HandleW")).at(0).integer;
                std::this_thread::sleep_for(std::chrono::milliseconds(kSlowAnswerMs));
                ++clicks;
                send(s, {{1, wire::ZR_MSGRUNEND, {f::HandleW(number)}}});
                send(s, {{kFormId, wire::ZR_SETTEXT, {f::String(titleAfterClick(options, "Sobre", clicks))}},
                         {held.objectId, wire::ZR_RETURN, {}}});
                state = State::Running;
                s.log("demo: slow answer");
            }
            // The client answers the form's activation once the form has ended.
            if (m.objectId == kFormId && state == State::Ending) {
                send(s, {{kFormId, wire::ZR_FREE, {}}, {1, wire::ZR_QUIT, {}}});
                state = State::Done;
                s.log("demo: session ended");
            }
            continue;
        }
        if (m.code == wire::ZR_ACKL) continue;
        if (m.code == wire::ZR_TWINSTATE && m.objectId == kFormId && state == State::Running && !chartAsked) {
            // the chart's first series; the report's answer follows the points
            chartAsked = true;
            heldState = m;
            send(s, {chartSerie(0)});
            continue;
        }
        std::vector<Message> page;
        bool answered = false;  // the request had its answer in the branch below
        if (state == State::Running && tree.react(s, options, m, next->body, consent)) {
            continue;
        } else if (state == State::Running && pager.react(m, next->body, page)) {
            s.log("demo: browse at record " + std::to_string(pager.current()) + ", a page of " +
                  std::to_string(pager.lastPageSize()) + " rows from record " + std::to_string(pager.top()));
            // the page goes out before the request's answer, inside the client's exchange
            send(s, page);
        } else if (m.code == wire::ZR_CLICK && m.objectId == kFileButton && state == State::Running &&
                   !askingFile) {
            s.log("demo: asking for a file");
            askingFile = true;
            holding = true;
            send(s, {fileRequest()});
        } else if ((m.code == wire::ZR_REQUESTRMTDIR || m.code == wire::ZR_REQUESTRMTFILES) &&
                   m.objectId == kOpenSave) {
            const std::vector<Field> fields = decodeFields(next->body, parseKinds("String String"));
            const std::string& root = fields.at(0).bytes;
            const std::string& rest = fields.at(1).bytes;
            send(s, {{kOpenSave,
                      wire::ZR_RETURN,
                      {f::String(m.code == wire::ZR_REQUESTRMTDIR ? demoFolders(root, rest)
                                                                  : demoFiles(root, rest))}}});
            continue;
        } else if (m.code == wire::ZR_CLICK && state == State::Running) {
            if (const ButtonSpec* b = findButton(m.objectId)) {
                s.log("demo: click on " + std::to_string(b->id));
                if (b->id == kCloseButton) {
                    closeRequested(m);
                } else if (b->id == kTopButton &&
                           (options.boxInsideClick ||
                            (options.boxInsideClickNumber && options.boxInsideClickNumber(++titleClicks)))) {
                    held = m;
                    holding = true;
                    send(s, {{1, wire::ZR_MESSAGEBOX, {f::String(kContinueQuestion), f::String(options.title), f::Int(0)}}});
                    state = State::Asking;
                    s.log("demo: asking inside the click");
                } else if (b->id == kRightButton) {
                    held = m;
                    holding = true;
                    send(s, {{1, wire::ZR_MSGRUNBEGIN, {f::String(kWaitText), f::String("")}}});
                    state = State::Slow;
                } else {
                    ++clicks;
                    send(s, {{kFormId,
                              wire::ZR_SETTEXT,
                              {f::String(titleAfterClick(options, plainCaption(b->caption), clicks))}}});
                }
            }
        } else if (m.code == wire::ZR_UPDATEGETSERVERVALUE && findField(m.objectId) &&
                   state == State::Running) {
            // The value the field sent comes back in the title (read by the client with its next
            // exchange: the message does not wait for an answer).
            const std::vector<Field> fields = decodeFields(next->body, parseKinds("Value"));
            s.log("demo: value of " + std::to_string(m.objectId));
            send(s, {{kFormId,
                      wire::ZR_SETTEXT,
                      {f::String(titleAfterEdit(options, m.objectId, fields.at(0).variant))}}});
        } else if (m.code == wire::ZR_UPDATEGETSERVERVALUE && isScrollField(m.objectId) && scrollFormOpen) {
            const std::vector<Field> fields = decodeFields(next->body, parseKinds("Value"));
            send(s, {{kScrollForm,
                      wire::ZR_SETTEXT,
                      {f::String(scrollTitleAfterEdit(m.objectId, fields.at(0).variant))}}});
        } else if (m.code == wire::ZR_SYSCLOSE && m.objectId == kScrollForm && scrollFormOpen) {
            // the dialog ends before its close request is answered
            s.log("demo: scroll dialog closed");
            send(s, {{kScrollForm, wire::ZR_FORMEND, {}}});
        } else if (m.code == wire::ZR_EXECUTEACTION && m.objectId == kFormId && state == State::Running) {
            const auto fields = decodeFields(next->body, {Kind::HandleC});
            if (const MenuEntryInfo* e = fields.empty() ? nullptr : findMenuEntry(fields[0].integer)) {
                s.log("demo: menu choice " + std::to_string(e->id));
                if (e->id == kMenuClose) {
                    closeRequested(m);
                } else if (e->id == kMenuPaint && !board.open) {
                    // answered once the board has ended, like the scroll dialog
                    send(s, paintFormMessages());
                    board.open = true;
                    continue;
                } else if (e->id == kMenuScroll && !scrollFormOpen) {
                    // The choice is answered once the dialog it opens has ended.
                    send(s, scrollFormMessages());
                    scrollFormOpen = true;
                    continue;
                } else {
                    ++clicks;
                    send(s, {{kFormId,
                              wire::ZR_SETTEXT,
                              {f::String(titleAfterClick(options, plainCaption(e->caption), clicks))}}});
                }
            }
        } else if (m.code == wire::ZR_UPDATESERVERVALUE && m.objectId == kRadioGroup &&
                   state == State::Running) {
            // The chosen option comes back in the label before the value's answer (below).
            const std::vector<Field> fields = decodeFields(next->body, parseKinds("Value"));
            const Variant& value = fields.at(0).variant;
            const int number = value.type == 'N' ? int(value.number) : 0;
            s.log("demo: radio option " + std::to_string(number));
            send(s, {{kSayLabel, wire::ZR_SETTEXT, {f::String(labelAfterChoice(number))}}});
        } else if (m.code == wire::ZR_CLICK && (m.objectId == kOkButton || m.objectId == kCancelButton) &&
                   state == State::Running) {
            ++clicks;
            const char* caption = m.objectId == kOkButton ? "Ok" : "Cancelar";
            send(s, {{kFormId, wire::ZR_SETTEXT, {f::String(titleAfterClick(options, caption, clicks))}}});
        } else if (m.code == wire::ZR_UPDATESERVERVALUE && findChoice(m.objectId) &&
                   state == State::Running) {
            // The choice comes back in the title before its answer (the value message waits).
            const std::vector<Field> fields = decodeFields(next->body, parseKinds("Value"));
            s.log("demo: value of " + std::to_string(m.objectId));
            send(s, {{kFormId,
                      wire::ZR_SETTEXT,
                      {f::String(titleAfterEdit(options, m.objectId, fields.at(0).variant))}}});
        } else if (m.code == wire::ZR_MULTIBTNCLICKED && m.objectId == kShortcuts) {
            // The number waits for its answer without the commit bit: the title, then the answer.
            const auto fields = decodeFields(next->body, {Kind::Int});
            const int number = fields.empty() ? 0 : int(fields[0].integer);
            s.log("demo: shortcut " + std::to_string(number));
            if (state == State::Running && !shortcutCaption(number).empty()) {
                ++clicks;
                send(s, {{kFormId,
                          wire::ZR_SETTEXT,
                          {f::String(titleAfterClick(options, shortcutCaption(number), clicks))}}});
            }
            send(s, {{m.objectId, wire::ZR_RETURN, {}}});
            answered = true;
        } else if (((m.code == wire::ZR_CHANGE && m.objectId == kCalendar) ||
                    (m.code == wire::ZR_CLICKWORKTIME && m.objectId == kWorkTime)) &&
                   state == State::Running) {
            // A new day or new marks: the server reads the value back before it answers.
            reading = m.objectId;
            send(s,
                 {{m.objectId, m.objectId == kCalendar ? wire::ZR_GETDATAATU : wire::ZR_GETWORKTVALUE, {}}});
            continue;
        } else if (m.code == wire::ZR_CLICK_2 && m.objectId == kSchedGrid && state == State::Running) {
            // A click on the grid: the server asks for the cursor's row before it answers.
            s.log("demo: grid click");
            reading = m.objectId;
            send(s, {{m.objectId, wire::ZR_CALENDGETLINE, {}}});
            continue;
        } else if (m.code == wire::ZR_ACTION && m.objectId == kTimer) {
            // The tick waits for its answer without the commit bit; the meter's next step follows.
            send(s, {{m.objectId, wire::ZR_RETURN, {}}});
            answered = true;
            if (state == State::Running) {
                meterStep = meterStep % kMeterSteps + 1;
                send(s, {{kMeter, wire::ZR_SETMETERPOSITION, {f::Int(meterStep)}}});
                ++metersOut;
            }
        } else if (m.code == wire::ZR_FOLDERCHANGE && m.objectId == kPages) {
            // every change of page is welcome, but to the page the options refuse
            const int page = int(decodeFields(next->body, parseKinds("Int")).at(0).integer);
            const bool ok = page != options.refusedPage;
            s.log("demo: page " + std::to_string(page) + (ok ? " granted" : " refused"));
            if (ok) s.log("demo: page change");
            consent({m.objectId, wire::ZR_RETURN, {f::Boolean(ok)}});
            continue;
        } else if (((m.code == wire::ZR_SYSCLOSE && m.objectId == kFormId) ||
                    (m.code == wire::ZR_WORKSPACECLOSE && m.objectId == kWorkspace)) &&
                   state == State::Running) {
            s.log("demo: close request");
            if (options.meterBeforeEnd) {
                // the server's timer speaks first, inside the close's exchange
                closeAfterMeter = m;
                holding = true;
                meterStep = meterStep % kMeterSteps + 1;
                send(s, {{kMeter, wire::ZR_SETMETERPOSITION, {f::Int(meterStep)}}});
                ++metersOut;
            } else {
                closeRequested(m);
            }
        }
        // A click that activated the window was held back while the activation was reported: the
        // replay with delivery brings it back.
        if (m.code == wire::ZR_TWINHASFOCUS) send(s, {{1, wire::ZR_REFRESH, {}}});
        if (m.code == wire::ZR_PULSESERVER) send(s, {{m.objectId, wire::ZR_RETURN, {f::String("OK")}}});
        // a value that waits (a choice, after its title; the memo's keep-alive) gets its answer
        else if (m.code == wire::ZR_UPDATESERVERVALUE) send(s, {{m.objectId, wire::ZR_RETURN, {}}});
        else if (m.code == wire::ZR_SENDPINGINFO) send(s, {{m.objectId, wire::ZR_RETURN, {f::String("0")}}});
        // Every other request the client waits for is answered, with the commit bit or without it
        // (the docks' reports, Escape's undo in the combo box, the tree's requests), whatever the
        // server is doing: also once it is ending the form, where the form's controls may still ask.
        // (A move of the tree's selection asked once the form is ending is refused: its answer
        // says whether the move may go.)
        else if (!answered && !holding && m.code == wire::ZR_VALID)
            send(s, {{m.objectId, wire::ZR_RETURN, {f::Boolean(false)}}});
        else if (!answered && !holding && ((m.code & wire::BIT_COMMIT) || clientWaitsWithoutCommit(m.code)))
            send(s, {{m.objectId, wire::ZR_RETURN, {}}});
    }
    // The client closes the connection after the quit; a late message is not an error.
    while (s.nextOrClose()) {
    }
}

Script& addDemo(Script& script, const Options& options) {
    return script.call("demo form", [options](Session& s) { serve(s, options); });
}

}  // namespace ts::demo
