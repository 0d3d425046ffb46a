#pragma once
// Serial port settings with termios, in the encoding the server uses (the Windows DCB values).

struct termios;

namespace platform {

struct SerialSettings {
    int baud = 9600;
    int parity = 0;     // 0 none, 1 odd, 2 even, 3 mark, 4 space
    int dataBits = 8;   // 5 to 8
    int stopBits = 0;   // 0 one, 1 one and a half (two on this system), 2 two
    int readTimeoutMs = 1000;
};

// Parses "baud,parity,data,stop[,timeout]"; fewer than four fields give the defaults.
SerialSettings parseSerialSettings(const char* text);

// Fills terminal attributes for the settings (raw mode); false for values the port cannot take.
bool serialTermios(termios& t, const SerialSettings& settings);

// Puts the port in raw mode with the settings; a read returns at once when bytes are waiting,
// else waits up to the read time-out for the first one. 0 or a Windows error number.
unsigned applySerialSettings(int fd, const SerialSettings& settings);

} // namespace platform
