#pragma once
// MD5 (RFC 1321), used by the HTTP Digest authentication.
#include <cstdint>

class tMD5 {
public:
    tMD5() { Init(); }

    void Init();
    // Adds bytes; does nothing after Final.
    void Update(const void* bytes, uint32_t count);
    void Final();
    // 32 lower-case hexadecimal characters and a NUL into `out` (33 bytes); nothing before Final.
    void HexDigest(char* out) const;
    const unsigned char* Digest() const { return m_digest; }
    bool IsFinal() const { return m_finalized; }

private:
    void transform(const unsigned char block[64]);

    uint32_t m_state[4];
    uint64_t m_bits;
    unsigned char m_block[64];
    unsigned char m_digest[16];
    bool m_finalized;
};
