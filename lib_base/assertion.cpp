#include "lib_base/assertion.h"

#include "lib_base/logging.h"
#include "platform/thread.h"

#include <cstring>

tAssertException::tAssertException(const char* file, int line, const char* text, int extra)
    : m_file(file ? file : ""), m_text(text ? text : ""), m_line(line), m_extra(extra),
      m_hasFile(file != nullptr), m_hasText(text != nullptr) {}

const char* tAssertException::what() const noexcept { return m_hasText ? m_text.c_str() : "Assert"; }

void ThrowAssert(const char* file, int line, const char* text, int extra) {
    if ((extra & 0xFF) == 0) {
        logPrintf("logmsg", 16, 0, -1, nullptr, nullptr,
                  "\n[FATAL][SERVER] [Thread %u] [THROW] %s at file %s line %i\n",
                  platform::currentThreadId(), text ? text : "Assert", file ? file : "NULL", line);
    }
    throw tAssertException(file, line, text, extra);
}

TRemoteException::TRemoteException(const char* text, const char* file, int line) : m_line(line) {
    std::memset(m_text, 0, sizeof m_text);
    std::memset(m_file, 0, sizeof m_file);
    if (text) std::strncpy(m_text, text, sizeof m_text - 1);
    if (line != 0 && file) std::strncpy(m_file, file, sizeof m_file - 1);
}
