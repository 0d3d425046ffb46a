// lf-decode: shows captured protocol bytes as trace lines with every field of every message.
//
//   lf-decode [FILE]      FILE (or standard input, or "-") holds one or more frames as captured
//                         on the wire, or a bare data pack, as raw bytes or as hex text.
#include "remote/messages/wire_decoder.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    if (argc > 2 || (argc == 2 && (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help")))) {
        std::fprintf(stderr, "usage: %s [FILE|-]\n"
                             "Decodes protocol frames (plain or compressed) or a data pack, as raw bytes or hex text,\n"
                             "into trace lines with every field of every message.\n",
                     argv[0]);
        return 2;
    }
    std::string data;
    if (argc == 2 && std::strcmp(argv[1], "-") != 0) {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
            return 1;
        }
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
        data.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    }
    const std::string text = decodeWire(bytesFromHexOrRaw(data));
    std::fwrite(text.data(), 1, text.size(), stdout);
    return text.find("!! ") == std::string::npos ? 0 : 1;
}
