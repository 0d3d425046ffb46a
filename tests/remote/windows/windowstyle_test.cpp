// Window styles of the server's forms and dialogs to the toolkit's window flags.
#include "remote/windows/windowstyle.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowStyleTest, FormFlags) {
    using namespace winstyle;
    struct Case {
        uint32_t style;
        int flags;
        bool clears;
    } cases[] = {
        {Caption | SysMenu | MinimizeBox | MaximizeBox, 0x1 | 0x2000 | 0x4000 | 0x8000, true},
        {Caption | SysMenu | MinimizeBox, 0x1 | 0x2000 | 0x4000, true},
        {Caption | SysMenu | MaximizeBox, 0x1 | 0x2000 | 0x8000, true},
        {Caption, 0x1, true},
        // a border alone is no caption: frameless, and type-ahead is kept
        {Border, 0x1 | 0x800, false},
        {Border | SysMenu | MinimizeBox, 0x1 | 0x800, false},
        {Popup | Caption | SysMenu, 0x1 | 0x800, false},
        {0, 0x1 | 0x800, false},
        // a modal frame has a title bar, but a system menu only with WS_SYSMENU
        {ModalFrame, 0x1 | 0x2001100, true},
        {ModalFrame | Popup, 0x1 | 0x2001100, true},
        {ModalFrame | SysMenu | MaximizeBox, 0x1 | 0x2001100 | 0x2000 | 0x8000, true},
    };
    for (const Case& c : cases) {
        TWindowStyleFlags f = windowFlagsForStyle(c.style);
        EXPECT_EQ(int(f.flags), c.flags) << std::hex << c.style;
        EXPECT_EQ(f.clearInputBuffer, c.clears) << std::hex << c.style;
    }
}

TEST(WindowStyleTest, DialogFlags) {
    using namespace winstyle;
    struct Case {
        uint32_t style;
        int flags;
    } cases[] = {
        {Control, 0x100},
        {Control | Caption | SysMenu | ModalFrame, 0x100 | 0x1000},
        {Control | Border, 0x100},
        {ModalFrame, 0x2001100},
        {ModalFrame | SysMenu | MinimizeBox | MaximizeBox, 0x2001100 | 0x2000},
        {Caption, 0x1000},
        {Caption | SysMenu | MinimizeBox, 0x1000 | 0x2000},
        {Popup | Caption | SysMenu, 0x800},
        {Border | SysMenu, 0x800},
        {0, 0x800},
    };
    for (const Case& c : cases) EXPECT_EQ(int(dialogFlagsForStyle(c.style)), c.flags) << std::hex << c.style;
}

}  // namespace
