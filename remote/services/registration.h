#pragma once
// Gives every session its local services: the file manager and the line reader on the session
// thread, the token and HTTPS hook in the session hook's HSM slot, the dial-up object of
// ZR_CREATERAS. Call once before the first session starts.
void registerServiceHooks();
