#pragma once
// printf-style formatting that always uses the C locale, whatever locale the toolkit installed:
// numbers on the wire and in the logs never take a desktop locale's decimal comma.
#include <cstdarg>
#include <cstddef>

int cVsnprintf(char* buffer, size_t size, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
int cSnprintf(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
