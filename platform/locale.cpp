#include "platform/locale.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace platform {

UiLanguage uiLanguage() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (!v || !*v) continue;
        if (std::strncmp(v, "pt", 2) == 0) return UiLanguage::Portuguese;
        if (std::strncmp(v, "es", 2) == 0) return UiLanguage::Spanish;
        return UiLanguage::English;
    }
    return UiLanguage::English;
}

} // namespace platform
