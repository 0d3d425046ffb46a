#pragma once
// tConnnErrorException: a failed connection to the server, with a signed 8-bit code and a text in
// the user's interface language (English, Portuguese or Spanish, from the locale variables).
//
// Codes come from the broker's status byte, from the message manager (8, a sync error) and from the
// session connection. Construction writes one ERROR line to the library log.
#include <cstdint>
#include <exception>
#include <string>

class tConnnErrorException : public std::exception {
public:
    enum Language { English, Portuguese, Spanish };

    // The text is chosen by platform::uiLanguage() and given in the calling thread's code page.
    tConnnErrorException(int8_t code, const char* file, int line);

    int8_t code() const { return m_code; }
    const char* file() const { return m_file.c_str(); }
    int line() const { return m_line; }
    const char* text() const { return m_text.c_str(); }
    // The same text in UTF-8, for the boxes and the logs.
    const char* utf8Text() const { return m_utf8Text; }
    const char* what() const noexcept override { return m_text.c_str(); }

    // The text of a code in a language, as UTF-8 ("Communication error: Undefined" and its
    // translations for codes without a text of their own).
    static const char* TextFor(int code, Language language);

private:
    int8_t m_code;
    std::string m_file;
    int m_line;
    std::string m_text;
    const char* m_utf8Text = "";
};
