// A library of the kind the server's programs call on the client, built in several variants: the
// text shape (ZR_EXECINDLLRUN, ZR_EXECINDLLRUN2) or the sized shape (ZR_EXECINDLLRUN3) under the
// entry point's name, under its old upper-case name, or without any entry point.
#include "remote/services/libentry.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#define EXPORT extern "C" __attribute__((visibility("default")))

#if defined(LF_OLD_NAME)
#define ENTRY EXECINCLIENTDLL
#else
#define ENTRY ExecInClientDLL
#endif

#if defined(LF_NO_ENTRY)

EXPORT int ExecInClient(int procedure) { return procedure; }

#elif defined(LF_SIZED)

// 1 echoes the input bytes; 2 writes 16 bytes and reports 10; 3 reports a negative size; 4
// fills the buffer and reports more than it holds; 5 answers the room it was given (the result is
// the input's length); 13 fails.
EXPORT int ENTRY(int procedure, const char* input, int inputSize, char* output, int* outputSize) {
    const ExecInClientSizedEntry shape = &ENTRY;
    (void)shape;
    switch (procedure) {
    case 1:
        std::memcpy(output, input, size_t(inputSize < *outputSize ? inputSize : *outputSize));
        *outputSize = inputSize;
        return 1;
    case 2:
        std::memcpy(output, "0123456789ABCDEF", 16);
        *outputSize = 10;
        return 10;
    case 3:
        output[0] = 'x';
        *outputSize = -5;
        return 3;
    case 4:
        std::memset(output, 'y', size_t(*outputSize));
        *outputSize = 600000;
        return 4;
    case 5: *outputSize = std::snprintf(output, size_t(*outputSize), "%d", *outputSize); return inputSize;
    case 13: throw std::runtime_error("procedure 13");
    default: *outputSize = 0; return -1;
    }
}

#else

// 1 echoes the input text; 2 answers the room and the input's length ("room|length"); 3 fills
// the whole room; 13 fails. The result is the output's length, the room for 2 and 3.
EXPORT int ENTRY(int procedure, const char* input, char* output, int room) {
    const ExecInClientTextEntry shape = &ENTRY;
    (void)shape;
    switch (procedure) {
    case 1: std::strncpy(output, input, size_t(room)); return int(std::strlen(output));
    case 2: std::snprintf(output, size_t(room) + 1, "%d|%zu", room, std::strlen(input)); return room;
    case 3: std::memset(output, 'x', size_t(room)); return room;
    case 13: throw std::runtime_error("procedure 13");
    default: return -1;
    }
}

#endif
