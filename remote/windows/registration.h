#pragma once
// Enters the window, dialog and push-button hooks in the component factory's table and makes the
// align layout the layout of every container whose children the server docks. Call once before
// the first session starts. Fills the session hook's message-box, wait-dialog and help-text
// slots and makes the message box the client's own critical dialog.
void registerWindowHooks();
