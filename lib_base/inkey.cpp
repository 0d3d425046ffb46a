#include "lib_base/inkey.h"

namespace {

struct Row {
    int key;
    int none, shift, alt, ctrl, ctrlKeypad;
};

constexpr int kAltLetters[26] = {286, 304, 302, 288, 274, 289, 290, 291, 279, 292, 293, 294, 306,
                                 305, 280, 281, 272, 275, 287, 276, 278, 303, 273, 301, 277, 300};

struct Table {
    Row rows[66];
    int count = 0;
    constexpr Table() : rows{} {
        auto add = [this](Row r) { rows[count++] = r; };
        for (int c = 'A'; c <= 'Z'; ++c) add({c, c, 0, kAltLetters[c - 'A'], c - 64, 0});
        for (int c = '1'; c <= '9'; ++c) add({c, c, 0, 0, 50 + (c - '1'), 62 + (c - '1')});
        add({'0', 48, 0, 0, 59, 71});
        add({'_', 95, 0, 0, 60, 0});
        add({'=', 61, 0, 0, 61, 0});
        const int arrows[4] = {inkey::KeyLeft, inkey::KeyUp, inkey::KeyRight, inkey::KeyDown};
        for (int i = 0; i < 4; ++i) add({arrows[i], arrows[i], 0, 0, 72 + i, 76 + i});
        for (int i = 0; i < 10; ++i) add({inkey::KeyF1 + i, 112 + i, -10 - i, -30 - i, -20 - i, 0});
        add({inkey::KeyF1 + 10, 122, -42, -46, -44, 0});
        add({inkey::KeyF1 + 11, 123, -43, -47, -45, 0});
        for (int i = 12; i < 24; ++i) add({inkey::KeyF1 + i, 112 + i, 0, 0, 0, 0});
    }
};

constexpr Table kTable;
static_assert(kTable.count == 66);

} // namespace

int keyToInkey(int key, int modifiers) {
    if (modifiers == 0 && ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))) return key;
    for (const Row& r : kTable.rows) {
        if (r.key != key) continue;
        switch (modifiers) {
        case 0: return r.none;
        case inkey::ShiftModifier: return r.shift;
        case inkey::AltModifier: return r.alt;
        case inkey::ControlModifier: return r.ctrl;
        case inkey::ControlModifier | inkey::KeypadModifier: return r.ctrlKeypad;
        default: return 0;
        }
    }
    return 0;
}
