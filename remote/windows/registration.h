#pragma once
// Enters the window, dialog, push-button and menu hooks (and the menus' accessibility) in the component factory's table, puts
// the GUI-command hook in its session slot (with the parent lookup of server-opened sessions), and makes the
// align layout the layout of every container whose children the server docks. Call once before
// the first session starts.
void registerWindowHooks();
