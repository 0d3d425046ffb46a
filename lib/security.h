#pragma once
// Crypto helpers over OpenSSL: the reference-counted start of the cipher tables and random
// generator, the key object tRandomKey (a key pool and an IV pool from which a 16-byte key and an
// 8-byte IV are taken) and tCryptoEVP, which deciphers a block with one of 33 classic ciphers chosen
// by number.
//
// OpenSSL 3 serves DES, 3DES, RC4, RC2, Blowfish and CAST5 through its legacy provider, which these
// helpers load into a library context of their own (the TLS code keeps the default context). IDEA
// and RC5 are not built: their table entries fail with a log line and an assertion, never with
// another cipher.
//
// Every failure is a tAssertException with the source name "security". Key material, IVs and
// deciphered text never reach a log line.
#include "lib_base/memory.h"

#include <string>

// Counted start and end of the helpers' OpenSSL state. The first securityInit seeds the random
// generator and loads the providers; the last securityRelease unloads them.
void securityInit();
void securityRelease();
// The current count (for tests).
int securityUsers();

// The two fixed pools of the server's user check, kept as settings. Defaults: an 8192-byte key pool
// and a 4096-byte IV pool built at run time by a fixed recipe (defaultKeyPool / defaultIVPool); the
// server holds the same bytes. Settings keys (section "security"): "keypool" and "ivpool", each the
// pool's bytes as hexadecimal text. The pools are secrets: never logged.
struct tCryptoKeySettings {
    static constexpr int KeyPoolSize = 8192;
    static constexpr int IVPoolSize = KeyPoolSize / 2;

    std::string keyPool = defaultKeyPool();
    std::string ivPool = defaultIVPool();

    static std::string defaultKeyPool();
    static std::string defaultIVPool();

    // Replace a pool by its hexadecimal text. False (nothing changed) when the text is not
    // hexadecimal or does not hold exactly the pool's size in bytes.
    bool SetKeyPoolHex(const char* hex);
    bool SetIVPoolHex(const char* hex);
};

// The process-wide pool settings (created with the defaults on first use).
tCryptoKeySettings& cryptoKeySettings();

class tRandomKey {
public:
    // Pools of n and n / 2 bytes, empty until SetPools or the first request.
    explicit tRandomKey(int n);
    virtual ~tRandomKey();
    tRandomKey(const tRandomKey&) = delete;
    tRandomKey& operator=(const tRandomKey&) = delete;

    // Copies both blocks; sizes other than n and n / 2 raise "invalid RandomKey size".
    void SetPools(const void* key, int keyLength, const void* iv, int ivLength);
    // Fills the pools from the process-wide pool settings.
    void SetPoolsFromSettings();

    // The first `length` bytes of the pool. The index only enters a range check ("Setting Key
    // Problem" / "Setting IV Problem"); unfilled pools are filled with random bytes first.
    const char* KeyAt(int index, int length);
    const char* IVAt(int index, int length);

    int KeyPoolSize() const { return m_keySize; }
    int IVPoolSize() const { return m_ivSize; }
    bool IsFilled() const { return m_filled; }

private:
    void fill();
    const char* take(AutoChar& pool, int size, int index, int length, int line, const char* text);

    AutoChar m_keyPool;
    AutoChar m_ivPool;
    int m_keySize;
    int m_ivSize;
    bool m_filled = false;
};

class tCryptoEVP {
public:
    static constexpr int CipherCount = 33;

    tCryptoEVP();
    virtual ~tCryptoEVP();
    tCryptoEVP(const tCryptoEVP&) = delete;
    tCryptoEVP& operator=(const tCryptoEVP&) = delete;

    virtual void SetRandomKey(tRandomKey* key);
    // Takes a 16-byte key and an 8-byte IV from the key object ("tRandomKey not set" without one).
    void SetKey(int keyIndex, int ivIndex);
    // Deciphers `length` bytes with table entry (cipher mod 33) into `out` (resized to hold the
    // result) and sets `outLength`. Any non-zero index takes a new key first.
    void Decrypt(int cipher, int keyIndex, int ivIndex, const void* input, int length, AutoChar& out, int& outLength);

    // OpenSSL's name of table entry i (0 .. 32), and whether this build can run it.
    static const char* CipherName(int i);
    static bool CipherAvailable(int i);

private:
    tRandomKey* m_random = nullptr;
    AutoChar m_key;
    AutoChar m_iv;
    bool m_keySet = false;
};
