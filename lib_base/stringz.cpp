#include "lib_base/stringz.h"

#include "lib_base/assertion.h"
#include "lib_base/cformat.h"
#include "lib_base/memory.h"

#include <cstdarg>
#include <cstring>
#include <new>

namespace {

constexpr const char* Src = "stringz";

// The one shared empty representation: never counted, never changed, never freed.
struct EmptyRep {
    tStrRef head;
    char text[16];
};
EmptyRep g_empty{{{1}, 1, 0, {0, 0}}, {0}};

tStrRef* emptyRep() { return &g_empty.head; }

[[noreturn]] void fail(int line, const char* text) { ThrowAssert(Src, line, text, 0); }

void checkCapacity(int64_t capacity) {
    if (capacity < 0 || capacity > tString::MaxCapacity) fail(__LINE__, "String size overflow!");
}

// A new representation of the given capacity (already checked), count 1, holding `len` bytes of
// `text` (len < capacity). The unused bytes are zero.
tStrRef* newRep(int capacity, const char* text, int len) {
    checkCapacity(capacity);
    void* block = allocate(sizeof(tStrRef) + static_cast<size_t>(capacity));
    tStrRef* rep = new (block) tStrRef;
    rep->refs.store(1, std::memory_order_relaxed);
    rep->capacity = capacity;
    rep->length = len;
    rep->reserved[0] = rep->reserved[1] = 0;
    if (len > 0) std::memcpy(rep->text(), text, static_cast<size_t>(len));
    std::memset(rep->text() + len, 0, static_cast<size_t>(capacity - len));
    return rep;
}

void freeRep(tStrRef* rep) {
    rep->~tStrRef();
    release(rep);
}

// n rounded up to a multiple of 16.
int64_t roundUp16(int64_t n) { return n <= 0 ? 16 : ((n - 1) / 16 + 1) * 16; }

bool within(const char* p, const tStrRef* rep) {
    return p >= rep->text() && p < rep->text() + rep->capacity;
}

} // namespace

// --- construction -----------------------------------------------------------------------------

tString::tString() : m_ref(emptyRep()) {}

tString::tString(int size, char fill) : m_ref(emptyRep()) {
    if (size <= 0) return;
    int64_t capacity = (static_cast<int64_t>(size) + 1) / 16 * 16 + 16;
    checkCapacity(capacity);
    m_ref = newRep(static_cast<int>(capacity), nullptr, 0);
    if (fill != 0) {
        std::memset(m_ref->text(), fill, static_cast<size_t>(size - 1));
        m_ref->length = size - 1;
    }
}

tString::tString(const char* text) : m_ref(emptyRep()) {
    if (!text) return;
    size_t len = std::strlen(text);
    if (len >= static_cast<size_t>(MaxCapacity)) fail(__LINE__, "String size overflow!");
    int64_t capacity = static_cast<int64_t>(len) / 16 * 16 + 16;
    m_ref = newRep(static_cast<int>(capacity), text, static_cast<int>(len));
}

tString::tString(const char* text, int size) : m_ref(emptyRep()) {
    if (text) {
        if (size < 1) fail(__LINE__, "String size overflow!");
        size_t len = ::strnlen(text, static_cast<size_t>(size - 1));
        if (len >= static_cast<size_t>(MaxCapacity)) fail(__LINE__, "String size overflow!");
        m_ref = newRep(static_cast<int>(len / 16 * 16 + 16), text, static_cast<int>(len));
    } else if (size > 0) {
        int64_t capacity = roundUp16(size);
        checkCapacity(capacity);
        m_ref = newRep(static_cast<int>(capacity), nullptr, 0);
    }
}

tString::tString(const tString& other) : m_ref(other.m_ref) {
    if (m_ref != emptyRep()) m_ref->refs.fetch_add(1, std::memory_order_relaxed);
}

tString::tString(tString&& other) noexcept : m_ref(other.m_ref), m_flags(other.m_flags) {
    other.m_ref = emptyRep();
    other.m_flags = 0;
}

tString::~tString() { release(); }

