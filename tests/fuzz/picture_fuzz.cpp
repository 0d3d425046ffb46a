// Random pictures, values, settings and key sequences through TGetSys, as the server and the user
// could send them. Every operation either works or raises its assertion; nothing reads or writes
// outside the cells or the caller's buffers, and the texts never grow past the buffers given.
//
// Input: type byte, settings byte, the picture text up to a 0 byte, the value bytes up to a 0 byte
// (a text for 'C', the bytes of a double for 'N' and 'D'), then key operations of two bytes each.
#include "lib_base/appseam.h"
#include "lib_base/assertion.h"
#include "lib_base/getsys.h"
#include "lib_base/memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

std::string takeText(const uint8_t*& p, const uint8_t* end) {
    std::string s;
    while (p < end && *p) s += static_cast<char>(*p++);
    if (p < end) ++p;
    return s;
}

// A text into a guarded buffer of its own size: the terminating 0 must lie inside.
void checkText(const char* buffer, int size) { check(std::memchr(buffer, 0, static_cast<size_t>(size)) != nullptr); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t* p = data;
    const uint8_t* end = data + size;
    static const char kTypes[] = {'C', 'N', 'D', 'L', 'C', 'N', 'D', 'X'};
    const char type = kTypes[*p++ % 8];
    const uint8_t settings = *p++;
    const std::string picture = takeText(p, end);
    const std::string valueBytes = takeText(p, end);

    setThreadCodePage(settings & 3);
    char text[2048] = {};
    std::memcpy(text, valueBytes.data(), std::min(valueBytes.size(), sizeof text - 1));
    double number = 0;
    std::memcpy(&number, valueBytes.data(), std::min(valueBytes.size(), sizeof number));
    void* value = type == 'C' || type == 'L' || type == 'X' ? static_cast<void*>(text) : static_cast<void*>(&number);

    TGetSys get;
    try {
        get.SetMaskChar((settings & 4) ? '*' : 0);
        get.SetKeepAccents(settings & 8);
        get.SetPassword(settings & 16);
        get.SetDecimalMode((settings >> 5) & 3);
        get.SetDateFormat((settings & 64) ? "dd/mm/yyyy" : picture.size() > 3 ? picture.c_str() + picture.size() / 2 : "",
                          (settings & 128) ? 2000 : 0, settings & 32);
        get.SetVar(value, type);
        get.SetPicture(picture.c_str());
    } catch (const tAssertException&) {
    }

    int pos = 0;
    while (p + 1 < end) {
        const uint8_t op = *p++;
        const uint8_t arg = *p++;
        try {
            switch (op % 12) {
            case 0: get.InsertChar(static_cast<char>(arg), pos); break;
            case 1: get.PutChar(static_cast<char>(arg), pos); break;
            case 2: get.DeleteChar(pos); break;
            case 3: get.BackSpace(pos); break;
            case 4: get.GetHomePos(pos); break;
            case 5: pos = static_cast<int8_t>(arg); break;
            case 6: {
                const int n = 1 + arg % 64;
                AutoChar buf(n, __FILE__, __LINE__);
                get.GetEditText(buf.data(), n);
                checkText(buf.data(), n);
                break;
            }
            case 7: {
                const int n = 1 + arg % 64;
                AutoChar buf(n, __FILE__, __LINE__);
                get.GetDisplayText(buf.data(), n);
                checkText(buf.data(), n);
                break;
            }
            case 8: {
                const int n = 1 + arg % 64;
                AutoChar buf(n < 8 ? 8 : n, __FILE__, __LINE__);
                buf.memset(0, buf.size());
                get.GetValue(buf.data(), buf.size());
                break;
            }
            case 9: {
                AutoChar buf(1 + arg % 32, __FILE__, __LINE__);
                buf.memset(0, buf.size());
                get.GetRawText(buf);
                checkText(buf.data(), buf.size());
                break;
            }
            case 10:
                get.IsFull();
                get.GetLength();
                get.GetScrollWidth();
                get.GetDecimalPoint();
                break;
            case 11:
                if (arg % 4 == 0) get.Clear();
                else if (arg % 4 == 1) get.Rebuild();
                else get.SetMaskChar(static_cast<char>(arg));
                break;
            }
        } catch (const tAssertException&) {
        }
    }
    setThreadCodePage(0);
    return 0;
}
