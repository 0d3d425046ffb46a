#pragma once
// One directory entry as the file-system layer reports it and the memory streams carry it to the
// server in file lists, and the owning list of them.
#include "lib_base/list.h"
#include "lib_base/stringz.h"

#include <cstdint>

struct tFileInfo {
    // File name without directory.
    tString name;
    // Byte count.
    int32_t size = 0;
    // Seconds since 1 January 1970 of the last write.
    int64_t time = 0;
    // Attribute word, one bit per attribute letter.
    uint32_t attributes = 0;

    virtual ~tFileInfo() = default;
};

// Owns its entries.
class tFileList : public tAutoArray<tFileInfo> {};
