// The demonstration form: a script for the test server that opens a window with a few push
// buttons docked by the align layout, answers their clicks by changing the window's title and ends
// the session when the window is closed. `lf-testserver --demo` serves it, the README's run
// command starts it when no server is configured, and the form tests drive it on the offscreen
// platform.
//
// The program runs in a workspace: a folder of tabs (the session's top window, object id 90) with
// one workspace (91) whose status bar shows two parts. The form (object id 100) is a dialog inside
// that workspace. It has a menu bar (130, docked at its top) with the popup "Menu" (131: "Contar"
// 132, "Fechar" 133) and a tree menu (140) docked left ("Cadastros" 141 with "Clientes" 142 and
// "Produtos" 143, then "Sobre" 144); their choices arrive as ZR_EXECUTEACTION of the form and
// change its title like the buttons, "Fechar" ends the form. It holds four buttons: "Título"
// docked at the top, "Contar" at the left, "Sobre" at the right and "Fechar" at the bottom, and a
// folder of two pages (170: "Geral" 171 with the button "Olá", "Detalhes" 172) filling the client
// area, whose tab changes the server consents to. Below "Título" a band of three panels is docked
// at the top (kTopBand): its left column (kFieldsPanel) holds, docked at its top, four edit fields: a name
// (upper case), a date, an amount and a yes/no field, then a memo for notes (115; its lines come back joined
// by " / "), a check box ("Urgente"), a combo box of regions and a list box of colours (whose right button
// opens a context menu, kListPopup: "Marcar", "Desmarcar"). The value a field sends when it is left, and the
// value a check box, combo box or list box sends when the user changes it, come back in the form's title. The
// band's right column (kBrowsePanel) holds, docked at its top, a tool bar: a bitmap (150) stretching the tool
// bar background with a row of four image buttons on it ("Novo" 151, "Abrir" 152, "Avisos" 153, "Erros" 154),
// then a multi-button (160: "Atalhos", three link buttons in a row) whose numbers the server answers like the
// clicks, with the chosen entry in the title, and below them, filling the column, a browse that pages through
// 250 records the server holds: every navigation request of the browse is answered with the page. On the
// "Detalhes" page a month calendar (300) docked at the right and a work-time control (301) filling the rest:
// when the user picks a day or marks time slots, the server reads the date (ZR_GETDATAATU) or the mask
// (ZR_GETWORKTVALUE) back inside the report's exchange and shows it in the title. The "Sobre"
// button is answered slowly: a wait dialog shows meanwhile. A click on "Fechar" (button or menu), the form's
// close button, Escape or the workspace's close request (its tab's close button, the close of the
// top window) ends the form (`silentAfter` makes a server that stops answering instead) (with
// `askBeforeClosing`, the form's own requests only once the user says "Sim" to a message box): the server
// sends ZR_FORMEND, waits for the form's activation to be answered, frees the form and quits the session.
//
// In the left column below the list box: a label (240) telling the user to choose, a horizontal
// radio group (243: "Norte", "Sul", "Leste", "Oeste"), and the standard buttons Ok (241) and
// Cancelar (242) docked at the right. Choosing a radio option sends its number; the server answers
// by changing the label's text to the chosen option (labelAfterChoice). Ok and Cancelar are
// answered like the other buttons, in the title.
//
// Above "Fechar", docked at the bottom, the server's own tool bar (260) holds three buttons
// ("Incluir" 261, "Alterar" 262, "Excluir" 263); above it a message bar (264) shows three items ("Usuário"
// 265, "Filial" 266, "Versão" 267) beside a meter (268) that a timer of the form (269) drives: each tick the
// server answers moves the meter one step of ten, round and round.
//
// On the folder's first page beside "Olá", a button "Arquivo..." (440) asks for a file: the server sends
// ZR_EXECUTEGETFILE to the open/save dialog's hook (441) inside the click's exchange, answers the
// dialog's questions about its folder "DEMO" (labelAfterFile's folders and files), and once the
// dialog is answered shows the chosen path in the label (240), then answers the click.
//
// Below "Olá", a button "Visualizar..." (620) opens a dialog (621) of print previews: a spool
// preview (622) of a sample report page beside a page view (623) of a sample graphic page. The
// page view's page size, fonts, images, page stream and zoom go out one pack each, every one
// waiting for the client's answer before the next. The dialog's close request ends it; once its
// activation is answered it is freed and the click is answered.
//
// The popup's last entry "Rolagem" (220) opens a second form, a dialog (221), whose scroll box
// (222) holds twelve edit fields (223 to 234), more than fit: the box shows its bars and scrolls
// the field the focus reaches into view; a value a field sends comes back in the dialog's title.
// Its close request ends it; once its activation is answered it is freed and the menu choice that
// opened it is answered.
//
// The folder's fourth page "Painéis" (400) holds a splitter (401) of two panels ("Esquerda" 402,
// raised, and "Direita" 403, sunken) docked at the top, a tab strip (404: "Clientes", "Pedidos",
// "Notas") docked at the bottom, and a main dock (405) filling the rest: a central panel (406) with
// the window docks "Clientes" (407, left) and "Pedidos" (408, right), each holding a panel (409,
// 410). Tab changes and the docks' floating, docking and closing are answered.
//
// A client whose program ends in ".4gl" gets the 4GL screen instead (serveFourGL, in
// demo4gl.cpp): a 4GL main window (640) with one bordered window (641) holding the form "cliente"
// of text fields (a postal code with a picture, an upper-case name, a type 'T' note that expands
// when it fills, an amount of type 'N'), a ring menu "Clientes" ("Incluir", "Consultar", "Fim",
// "Limpar", "Perguntar", "Anotar"): the options with a standard caption show on the toolbar, the
// others in the menu column.
// "Incluir" asks for every field in turn and shows the values on the window's message line (the
// program has ON KEY (ESCAPE): Escape in a field ends the INPUT there, "Inclus\xE3o interrompida" on
// the line, the fields answered so far kept); "Consultar" shows them in the fields again; "Limpar"
// empties the message line; "Perguntar" (its letter P) asks "Confirma o cliente?" with the
// program's box ("Sim", "N\xE3o", "Cancelar") and shows the answer on the line, "Resposta: Sim";
// "Anotar" (A) asks for a note with a PROMPT and shows it, "Nota: ..."; "Fim" ends the session.
// Its object ids run from 640 to 679; the form is built by addFourGLForm from the table
// kFourGLFields, where further field kinds join. `silentAfter` and `onReceived` hold for it as well.
#pragma once
#include "tests/server/server.h"

