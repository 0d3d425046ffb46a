// Buffers the system libraries of this program never free: the xcb platform's D-Bus connection, and
// the sound server's client context the multimedia back end leaves when no sound server runs. The
// sound libraries unload helper modules before the leak check, so their allocations are traced by
// the slow unwinder (the fast one stops at the unloaded module and the suppressions cannot match).
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libpulse.so\n"; }
