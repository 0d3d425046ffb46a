#include "platform/locale.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace platform {

namespace {
// -1 = not set; else the UiLanguage value. Session threads read it while the GUI thread sets it.
std::atomic<int> g_language{-1};
} // namespace

UiLanguage localeLanguage() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (!v || !*v) continue;
        if (std::strncmp(v, "en", 2) == 0) return UiLanguage::English;
        if (std::strncmp(v, "es", 2) == 0) return UiLanguage::Spanish;
        for (const char* cyrillic : {"ru", "bs", "be", "hr", "sr", "sh", "uk"})
            if (std::strncmp(v, cyrillic, 2) == 0 && (v[2] == 0 || v[2] == '_' || v[2] == '.' || v[2] == '@'))
                return UiLanguage::Cyrillic;
        return UiLanguage::Portuguese;
    }
    return UiLanguage::Portuguese;
}

UiLanguage languageForLetter(char letter) {
    switch (letter) {
    case '2': return UiLanguage::Spanish;
    case '3': return UiLanguage::English;
    case '4':
    case 'r': return UiLanguage::Cyrillic;
    default: return localeLanguage();
    }
}

UiLanguage uiLanguage() {
    const int set = g_language.load(std::memory_order_acquire);
    return set < 0 ? localeLanguage() : static_cast<UiLanguage>(set);
}

void setUiLanguage(UiLanguage language) { g_language.store(static_cast<int>(language), std::memory_order_release); }

void clearUiLanguage() { g_language.store(-1, std::memory_order_release); }

} // namespace platform