#include <functional>
#include <iterator>
#include <map>
#include <string>

namespace ts::demo {

constexpr uint16_t kWorkspaceFolder = 90;
constexpr uint16_t kWorkspace = 91;
constexpr uint16_t kFormId = 100;
constexpr uint16_t kTopButton = 101;
constexpr uint16_t kLeftButton = 102;
constexpr uint16_t kRightButton = 103;
constexpr uint16_t kCloseButton = 104;
constexpr uint16_t kClientButton = 105;
constexpr uint16_t kNameField = 111;
constexpr uint16_t kDateField = 112;
constexpr uint16_t kAmountField = 113;
constexpr uint16_t kYesNoField = 114;
constexpr uint16_t kToolStrip = 150;
constexpr uint16_t kImageNew = 151;
constexpr uint16_t kImageOpen = 152;
constexpr uint16_t kImageWarnings = 153;
constexpr uint16_t kImageErrors = 154;
constexpr uint16_t kShortcuts = 160;
constexpr uint16_t kMemoField = 115;
constexpr uint16_t kMenuBar = 130;
constexpr uint16_t kMenuPopup = 131;
constexpr uint16_t kMenuCount = 132;
constexpr uint16_t kMenuClose = 133;
constexpr uint16_t kTreeMenu = 140;
constexpr uint16_t kTreeRecords = 141;
constexpr uint16_t kTreeClients = 142;
constexpr uint16_t kTreeProducts = 143;
constexpr uint16_t kTreeAbout = 144;
constexpr uint16_t kCheckBox = 121;
constexpr uint16_t kComboBox = 122;
constexpr uint16_t kListBox = 123;
constexpr uint16_t kBrowse = 120;
// The list box's context menu (a popup menu the right button opens on the list): its choices
// arrive as ZR_EXECUTEACTION of the form and are answered like the menu bar's, in the title; the
// right press itself reaches the server first (ZR_MOUSEDOWN) and the menu opens once it is answered.
constexpr uint16_t kListPopup = 124;
constexpr uint16_t kListPopupEntries[] = {125, 126};
constexpr uint16_t kSayLabel = 240;
constexpr uint16_t kOkButton = 241;
constexpr uint16_t kCancelButton = 242;
constexpr uint16_t kRadioGroup = 243;
constexpr int kBrowseRecords = 250;
// The rows of the browse's first page, sent with the form before the browse has asked for any.
constexpr int kBrowsePageRows = 8;
constexpr uint16_t kCalendar = 300;
constexpr uint16_t kWorkTime = 301;
// The scheduling grid filling the folder's third page ("Agenda"): three rooms over the week from
// the start date, one to three hours booked each day; a click asks for the cursor's row and shows
// it in the title.
constexpr uint16_t kSchedGrid = 420;
constexpr uint16_t kSchedPage = 421;
constexpr int kSchedRooms = 3, kSchedDays = 7;
constexpr uint16_t kServerToolbar = 260;
constexpr uint16_t kToolbarButtons[] = {261, 262, 263};
constexpr uint16_t kMessageBar = 264;
constexpr uint16_t kMessageItems[] = {265, 266, 267};
constexpr uint16_t kMeter = 268;
constexpr uint16_t kTimer = 269;
constexpr int kMeterSteps = 10;
constexpr uint16_t kPages = 170;
constexpr uint16_t kFirstPage = 171;
constexpr uint16_t kSecondPage = 172;
// The workspace folder's size and the form's: large enough for every docked control, small enough
// for a 1280x1024 screen with a window manager's title bar and task bar.
// It stands clear of the screen's top-left corner, where a window manager's title bar would go.
constexpr int kWorkspaceX = 10, kWorkspaceY = 30, kWorkspaceWidth = 1250, kWorkspaceHeight = 930;
constexpr int kFormWidth = 1220, kFormHeight = 840;
// The band of three columns docked at the top below "Título" (panels): the edit fields and boxes,
// the server tree, the tool bar with the browse below it.
constexpr uint16_t kTopBand = 250, kFieldsPanel = 251, kBrowsePanel = 252;
constexpr int kTopBandHeight = 330, kFieldsWidth = 380, kTreeWidth = 240;
// The server tree (the band's middle column, docked left after the fields' column): "Clientes" and "Produtos" load their
// children when opened ("Papel" under "Produtos" loads its own too); a move of the selection to
// "Arquivo morto" is refused, any other is approved and comes back in the window's title.
constexpr uint16_t kDemoTree = 280;
// On the folder's first page: a chart of a line and a bar series. The series are created when the
// form first reports its state, and filled once both ids have come back.
constexpr uint16_t kDemoChart = 460;
struct ChartSeriesSpec {
    int type;
    const char* name;
    uint32_t colour;
    double values[6];
};
constexpr ChartSeriesSpec kChartSeries[] = {{1, "Receitas", 0x00B000, {12, 18, 15, 22, 27, 25}},
                                            {4, "Despesas", 0x0000C0, {10, 11, 14, 13, 17, 19}}};
constexpr const char* kChartMonths[] = {"Jan", "Fev", "Mar", "Abr", "Mai", "Jun"};
// The second form, a dialog opened by the popup's "Rolagem": a scroll box of more edit fields
// than fit.
constexpr uint16_t kMenuScroll = 220;
constexpr uint16_t kScrollForm = 221;
constexpr uint16_t kScrollBox = 222;
constexpr uint16_t kScrollFirstField = 223;
constexpr int kScrollFields = 12;
// The third form, a dialog opened by the popup's "Quadro": a paint panel (483) in a scroll area
// (482) with three columns ("A fazer", "Fazendo", "Feito", container shapes 10 to 12) and three
// pieces (shapes 1 to 3) the user drags between them. A drop into another column is answered by
// placing the piece in that column's next free slot and naming the move in the dialog's title.
constexpr uint16_t kMenuPaint = 480;
constexpr uint16_t kPaintForm = 481;
constexpr uint16_t kPaintArea = 482;
constexpr uint16_t kPaintPanel = 483;
constexpr int kPaintColumns = 3, kPaintPieces = 3;
constexpr int kPaintFirstColumn = 10;
// The fourth page: panels, a splitter, a main dock with two window docks and a tab strip.
constexpr uint16_t kPanelsPage = 400;
constexpr uint16_t kPanelsSplitter = 401;
constexpr uint16_t kPanelsLeft = 402;
constexpr uint16_t kPanelsRight = 403;
constexpr uint16_t kPanelsTabs = 404;
constexpr uint16_t kPanelsMainDock = 405;
constexpr uint16_t kPanelsCentral = 406;
constexpr uint16_t kPanelsDocks[] = {407, 408};
constexpr uint16_t kPanelsDockContents[] = {409, 410};

// The print previews' dialog opened by "Visualizar..." on the folder's first page.
constexpr uint16_t kPreviewButton = 620;
constexpr uint16_t kPreviewForm = 621;
constexpr uint16_t kPreviewSpool = 622;
constexpr uint16_t kPreviewPage = 623;
// The sample report page's body lines, below its header and above its rule.
constexpr const char* kPreviewReportRows[] = {"Pedido  Cliente                 Valor", "000101  Mercado Central      1.250,00",
                                              "000102  Padaria Estrela        310,40", "000103  Oficina Silva          987,15"};

// ---- the 4GL screen (object ids 640 to 679) ----
constexpr uint16_t kFourGLMain = 640;
constexpr uint16_t kFourGLWindow = 641;
constexpr int kFourGLWindowLines = 12, kFourGLWindowColumns = 60;
constexpr const char* kFourGLFormName = "cliente";
struct FormLine4GL {
    int line, column;
    const char* text;  // cp1252
};
constexpr FormLine4GL kFourGLFormLines[] = {
    {1, 2, "Cadastro de clientes"},
    {3, 2, "CEP.......: [         ]"},
    {4, 2, "Nome......: [                              ]"},
    {5, 2, "Observa\xE7\xE3o: [                    ]"},
    {6, 2, "Valor.....: [          ]"},
};
// A field of the form: its cell (the column of its opening bracket), width, type text and lines
// (ZR_4GLCREATEEDITALIAS), its attributes and the data type letter of its values.
struct Field4GL {
    uint16_t id;
    int line, column, width;
    const char* name;
    const char* type = "";
    int lines = 1;
    char dataType = 'C';
    const char* picture = "";
    bool upshift = false;
    const char* comment = "";
    int colour = 0;  // ZR_4GLATRIBUTE's colour code, 0 for none
    bool input = true;  // asked for by "Incluir"
    const char* items = "";  // the extra text (a radio group's items)
};
constexpr uint16_t kFourGLPostalCode = 642, kFourGLName = 643, kFourGLNote = 644, kFourGLAmount = 645;
constexpr Field4GL kFourGLFields[] = {
    {kFourGLPostalCode, 3, 14, 9, "cep", "", 1, 'C', "#####-###", false, "CEP: oito d\xEDgitos"},
    {kFourGLName, 4, 14, 30, "nome", "", 1, 'C', "", true, "Nome do cliente"},
    {kFourGLNote, 5, 14, 20, "obs", "", 1, 'T', "", false, "Observa\xE7\xE3o: ao encher abre a linha longa"},
    {kFourGLAmount, 6, 14, 10, "valor", "", 1, 'N', "", false, "Valor em reais", 7},
};
struct MenuOption4GL {
    const char* caption;
    const char* key;
    const char* comment;
    bool column = false;  // no standard caption: shown in the menu column, not on the toolbar
};
constexpr MenuOption4GL kFourGLMenu[] = {
    {"Incluir", "incluir", "Inclui um cliente"},
    {"Consultar", "consultar", "Mostra o cliente inclu\xED" "do"},
    {"Fim", "fim", "Termina o programa"},
    {"Limpar", "limpar", "Limpa a linha de mensagem", true},
    {"Perguntar", "p", "Pergunta se o cliente confirma", true},
    {"Anotar", "a", "Pede uma nota", true},
};
// "Perguntar" asks with the program's question box (ZR_4GLWINBUTTON), "Anotar" with a prompt on
// the window's line kFourGLPromptLine (a new object from kFourGLFirstPrompt on, one a prompt).
constexpr const char* kFourGLQuestion = "Confirma o cliente?";
constexpr const char* kFourGLQuestionButtons[] = {"Sim", "N\xE3o", "Cancelar"};
constexpr const char* kFourGLPromptText = "Nota: ";
constexpr int kFourGLPromptLength = 20, kFourGLPromptLine = 10;
constexpr uint16_t kFourGLFirstPrompt = 650, kFourGLPrompts = 29;

// ---- the 4GL screen's check box, radio group and display array (object ids 680 to 719) ----
// Beside the text fields, shown by the server (no input): a check box "Urgente" (680, checked), a
// radio group "Tipo" (681, "Pessoa juridica" selected) and, right of them, a display array (690)
// of three screen lines of an order number and its amount (682 to 687) over the eight orders of
// kFourGLOrders. Its scroll bar's keys ("DOWN", "UP", "NEXTPAGE", "PREVPAGE", "CONTROL-HOME",
// "CONTROL-END"), answered to the menu's wait, scroll the orders; the top line is the current row.
constexpr uint16_t kFourGLUrgent = 680, kFourGLKind = 681, kFourGLFirstOrderField = 682, kFourGLOrders4GL = 690;
constexpr int kFourGLOrderLines = 3, kFourGLOrderTop = 8;
constexpr const char* kFourGLOrders[][2] = {{"000101", "1.250,00"}, {"000102", "310,40"}, {"000103", "987,15"},
                                            {"000104", "45,00"},    {"000105", "2.300,00"}, {"000106", "12,90"},
                                            {"000107", "640,00"},   {"000108", "77,70"}};
constexpr int kFourGLOrderRows = int(std::size(kFourGLOrders));
constexpr FormLine4GL kFourGLChoiceLines[] = {
    {7, 2, "Urgente...: [ ]"},
    {8, 2, "Tipo......:"},
    {7, 36, "Pedido  Valor"},
};
// The orders' array as the demo scrolls it.
struct FourGLOrderList {
    int top = 0;  // the order on the first screen line
    // The messages that show the orders from `top` on, the scroll bar and the current row.
    std::vector<Message> show() const;
    // A scroll bar key moves the orders and answers with `show` and the menu's wait; any other key
    // is not the list's (false).
    bool scroll(const std::string& key, std::vector<Message>& pack);
};
// The check box, the radio group and the array with their lines, values and orders, appended to
// the form's messages.
void addFourGLChoices(std::vector<Message>& m);

constexpr uint16_t kFileButton = 440;
constexpr uint16_t kOpenSave = 441;

// The question before the form closes (cp1252), and the wait dialog's text while "Sobre" is answered.
constexpr const char* kCloseQuestion = "Deseja fechar o formul\xE1rio?";
constexpr const char* kContinueQuestion = "Continuar?";
constexpr const char* kWaitText = "Consultando o servidor...";
constexpr int kSlowAnswerMs = 1500;

// WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX
constexpr int32_t kFormStyle = 0x00CB0000;

struct Options {
    std::string title = "lumenfront - demonstra\xE7\xE3o";  // cp1252, as the wire carries it
    bool echo = false;  // print every message of the client on stdout
    bool askBeforeClosing = false;  // a yes/no message box before the form closes
    // A click on "Título" asks "Continuar?" (a message box with Ok) inside the click's exchange;
    // the click is answered once the box has its answer.
    bool boxInsideClick = false;
    // Asked with the number of each click on "Título" (from 1): true makes that click ask
    // "Continuar?" as boxInsideClick does (a box inside one click of a stream, and not the others).
    std::function<bool(int)> boxInsideClickNumber;
    // A server that stops answering: once this says so of a message of the client, the server
    // reads on but answers nothing more (not that message either) until the client closes.
    std::function<bool(const Message&)> silentAfter;
    // Called with every message of the client before the server takes it up. A server that stops
    // for a while (a real one stopped by a signal and continued later) blocks in it, reading
    // nothing meanwhile; a test also notes there what reaches the server.
    std::function<void(const Received&)> onReceived;
    // The server's own timer (0: none): every so many milliseconds, once its last one has its
    // answer, the server sends the meter's next position (ZR_SETMETERPOSITION, waited) on its own,
    // whatever the client is doing; it reaches the client inside its next exchange.
    int meterEveryMs = 0;
    // A server that thinks before it consents to a move of the tree's selection or a change of the
    // folder's page (0: it answers at once): the verdict waits this long, then the meter speaks
    // (its waited ZR_SETMETERPOSITION goes out inside the exchange of the request), and the
    // verdict follows the meter's answer. A request for consent that comes meanwhile is answered
    // at once.
    int consentDelayMs = 0;
    // How many times the meter speaks while the server thinks (each one once the last has its
    // answer, all inside the request's exchange; at least once).
    int consentMeters = 1;
    // A close request of the form or the workspace is taken up only once the meter has spoken
    // inside its exchange (a waited ZR_SETMETERPOSITION of the server's own, as its timer may send
    // it at any time) and had its answer: then the form ends as usual.
    bool meterBeforeEnd = false;
    // The folder's page (number from 1) the server does not let the user change to; 0: none.
    int refusedPage = 0;
    // A server at a distance (0: it answers at once): every message of the client that waits for
    // its answer is taken up (and so answered) only this many milliseconds after it came, the 4GL
    // screen's too.
    int answerDelayMs = 0;
    // Where the form stands: in the workspace of a folder that is the session's top window (the
    // demonstration), or as a top-level window of its own, a form (ZR_CREATEFORM) or a dialog
    // (ZR_CREATEDIALOG) with the session as its parent and no workspace. ("Rolagem" and "Quadro"
    // open in the workspace: not on a top-level form.)
    enum class Window { Workspace, TopLevelForm, TopLevelDialog } window = Window::Workspace;
    // The list box ("Cor") asks for its double clicks (ZR_HASSRVDBLCLICK): each reaches the server
    // as ZR_DBLCLICK, answered at once.
    bool listBoxDoubleClicks = false;
};

// The program the client's announcement (ZR_REMOTESTARTED) names; empty when it names none.
std::string announcedProgram(const std::string& body);
// Whether the announced program is a 4GL one (its name ends in ".4gl", without case).
bool isFourGLProgram(const std::string& program);
// The form's messages (ZR_4GLINITFORM, its lines and fields, ZR_4GLENDDISPLAYFORMLINE), appended.
void addFourGLForm(std::vector<Message>& m);
// The 4GL screen in one pack: main window, window, form, ring menu, then the menu's wait.
std::vector<Message> fourGLScreenMessages(const Options& options);
// The message line's text after "Incluir" took these values (by field id; cp1252).
std::string fourGLMessageAfterInput(const std::map<uint16_t, std::string>& values);
// Serves the 4GL screen on a session whose announcement named a 4GL program.
void serveFourGL(Session& session, const Options& options);
// What both screens do first with each message read: echo it when asked, tell the test
// (onReceived), and go silent when the test's silentAfter says so - read on without a word until
// the client closes. True when it went silent (the screen has nothing more to do).
bool heardOrSilent(Session& session, const Options& options, const Received& received);

// The status text of the demonstration's workspace (cp1252; parts separated by tabs).
inline const char* const kStatus = "Pronto\tServidor de demonstra\xE7\xE3o";

// The messages that build the workspace and start the form (one data pack).
std::vector<Message> formMessages(const Options& options);
// The messages that build, show and activate the second form, a dialog (one data pack): a scroll
// box of kScrollFields numbered character fields, each below the one before, taller than the box.
std::vector<Message> scrollFormMessages();
// The second form's title after its field `fieldId` sent `value` (cp1252).
std::string scrollTitleAfterEdit(uint16_t fieldId, const Variant& value);
// The messages that build, show and activate the paint board dialog (one data pack).
std::vector<Message> paintFormMessages();
// The place of the piece in the column's slot (0 the first), and the dialog's title after a piece
// went into a column (cp1252).
std::pair<int, int> paintSlot(int column, int slot);
std::string paintTitleAfterDrop(int piece, int column);
// The print previews' dialog in packs: the first builds the dialog, the spool preview with its
// sample report page and the page view; each later one sets up the page view and ends with a
// message the client answers; the last shows and activates the dialog.
std::vector<std::vector<Message>> previewFormPacks();
// The title after `clicks` clicks on a button with this caption (cp1252).
std::string titleAfterClick(const Options& options, const std::string& caption, int clicks);

// The caption of the multi-button's entry `number` (from 1; empty for none).
std::string shortcutCaption(int number);

// The title after a field, the check box, the combo box or the list box sent `value` (a typed
// value as the wire carries it): the control's label and the value as text (cp1252; the chosen
// entry's text for the combo and list boxes).
std::string titleAfterEdit(const Options& options, uint16_t fieldId, const Variant& value);

// The label's text once radio option `number` (from 1) was chosen (cp1252; the prompt for none).
std::string labelAfterChoice(int number);
// The label's text once the open/save dialog answered (cp1252): the chosen path, or that none was.
std::string labelAfterFile(bool accepted, const std::string& path);
// The server folder "DEMO" the dialog shows: the answer to a folder request (root, folder) and to a
// file request (root, folder followed by the mask).
std::string demoFolders(const std::string& root, const std::string& folder);
std::string demoFiles(const std::string& root, const std::string& folderAndMask);

// The title after the calendar's date (a serial, day 0 on 30 December 1899) or the work-time
// mask was read back.
std::string titleAfterDate(const Options& options, double serial);
std::string titleAfterMask(const Options& options, const std::string& mask);
// The title after a click on the scheduling grid read the cursor's row (from 1) back.
std::string titleAfterGridRow(const Options& options, int row);
// The scheduling grid's intervals: row and columns from 1 (end exclusive), one hour a column.
struct SchedInterval {
    int row, start, end;
};
std::vector<SchedInterval> schedIntervals();

// Serves the demonstration on a connected session: sends the form once the client has announced
// itself (or stayed quiet for a moment), answers every other waiting message, reacts to clicks and
// to the close request, and ends with ZR_QUIT once the form's activation is answered.
void serve(Session& session, const Options& options);

// Adds the serving step to a script (after any handshake steps).
Script& addDemo(Script& script, const Options& options);

}  // namespace ts::demo
