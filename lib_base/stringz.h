#pragma once
// tString: the client's text type. A reference-counted, copy-on-write string of 8-bit bytes with a
// terminating NUL; code-page conversion is a separate service.
//
// - Empty strings share one static representation and cost no allocation.
// - Copies share the representation; the first change of a shared text copies it (Reserve).
// - Reference counts are atomic, so strings may be handed between threads; a single tString object
//   is still not to be changed by two threads at once.
// - Capacity (bytes for the text and its NUL) is at most 1 MiB: "String size overflow!".
// - Misuse raises tAssertException through ThrowAssert with the source name "stringz".
#include <atomic>
#include <cstdint>

// One representation: the header, then `capacity` text bytes.
struct tStrRef {
    std::atomic<int32_t> refs;
    int32_t capacity;
    int32_t length;
    int32_t reserved[2];

    char* text() { return reinterpret_cast<char*>(this + 1); }
    const char* text() const { return reinterpret_cast<const char*>(this + 1); }
};

class tString final {
public:
    static constexpr int MaxCapacity = 1048576;

    tString();
    // size <= 0: empty. Else capacity ((size + 1) / 16 + 1) * 16; with a fill byte other than 0 the
    // text is size - 1 fill bytes.
    tString(int size, char fill);
    tString(const char* text);
    // text: at most size - 1 of its bytes (size >= 1). Null text and size > 0: empty with room for
    // size bytes.
    tString(const char* text, int size);
    tString(const tString& other);
    tString(tString&& other) noexcept;
    ~tString();

    // A constant string over a representation owned elsewhere (the owner holds one reference for
    // the representation's whole life). Every change raises "Cannot update a constant string";
    // assignment and Reserve forget the constant text instead.
    static tString Constant(tStrRef& rep);
    bool IsConstant() const { return (m_flags & FlagConstant) != 0; }

    tString& operator=(const char* text);
    tString& operator=(const tString& other);
    tString& operator=(tString&& other) noexcept;
    void CopyFrom(const tString& other);
    void Assign(tStrRef* rep);

    // Reading.
    const char* c_str() const { return m_ref->text(); }
    int Length() const { return m_ref->length; }
    int Capacity() const { return m_ref->capacity; }
    bool IsEmpty() const { return m_ref->length == 0; }
    tStrRef* Rep() const { return m_ref; }
    int RefCount() const;

    // Bytes 0 .. length - 1, else "string index out of bounds". The writable form first makes the
    // representation the string's own, so writing never reaches another string's text.
    const char& operator[](int i) const;
    char& operator[](int i);

    bool operator==(const char* text) const;
    bool operator==(const tString& other) const;
    bool operator!=(const char* text) const { return !(*this == text); }
    bool operator!=(const tString& other) const { return !(*this == other); }

    bool IsBlank() const;
    // -1 when start >= length or the text is absent; a negative start is out of bounds.
    int Find(const char* text, int start = 0) const;
    int RFind(const char* text) const;
    // Up to n bytes with bit 5 cleared; -1, 0 or 1.
    static int compareNoCase(const char* a, const char* b, int n);
    tString Copy(int apos) const;
    tString Copy(int apos, int len) const;
    void GetSubStr(const tString& src, int pos, int len);

    // Changing.
    void Reserve(int n);
    // A writable buffer of at least n bytes of this string's own (Reserve(n)); after writing into it
    // call SetLength or RecalcLength.
    char* GetBuffer(int n);
    void SetLength(int n);
    void RecalcLength();
    void Append(const char* text, int n = 0);
    void Append(const tString& other);
    tString& operator+=(const tString& other);
    tString& operator+=(const char* text);
    tString& operator+=(char c);
    void Insert(int pos, const char* text, int n = 0);
    void Insert(int pos, const tString& other);
    void Delete(int pos, int n = 0);
    void LTrim();
    void RTrim();
    void Upper();
    void Lower();
    void ReplaceChar(char from, char to);
    void Fill(char c, int n = 0);
    // Replaces the content by the formatted text (C locale); 10239 characters or more raise
    // "Insufficient Buffer on tString::sprintf()" before the string is touched.
    void sprintf(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    enum : unsigned char { FlagConstant = 1 };
    void release();
    void checkWritable() const;
    bool unshared() const;

    tStrRef* m_ref;
    unsigned char m_flags = 0;
};

tString intToStr(int value);
tString uintToStr(unsigned value);