tString tString::Constant(tStrRef& rep) {
    tString s;
    s.m_ref = &rep;
    s.m_flags = FlagConstant;
    return s;
}

void tString::release() {
    if (IsConstant()) {
        m_flags &= static_cast<unsigned char>(~FlagConstant);
    } else if (m_ref != emptyRep() && m_ref->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        freeRep(m_ref);
    }
    m_ref = emptyRep();
}

int tString::RefCount() const { return m_ref == emptyRep() ? 0 : m_ref->refs.load(std::memory_order_acquire); }

tString intToStr(int value) {
    char text[16];
    cSnprintf(text, sizeof text, "%d", value);
    return tString(text);
}

tString uintToStr(unsigned value) {
    char text[16];
    cSnprintf(text, sizeof text, "%u", value);
    return tString(text);
}

// --- assignment -------------------------------------------------------------------------------

void tString::checkWritable() const {
    if (IsConstant()) fail(__LINE__, "Cannot update a constant string");
}

bool tString::unshared() const {
    return m_ref != emptyRep() && !IsConstant() && m_ref->refs.load(std::memory_order_acquire) == 1;
}

tString& tString::operator=(const char* text) {
    checkWritable();
    if (!text || !*text) {
        release();
        return *this;
    }
    size_t len = std::strlen(text);
    if (len >= static_cast<size_t>(MaxCapacity)) fail(__LINE__, "String size overflow!");
    tString keep;
    if (within(text, m_ref)) keep = *this; // the text lives in our own buffer: keep it alive
    Reserve(static_cast<int>(len) + 1);
    std::memmove(m_ref->text(), text, len + 1);
    m_ref->length = static_cast<int>(len);
    return *this;
}

tString& tString::operator=(const tString& other) {
    if (IsConstant()) release();
    CopyFrom(other);
    return *this;
}

tString& tString::operator=(tString&& other) noexcept {
    if (this != &other) {
        release();
        m_ref = other.m_ref;
        m_flags = other.m_flags;
        other.m_ref = emptyRep();
        other.m_flags = 0;
    }
    return *this;
}

void tString::CopyFrom(const tString& other) {
    if (!other.m_ref) fail(__LINE__, "Cannot copy string from NULL tString.ref");
    if (&other == this || other.m_ref == m_ref) return;
    if (IsConstant()) release();
    tStrRef* rep = other.m_ref;
    if (rep != emptyRep()) rep->refs.fetch_add(1, std::memory_order_relaxed);
    release();
    m_ref = rep;
}

void tString::Assign(tStrRef* rep) {
    if (!rep) fail(__LINE__, "Cannot assign from NULL tStrRef&");
    checkWritable();
    if (rep == m_ref) return;
    if (rep != emptyRep()) rep->refs.fetch_add(1, std::memory_order_relaxed);
    release();
    m_ref = rep;
}

// --- reading ----------------------------------------------------------------------------------

const char& tString::operator[](int i) const {
    if (i < 0 || i >= m_ref->length) fail(__LINE__, "string index out of bounds");
    return m_ref->text()[i];
}

char& tString::operator[](int i) {
    if (i < 0 || i >= m_ref->length) fail(__LINE__, "string index out of bounds");
    checkWritable();
    Reserve(m_ref->length + 1);
    return m_ref->text()[i];
}

bool tString::operator==(const char* text) const { return std::strcmp(c_str(), text ? text : "") == 0; }

bool tString::operator==(const tString& other) const {
    return m_ref == other.m_ref || std::strcmp(c_str(), other.c_str()) == 0;
}

bool tString::IsBlank() const {
    for (int i = 0; i < m_ref->length; ++i)
        if (m_ref->text()[i] != ' ') return false;
    return true;
}

int tString::Find(const char* text, int start) const {
    if (start < 0) fail(__LINE__, "string index out of bounds");
    if (!text || start >= m_ref->length) return -1;
    const char* hit = std::strstr(c_str() + start, text);
    return hit ? static_cast<int>(hit - c_str()) : -1;
}

