#pragma once
// The user-interface language. One rule decides it for every text of the program: the language
// letter the command line, the settings or the server gives ('2' Spanish, '3' English, '4' or 'r'
// Cyrillic), else the locale variables. The application publishes its choice with setUiLanguage
// when it installs its translation; the lower layers (connection errors) read it with uiLanguage.

namespace platform {

enum class UiLanguage { English, Portuguese, Spanish, Cyrillic };

// LC_ALL, then LC_MESSAGES, then LANG (the first one set and not empty): "en*" English, "es*"
// Spanish, Russian, Bosnian, Belarusian, Croatian, Serbian, Serbo-Croatian or Ukrainian the Cyrillic
// translation, anything else -
// "C" and an unset locale included - the built-in Portuguese texts.
UiLanguage localeLanguage();

// The language chosen for a language letter: '2' Spanish, '3' English, '4' or 'r' Cyrillic, any
// other letter (0 included) the locale's language.
UiLanguage languageForLetter(char letter);

// The program's language: the one set last with setUiLanguage, else the locale's language.
UiLanguage uiLanguage();
void setUiLanguage(UiLanguage language);
// Forgets the set language (the locale decides again).
void clearUiLanguage();

} // namespace platform
