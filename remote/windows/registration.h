#pragma once
// Enters the window, dialog, push-button, menu, check-box, combo-box, slider, spin-box, bitmap,
// image-button, H-button, tool-box, multi-button, workspace-folder, workspace, folder, folder-page
// and group-box hooks (and the menus', combo box's and image buttons' accessibility) in the
// component factory's table and makes the align layout the layout of every container whose
// children the server docks. Fills the session hook's message-box, wait-dialog, help-text and
// GUI-command slots (the last with the parent lookup of server-opened sessions) and makes the message
// box the client's own critical dialog. Call once before the first session starts.
void registerWindowHooks();
