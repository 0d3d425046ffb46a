// lf-decode: shows captured protocol bytes as trace lines with every field of every message.
//
//   lf-decode [--answer-of CODE] [FILE]
//       FILE (or standard input, or "-") holds one or more frames as captured on the wire, or a bare
//       data pack, as raw bytes or as hex text. With --answer-of, answers (ZR_RETURN) are shown with
//       the answer fields of that code (hex, e.g. 0x8067).
#include "remote/messages/wire_decoder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    WireDecodeOptions options;
    const char* file = nullptr;
    bool usage = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--answer-of") && i + 1 < argc) {
            char* end = nullptr;
            const unsigned long code = std::strtoul(argv[++i], &end, 16);
            usage = usage || *end || code == 0 || code > 0xFFFF;
            options.answerOf = static_cast<uint16_t>(code);
        } else if (!file && argv[i][0] != '-' ) {
            file = argv[i];
        } else if (!file && !std::strcmp(argv[i], "-")) {
            file = "-";
        } else {
            usage = true;
        }
    }
    if (usage) {
        std::fprintf(stderr, "usage: %s [--answer-of CODE] [FILE|-]\n"
                             "Decodes protocol frames (plain or compressed) or a data pack, as raw bytes or hex text,\n"
                             "into trace lines with every field of every message. Answers are shown with the answer\n"
                             "fields of CODE (hex) when given.\n",
                     argv[0]);
        return 2;
    }
    std::string data;
    if (file && std::strcmp(file, "-") != 0) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], file);
            return 1;
        }
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
        data.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    }
    const std::string text = decodeWire(bytesFromHexOrRaw(data), options);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return text.find("!! ") == std::string::npos ? 0 : 1;
}
