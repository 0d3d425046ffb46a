#pragma once
// Enters the window, dialog, push-button, menu (with the menus' accessibility), check-box,
// combo-box, slider and spin-box hooks in the component factory's table and makes the align layout
// the layout of every container whose children the server docks. Call once before the first
// session starts.
void registerWindowHooks();
