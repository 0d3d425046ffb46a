#pragma once
// Code pages of 8-bit text: ids 1 "cp1251", 2 "utf-8", anything else "cp1252". Conversion runs over
// the C library's iconv, never through the process locale.

class tString;

const char* codePageName(int id);

// Converts the source's bytes from code page `from` to code page `to` and appends the result to
// target; texts that grow (cp1252 to UTF-8 triples the euro sign) arrive whole. When part of the
// input cannot be converted a WARN line is logged, target is left unchanged and the result is
// false. A result of 1 MiB or more is an assertion ("String size overflow in conversion from
// utf-8!").
bool convertCodePage(int from, int to, const tString& source, tString& target);
bool convertCodePage(int from, int to, const char* source, int length, tString& target);

// The character of one byte of a single-byte code page (1 cp1251, else cp1252) as UTF-8 in target;
// false, without a log line, for a byte the code page leaves without a character (0x81 in cp1252).
// For tables built byte by byte, where those holes are expected.
bool codePageByteToUtf8(int page, unsigned char byte, tString& target);
