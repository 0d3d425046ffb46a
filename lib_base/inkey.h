#pragma once
// Key presses as the server's xBase key codes (the values of its INKEY()).

namespace inkey {
// Qt's key and modifier values, which the widgets hand over.
constexpr int KeyLeft = 0x01000012, KeyUp = 0x01000013, KeyRight = 0x01000014, KeyDown = 0x01000015;
constexpr int KeyF1 = 0x01000030; // F2 .. F24 follow in order
constexpr int ShiftModifier = 0x02000000;
constexpr int ControlModifier = 0x04000000;
constexpr int AltModifier = 0x08000000;
constexpr int KeypadModifier = 0x20000000;
} // namespace inkey

// The server's code of a key with its modifiers (one of none, Shift, Alt, Ctrl or Ctrl with the
// keypad flag); 0 when the key or the combination has no code.
int keyToInkey(int key, int modifiers);
