#pragma once
// Broken preconditions of the base library and the user-facing error.
//
// ThrowAssert writes one FATAL line (unless told not to) and throws tAssertException by value;
// catch it as `const tAssertException&`. TRemoteException is the error the user sees; its text
// begins with a numbered ERR code.
#include <exception>
#include <string>

class tAssertException : public std::exception {
public:
    // Keeps copies of file and text; a null pointer stays "not given" (file() / text() answer null).
    tAssertException(const char* file, int line, const char* text, int extra);

    const char* file() const { return m_hasFile ? m_file.c_str() : nullptr; }
    const char* text() const { return m_hasText ? m_text.c_str() : nullptr; }
    int line() const { return m_line; }
    int extra() const { return m_extra; }
    // The text, or "Assert" when none was given.
    const char* what() const noexcept override;

private:
    std::string m_file;
    std::string m_text;
    int m_line;
    int m_extra;
    bool m_hasFile;
    bool m_hasText;
};

// Never returns. When the low byte of `extra` is 0 it first logs
// "\n[FATAL][SERVER] [Thread %u] [THROW] %s at file %s line %i\n" through logPrintf; callers that
// expect the condition in ordinary use pass 1 to throw quietly.
[[noreturn]] void ThrowAssert(const char* file, int line, const char* text, int extra = 0);

class TRemoteException : public std::exception {
public:
    // The text is kept up to 511 characters; the file name (up to 259) only when the line is not 0.
    TRemoteException(const char* text, const char* file = nullptr, int line = 0);

    const char* text() const { return m_text; }
    const char* file() const { return m_file; }
    int line() const { return m_line; }
    const char* what() const noexcept override { return m_text; }

private:
    char m_text[512];
    char m_file[260];
    int m_line;
};
