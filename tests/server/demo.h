// The demonstration form: a script for the test server that opens a window with a few push
// buttons docked by the align layout, answers their clicks by changing the window's title and ends
// the session when the window is closed. `lf-testserver --demo` serves it, the README's run
// command starts it when no server is configured, and the form tests drive it on the offscreen
// platform.
//
// The program runs in a workspace: a folder of tabs (the session's top window, object id 90) with
// one workspace (91) whose status bar shows two parts. The form (object id 100) is a dialog inside
// that workspace. It holds four buttons: "Título" docked at the top, "Contar" at the left, "Sobre"
// at the right and "Fechar" at the bottom; below "Título" four edit fields docked at the top: a
// name (upper case), a date, an amount and a yes/no field; and a folder of two pages ("Geral" with
// the button "Olá", "Detalhes") filling the client area, whose tab changes the server consents to.
// The value a field sends when it is left comes back in the form's title. A click on "Fechar", the
// form's close button, Escape or the workspace's close button ends the form: the server sends
// ZR_FORMEND, waits for the form's activation to be answered, frees the form and quits the session.
#pragma once
#include "tests/server/server.h"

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
constexpr uint16_t kPages = 120;
constexpr uint16_t kFirstPage = 121;
constexpr uint16_t kSecondPage = 122;

// Codes the demonstration speaks.
constexpr uint16_t kAnnounce = 0x823E;  // ZR_REMOTESTARTED
constexpr uint16_t kCreateForm = 0x002E;
constexpr uint16_t kCreateDialog = 0x0207;
constexpr uint16_t kCreateWorkspaceFolder = 0x0236;
constexpr uint16_t kCreateWorkspace = 0x021D;
constexpr uint16_t kStatusText = 0x025E;
constexpr uint16_t kCreateFolder = 0x002C;
constexpr uint16_t kCreateFolderPage = 0x002D;
constexpr uint16_t kFolderChange = 0x8061;
constexpr uint16_t kWorkspaceClose = 0x8237;
constexpr uint16_t kCreatePushButton = 0x0043;
constexpr uint16_t kSetParentWindow = 0x00E9;
constexpr uint16_t kSetStyle = 0x00F1;
constexpr uint16_t kSetText = 0x00F2;
constexpr uint16_t kSetBounds = 0x00C6;
constexpr uint16_t kSetCentered = 0x00CA;
constexpr uint16_t kEscClose = 0x0058;
constexpr uint16_t kSetAlign = 0x00BE;
constexpr uint16_t kHasSrvClick = 0x0085;
constexpr uint16_t kShow = 0x00F7;
constexpr uint16_t kShowWindow = 0x00F8;
constexpr uint16_t kSetFolderOption = 0x00D8;
constexpr uint16_t kFormActivate = 0x8062;
constexpr uint16_t kFormEnd = 0x0063;
constexpr uint16_t kFree = 0x0167;
constexpr uint16_t kClick = 0x8021;
constexpr uint16_t kSysClose = 0x80FA;
constexpr uint16_t kWindowHasFocus = 0x84C5;
constexpr uint16_t kRefresh = 0x00B6;
constexpr uint16_t kPulseServer = 0x01DC;
constexpr uint16_t kSendPingInfo = 0x0479;
constexpr uint16_t kCreateGet = 0x002F;
constexpr uint16_t kSetPicture = 0x00EB;
constexpr uint16_t kPlaceholder = 0x2199;
constexpr uint16_t kUpdateClientValue = 0x0135;
constexpr uint16_t kUpdateGetServerValue = 0x0208;
constexpr uint16_t kSetCenturyOn = 0x00CB;

// WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX
constexpr int32_t kFormStyle = 0x00CB0000;

struct Options {
    std::string title = "lumenfront - demonstra\xE7\xE3o";  // cp1252, as the wire carries it
    bool echo = false;  // print every message of the client on stdout
};

// The status text of the demonstration's workspace (cp1252; parts separated by tabs).
inline const char* const kStatus = "Pronto\tServidor de demonstra\xE7\xE3o";

// The messages that build the workspace and start the form (one data pack).
std::vector<Message> formMessages(const Options& options);
// The title after `clicks` clicks on a button with this caption (cp1252).
std::string titleAfterClick(const Options& options, const std::string& caption, int clicks);

// The title after a field sent `value` (a typed value as the wire carries it): the field's label
// and the value as text (cp1252).
std::string titleAfterEdit(const Options& options, uint16_t fieldId, const Variant& value);

// Serves the demonstration on a connected session: sends the form once the client has announced
// itself (or stayed quiet for a moment), answers every other waiting message, reacts to clicks and
// to the close request, and ends with ZR_QUIT once the form's activation is answered.
void serve(Session& session, const Options& options);

// Adds the serving step to a script (after any handshake steps).
Script& addDemo(Script& script, const Options& options);

}  // namespace ts::demo