int tString::RFind(const char* text) const {
    if (!text || !*text) return -1;
    size_t n = std::strlen(text);
    for (int pos = m_ref->length - 1; pos >= 0; --pos)
        if (c_str()[pos] == text[0] && std::strncmp(c_str() + pos, text, n) == 0) return pos;
    return -1;
}

int tString::compareNoCase(const char* a, const char* b, int n) {
    if (!a) a = "";
    if (!b) b = "";
    int diff = 0;
    for (int i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]) & 0xDF;
        unsigned char y = static_cast<unsigned char>(b[i]) & 0xDF;
        diff = x - y;
        if (diff != 0 || a[i] == 0 || b[i] == 0) break;
    }
    return diff < 0 ? -1 : diff > 0 ? 1 : 0;
}

tString tString::Copy(int apos) const {
    if (apos < 0) fail(__LINE__, "invalid apos on tString::Copy()");
    if (apos > m_ref->length) fail(__LINE__, "invalid nb on tString::Copy()");
    return Copy(apos, m_ref->length - apos);
}

tString tString::Copy(int apos, int len) const {
    if (apos < 0) fail(__LINE__, "invalid apos on tString::Copy()");
    if (len > m_ref->length - apos) len = m_ref->length - apos;
    if (len < 0) fail(__LINE__, "invalid len on tString::Copy()");
    tString out;
    out.Append(c_str() + apos, len);
    return out;
}

void tString::GetSubStr(const tString& src, int pos, int len) {
    if (pos < 0) fail(__LINE__, "invalid pos on tString::GetSubStr()");
    if (len > src.Length() - pos) len = src.Length() - pos;
    if (len < 0) fail(__LINE__, "invalid len on tString::GetSubStr()");
    checkWritable();
    tString part;
    part.Append(src.c_str() + pos, len);
    *this = std::move(part);
}

// --- changing ---------------------------------------------------------------------------------

void tString::Reserve(int n) {
    if (IsConstant()) release();
    if (n < 0 || n > MaxCapacity) fail(__LINE__, "String size overflow!");
    if (unshared() && m_ref->capacity >= n) return;
    // A shared text is copied whole even when asked for less room than it holds.
    int64_t capacity = roundUp16(n);
    if (m_ref->length + 1 > capacity) capacity = roundUp16(m_ref->length + 1);
    checkCapacity(capacity);
    tStrRef* rep = newRep(static_cast<int>(capacity), m_ref->text(), m_ref->length);
    release();
    m_ref = rep;
}

char* tString::GetBuffer(int n) {
    checkWritable();
    Reserve(n < 1 ? 1 : n);
    return m_ref->text();
}

void tString::SetLength(int n) {
    checkWritable();
    if (n < 0) fail(__LINE__, "String size overflow!");
    Reserve(n + 1);
    m_ref->length = n;
    m_ref->text()[n] = 0;
}

void tString::RecalcLength() {
    checkWritable();
    if (m_ref == emptyRep()) return;
    Reserve(m_ref->capacity);
    m_ref->length = static_cast<int>(::strnlen(m_ref->text(), static_cast<size_t>(m_ref->capacity - 1)));
    m_ref->text()[m_ref->length] = 0;
}

void tString::Append(const char* text, int n) {
    checkWritable();
    if (!text) return;
    if (n == 0) n = static_cast<int>(::strnlen(text, static_cast<size_t>(MaxCapacity)));
    if (n <= 0) return;
    int64_t need = static_cast<int64_t>(m_ref->length) + n + 1;
    if (need > MaxCapacity) fail(__LINE__, "String size overflow!");
    tString keep;
    if (within(text, m_ref)) keep = *this;
    Reserve(static_cast<int>(need));
    std::memmove(m_ref->text() + m_ref->length, text, static_cast<size_t>(n));
    m_ref->length += n;
    m_ref->text()[m_ref->length] = 0;
}

void tString::Append(const tString& other) {
    if (other.IsEmpty()) {
        checkWritable();
        return;
    }
    tString keep(other); // appending a string to itself
    Append(keep.c_str(), keep.Length());
}

tString& tString::operator+=(const tString& other) {
    Append(other);
    return *this;
}

