#include "lib_base/fserror.h"

#include <algorithm>

#include "lib_base/fserror_table.h"
#include "lib_base/logging.h"

int hostToFECode(int hostCode, const char* sourceFile, int sourceLine) {
    const HostFECode* end = kHostToFE + kHostToFECount;
    const HostFECode* it =
        std::lower_bound(kHostToFE, end, hostCode, [](const HostFECode& e, int code) { return e.host < code; });
    if (it != end && it->host == hostCode) return it->fe;
    zrprintf("*** hostToFE() cod [%d] called from [%s:%d] unexpected.\n", hostCode, sourceFile ? sourceFile : "",
             sourceLine);
    return -1;
}

const char* feErrorText(int feCode) {
    if (feCode < -1 || feCode >= kFETextCount - 1) return "Unexpected error code";
    const char* text = kFEText[feCode + 1];
    return text ? text : "Unexpected error code";
}
