// The archive directory parser on arbitrary bytes: it must reject or accept without reading
// outside the buffer, and every accepted entry must lie inside the member area.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "lib_base/zrzip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    bool version2 = (data[0] & 1) != 0;
    uint32_t membersEnd = static_cast<uint32_t>(data[1]) | static_cast<uint32_t>(data[2]) << 8 |
                          static_cast<uint32_t>(data[3]) << 16 | static_cast<uint32_t>(data[4]) << 24;
    tString password;
    tAutoArray<sZipFile> entries;
    int64_t appendPos = -1;
    auto status = tZRZip::ParseDirectory(data + 5, size - 5, version2, membersEnd, password, entries, appendPos);
    if (status == tZRZip::DirStatus::Ok) {
        for (sZipFile* e : entries) {
            if (e->start < 8 || e->end < e->start || e->end > membersEnd) std::abort();
            zipMemberNameIsSafe(e->second.IsEmpty() ? e->stored.c_str() : e->second.c_str());
        }
    }
    return 0;
}
