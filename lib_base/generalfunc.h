#pragma once
// Free helpers shared by the base library and its users: rounding, digit strings, wildcard
// matching, path normalisation, numeric address text, the operating-system identity and the byte
// scrambler of the archive format. Dates: datefunc.h; code pages: localefunc.h; CRC-32: crc32.h.

class tString;

// Rounds to 12 decimal places, halves away from zero.
double roundNumber(double x);

// The fixed-point digit string of x with `decimals` digits after the point, rounded half away from
// zero (no point, no sign; "0" for zero; empty when x rounds to nothing) into buffer (at most
// size - 1 characters), with the position of the decimal point in *point and the sign (1 negative)
// in *sign. The buffer must hold at least 31 bytes. Does not depend on the process locale.
void formatDigits(double x, int decimals, int* point, int* sign, char* buffer, int size);

// True when the whole text matches the pattern: '*' any run of characters (none included), '?' any
// one character, other characters equal ignoring case (ASCII). An empty pattern matches any text.
bool wildcardMatch(const char* text, const char* pattern);
// The same from text position pos and pattern position ppos; *end (when not null) receives the text
// position where matching ended. Time is bounded by text length x pattern length.
bool wildcardMatchAt(const char* text, int pos, const char* pattern, int ppos, int* end);

// Lower-cases the path when `lower` is set and the program-language value is not 2, then turns
// every '/' into '\', in place.
void normalizePath(tString& path, bool lower);

// Numeric text of an address: family 2 (IPv4, 4 address bytes) or 23 (IPv6, 16 bytes). Returns the
// buffer, or null for another family; the buffer holds an empty text when the address has no
// numeric form. *error (when given) receives the resolver's result (0 on success).
char* inetNtop(int family, const void* address, char* buffer, int size, int* error = nullptr);

// Operating-system code of the running system and its name (the broker hello, the remote
// information answer). Codes 0-25; any other code has the empty name.
int getOSVersion();
const char* getOSVersionName();
const char* osVersionName(int code);
// Windows version checks answer false on other systems.
bool isWindowsVersionAtLeast(int major, int minor, int servicePack);

// XORs the buffer with the key, leaving one buffer byte unchanged after each full pass over the key.
// Applying it twice with the same key restores the buffer. An empty key changes nothing.
void scrambleXor(const unsigned char* key, int keyLength, unsigned char* buffer, int length);
