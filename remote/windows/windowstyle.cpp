#include "remote/windows/windowstyle.h"

namespace {
constexpr int kFixedFrame = 0x100;       // Qt::MSWindowsFixedSizeDialogHint
constexpr int kCustomFrame = 0x2000000;  // Qt::CustomizeWindowHint
bool hasCaption(uint32_t style) { return (style & winstyle::Caption) == winstyle::Caption; }
}  // namespace

TWindowStyleFlags windowFlagsForStyle(uint32_t style) {
    TWindowStyleFlags r;
    Qt::WindowFlags f = Qt::Window;
    bool frameless = false;
    if (style & winstyle::ModalFrame) {
        f |= Qt::WindowFlags(kFixedFrame | Qt::WindowTitleHint | kCustomFrame);
    } else if ((style & winstyle::Popup) || !hasCaption(style)) {
        f |= Qt::FramelessWindowHint;
        frameless = true;
        r.clearInputBuffer = false;
    }
    if ((style & winstyle::SysMenu) && !frameless) {
        f |= Qt::WindowSystemMenuHint;
        if (style & winstyle::MinimizeBox) f |= Qt::WindowMinimizeButtonHint;
        if (style & winstyle::MaximizeBox) f |= Qt::WindowMaximizeButtonHint;
    }
    r.flags = f;
    return r;
}

Qt::WindowFlags dialogFlagsForStyle(uint32_t style) {
    Qt::WindowFlags f;
    if (style & winstyle::Control) {
        f |= Qt::WindowFlags(kFixedFrame);
        if (hasCaption(style)) f |= Qt::WindowTitleHint;
    } else if (style & winstyle::ModalFrame) {
        f |= Qt::WindowFlags(kFixedFrame | Qt::WindowTitleHint | kCustomFrame);
        if (style & winstyle::SysMenu) f |= Qt::WindowSystemMenuHint;
    } else if (!(style & winstyle::Popup) && hasCaption(style)) {
        f |= Qt::WindowTitleHint;
        if (style & winstyle::SysMenu) f |= Qt::WindowSystemMenuHint;
    } else {
        f |= Qt::FramelessWindowHint;
    }
    return f;
}