tString& tString::operator+=(const char* text) {
    Append(text, 0);
    return *this;
}

tString& tString::operator+=(char c) {
    checkWritable();
    if (!unshared() || m_ref->capacity < m_ref->length + 2) Reserve(m_ref->length + 2);
    m_ref->text()[m_ref->length++] = c;
    m_ref->text()[m_ref->length] = 0;
    return *this;
}

void tString::Insert(int pos, const char* text, int n) {
    checkWritable();
    if (n < 0) fail(__LINE__, "string index out of bounds");
    if (!text) return;
    if (n == 0) n = static_cast<int>(::strnlen(text, static_cast<size_t>(MaxCapacity)));
    if (n == 0 || pos < 0 || pos > m_ref->length) return;
    int64_t need = static_cast<int64_t>(m_ref->length) + n + 1;
    if (need > MaxCapacity) fail(__LINE__, "String size overflow!");
    tString keep;
    if (within(text, m_ref)) {
        keep = tString(text, n + 1); // the text lives in our own buffer: copy it first
        text = keep.c_str();
    }
    Reserve(static_cast<int>(need));
    char* p = m_ref->text();
    std::memmove(p + pos + n, p + pos, static_cast<size_t>(m_ref->length - pos + 1));
    std::memcpy(p + pos, text, static_cast<size_t>(n));
    m_ref->length += n;
}

void tString::Insert(int pos, const tString& other) {
    tString keep(other);
    Insert(pos, keep.c_str(), keep.Length());
}

void tString::Delete(int pos, int n) {
    checkWritable();
    if (n < 0) fail(__LINE__, "string index out of bounds");
    int len = m_ref->length;
    if (pos < 0 || pos > len) return;
    if (n == 0) n = len - pos;
    if (n == 0) return;
    Reserve(len + 1);
    char* p = m_ref->text();
    if (static_cast<int64_t>(pos) + n < len) {
        std::memmove(p + pos, p + pos + n, static_cast<size_t>(len - pos - n + 1));
        m_ref->length = len - n;
    } else {
        p[pos] = 0;
        m_ref->length = pos;
    }
}

void tString::LTrim() {
    checkWritable();
    int skip = 0;
    while (skip < m_ref->length && m_ref->text()[skip] == ' ') ++skip;
    if (skip > 0) Delete(0, skip);
}

void tString::RTrim() {
    checkWritable();
    int len = m_ref->length;
    while (len > 0 && m_ref->text()[len - 1] == ' ') --len;
    if (len < m_ref->length) Delete(len, m_ref->length - len);
}

void tString::Upper() {
    checkWritable();
    if (IsEmpty()) return;
    Reserve(m_ref->length + 1);
    for (char* p = m_ref->text(); *p; ++p)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
}

void tString::Lower() {
    checkWritable();
    if (IsEmpty()) return;
    Reserve(m_ref->length + 1);
    for (char* p = m_ref->text(); *p; ++p)
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
}

void tString::ReplaceChar(char from, char to) {
    checkWritable();
    if (IsEmpty() || !std::memchr(c_str(), from, static_cast<size_t>(m_ref->length))) return;
    Reserve(m_ref->length + 1);
    char* p = m_ref->text();
    for (int i = 0; i < m_ref->length; ++i)
        if (p[i] == from) p[i] = to;
}

void tString::Fill(char c, int n) {
    checkWritable();
    if (n == 0) n = m_ref->capacity - 1;
    if (n < 0 || n >= m_ref->capacity || n == 0) return;
    Reserve(m_ref->capacity);
    std::memset(m_ref->text(), c, static_cast<size_t>(n));
    m_ref->text()[n] = 0;
    m_ref->length = c == 0 ? 0 : n;
}

void tString::sprintf(const char* format, ...) {
    checkWritable();
    AutoChar work(10240, Src, __LINE__);
    va_list args;
    va_start(args, format);
    int n = cVsnprintf(work.data(), static_cast<size_t>(work.size()), format, args);
    va_end(args);
    if (n < 0 || n >= 10239) fail(__LINE__, "Insufficient Buffer on tString::sprintf()");
    *this = work.data();
}
