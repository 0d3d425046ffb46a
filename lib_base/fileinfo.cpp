#include "lib_base/fileinfo.h"

void tFileInfo::AttributeText(tString& out) const {
    static const struct {
        uint32_t bit;
        char letter;
    } order[] = {{fattr::N, 'N'}, {fattr::H, 'H'}, {fattr::S, 'S'}, {fattr::A, 'A'}, {fattr::D, 'D'},
                 {fattr::C, 'C'}, {fattr::R, 'R'}, {fattr::E, 'E'}, {fattr::I, 'I'}, {fattr::O, 'O'},
                 {fattr::P, 'P'}, {fattr::Z, 'Z'}, {fattr::T, 'T'}, {fattr::V, 'V'}};
    out = "";
    for (const auto& o : order)
        if (attributes & o.bit) out += o.letter;
}

uint32_t AttributesFromWin32(uint32_t w) {
    constexpr uint32_t kept = fattr::R | fattr::H | fattr::S | fattr::D | fattr::A | fattr::N | fattr::T |
                              fattr::Z | fattr::P | fattr::C | fattr::O | fattr::I;
    uint32_t a = w & kept;
    if (w & 0x4000) a |= fattr::E;
    if (w & 0x08) a |= fattr::V;
    return a;
}

uint32_t AttributesFromFilterLetters(const char* letters) {
    uint32_t a = 0;
    for (const char* p = letters; p && *p; ++p) {
        switch (*p | 0x20) {
        case 'a': a |= fattr::A; break;
        case 'c': a |= fattr::C; break;
        case 'd': a |= fattr::D; break;
        case 'e': a |= fattr::E; break;
        case 'h': a |= fattr::H; break;
        case 'i': a |= fattr::I; break;
        case 'n': a |= fattr::N; break;
        case 'o': a |= fattr::O; break;
        case 'p': a |= fattr::P; break;
        case 'r': a |= fattr::R; break;
        case 's': a |= fattr::S; break;
        case 't': a |= fattr::T; break;
        case 'x': a |= fattr::Z; break;
        default: break;
        }
    }
    return a;
}
