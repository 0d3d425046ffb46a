#pragma once
// True while a server message box is open: the message-box hook sets it when the box opens and
// clears it when the box is answered. Controls that report at once (the slider) keep still then.
inline bool messageBoxOpen = false;
