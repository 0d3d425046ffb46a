#pragma once
// The wire as a person reads it: frames (plain or zlib-compressed), data packs and message packs
// turned into protocol trace lines, each followed by every field of the message with its kind, name
// and value. Used by the lf-decode tool.
#include <cstdint>
#include <string>
#include <string_view>

struct WireDecodeOptions {
    // Milliseconds since the epoch for the trace lines' time; 0: now.
    int64_t timeMs = 0;
    // The thread number shown in the trace lines.
    unsigned threadId = 0;
    // Bytes of a binary field shown in hex before "...".
    size_t hexBytes = 48;
    // The code whose answer fields an answer (ZR_RETURN | BIT_END | BIT_COMMIT) carries; 0: unknown,
    // the answer is shown in hex.
    uint16_t answerOf = 0;
};

// Decodes the bytes: one or more frames (a 32-bit word, bit 31 marking zlib compression), or a bare
// data pack (starting with the magic 21 AB). Faults of the input become "!!" lines; decoding goes on
// with the next message where it can.
std::string decodeWire(std::string_view bytes, const WireDecodeOptions& options = {});

// One message: its trace line and its fields. The body is the message's bytes after its 4-byte
// header. A received code prints a "[__R]" line, a sent code "[S__]" or "[SW>]".
std::string decodeMessage(uint16_t objectId, uint16_t code, std::string_view body,
                          const WireDecodeOptions& options = {});

// Hex text ("0A FF ...") or raw bytes: when the text holds only hex digits, blanks and line breaks
// it is read as hex, else returned as it is.
std::string bytesFromHexOrRaw(std::string_view text);
