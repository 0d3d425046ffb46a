#pragma once
// One directory entry as the file-system layer reports it and the memory streams carry it to the
// server in file lists, and the owning list of them.
#include <cstdint>

#include "lib_base/list.h"
#include "lib_base/stringz.h"

// Attribute word: one bit per attribute letter.
namespace fattr {
constexpr uint32_t R = 0x01;     // read-only
constexpr uint32_t H = 0x02;     // hidden
constexpr uint32_t S = 0x04;     // system
constexpr uint32_t D = 0x10;     // directory
constexpr uint32_t A = 0x20;     // archive
constexpr uint32_t E = 0x40;     // encrypted
constexpr uint32_t N = 0x80;     // normal
constexpr uint32_t T = 0x100;    // temporary
constexpr uint32_t Z = 0x200;    // sparse
constexpr uint32_t P = 0x400;    // reparse point
constexpr uint32_t C = 0x800;    // compressed
constexpr uint32_t O = 0x1000;   // offline; also V, the volume label
constexpr uint32_t V = 0x1000;
constexpr uint32_t I = 0x2000;   // not content-indexed
} // namespace fattr

class tFileInfo {
public:
    tString name;          // file name without directory
    int32_t size = 0;      // bytes (files of 2 GiB and more show 0x7FFFFFFF)
    int64_t time = 0;      // last write, seconds since 1970
    uint32_t attributes = 0;

    virtual ~tFileInfo() = default;

    // The letters of the set bits in the order N H S A D C R E I O P Z T V (the text is emptied
    // first); bit 0x1000 gives both "O" and "V".
    void AttributeText(tString& out) const;
};

// Owns its entries.
class tFileList : public tAutoArray<tFileInfo> {};

// The attribute word of Windows attribute bits: most bits as they are; encrypted (0x4000) becomes
// 0x40, the volume bit 0x08 becomes 0x1000.
uint32_t AttributesFromWin32(uint32_t win32Attributes);

// The bits of the filter letters of a directory listing (A C D E H I N O P R S T X, either case);
// other letters add nothing.
uint32_t AttributesFromFilterLetters(const char* letters);
