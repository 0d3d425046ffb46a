#pragma once
// The server's window style bits (those of its Windows forms) and the window flags they give a
// form and a server dialog.
#include <QtCore/qnamespace.h>

#include <cstdint>

namespace winstyle {
constexpr uint32_t ModalFrame = 0x80;         // DS_MODALFRAME
constexpr uint32_t Control = 0x4000;          // DS_CONTROL: a dialog inside another
constexpr uint32_t MaximizeBox = 0x10000;     // WS_MAXIMIZEBOX
constexpr uint32_t MinimizeBox = 0x20000;     // WS_MINIMIZEBOX
constexpr uint32_t SysMenu = 0x80000;         // WS_SYSMENU
constexpr uint32_t Border = 0x800000;         // WS_BORDER
constexpr uint32_t Caption = 0xC00000;        // WS_CAPTION (border and title bar)
constexpr uint32_t Popup = 0x80000000;        // WS_POPUP
}  // namespace winstyle

struct TWindowStyleFlags {
    Qt::WindowFlags flags;
    // Whether the session's input buffer is to be cleared (every framed form drops type-ahead).
    bool clearInputBuffer = true;
};

// The flags of a form's window.
TWindowStyleFlags windowFlagsForStyle(uint32_t style);
// The flags of a server dialog (the dialog type itself is added by the toolkit); no minimize or
// maximize buttons.
Qt::WindowFlags dialogFlagsForStyle(uint32_t style);
