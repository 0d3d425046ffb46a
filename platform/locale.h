#pragma once
// The user-interface language, from the locale variables.

namespace platform {

enum class UiLanguage { English, Portuguese, Spanish };

// LC_ALL, then LC_MESSAGES, then LANG (the first one set and not empty): "pt*" Portuguese,
// "es*" Spanish, anything else English.
UiLanguage uiLanguage();

} // namespace platform
