#include "lib/security.h"

#include "lib_base/assertion.h"
#include "lib_base/cformat.h"
#include "lib_base/logging.h"
#include "platform/thread.h"

#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

#include <cstring>

namespace {

constexpr const char* Src = "security";

// The lines the assertions of this file report (the server's support staff know them by number).
enum : int {
    LineKeySize = 44,
    LineIVSize = 45,
    LineKeyRange = 53,
    LineIVRange = 64,
    LineNoRandomKey = 151,
    LineCipherIndex = 200,
    LineKeyNotSet = 208,
    LineCipherMissing = 215,
    LineDecrypt = 222,
    LineDecryptFinal = 233,
};

// --- OpenSSL state shared by every helper object ------------------------------------------------

int g_users = 0;
OSSL_LIB_CTX* g_context = nullptr;
OSSL_PROVIDER* g_legacy = nullptr;
OSSL_PROVIDER* g_default = nullptr;
int g_seedRound = 0;

void seedRandom() {
    // Extra seed material that differs per thread, per build and per start of the helpers.
    char seed[4096];
    std::memset(seed, 0, sizeof seed);
    cSnprintf(seed, sizeof seed, "lumenfront security seed - thread %u - build %s %s - round %d",
              platform::currentThreadId(), __DATE__, __TIME__, ++g_seedRound);
    RAND_seed(seed, sizeof seed);
}

// OpenSSL's names of the cipher table, by entry.
constexpr const char* CipherNames[tCryptoEVP::CipherCount] = {
    "DES-CBC",     "DES-ECB",     "DES-CFB",    "DES-OFB",    "DES-EDE-CBC", "DES-EDE",    "DES-EDE-OFB",
    "DES-EDE-CFB", "RC4",         "RC4-40",     "IDEA-CBC",   "IDEA-ECB",    "IDEA-CFB",   "IDEA-OFB",
    "IDEA-CBC",    "RC2-CBC",     "RC2-ECB",    "RC2-CFB",    "RC2-OFB",     "RC2-40-CBC", "RC2-64-CBC",
    "BF-CBC",      "BF-ECB",      "BF-CFB",     "BF-OFB",     "CAST5-CBC",   "CAST5-ECB",  "CAST5-CFB",
    "CAST5-OFB",   "RC5-CBC",     "RC5-ECB",    "RC5-CFB",    "RC5-OFB"};

EVP_CIPHER* fetchCipher(int i) {
    if (!g_context) return nullptr;
    return EVP_CIPHER_fetch(g_context, CipherNames[i], nullptr);
}

// A fixed pseudo-random byte sequence (xorshift32): the recipe of the default pools.
std::string fixedPool(uint32_t state, int size) {
    std::string pool(static_cast<size_t>(size), '\0');
    for (int i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        pool[static_cast<size_t>(i)] = static_cast<char>(state >> 24);
    }
    return pool;
}

bool parseHex(const char* hex, size_t size, std::string& out) {
    if (!hex || std::strlen(hex) != size * 2) return false;
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size * 2; ++i) {
        char c = hex[i];
        int v = (c >= '0' && c <= '9') ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        if (v < 0) return false;
        bytes[i / 2] = static_cast<char>(bytes[i / 2] << 4 | v);
    }
    out.swap(bytes);
    return true;
}

} // namespace

void securityInit() {
    if (g_users++ > 0) return;
    seedRandom();
    g_context = OSSL_LIB_CTX_new();
    if (g_context) {
        g_default = OSSL_PROVIDER_load(g_context, "default");
        g_legacy = OSSL_PROVIDER_load(g_context, "legacy");
    }
    if (!g_legacy)
        logPrintf("logmsg", 16, 3, -1, nullptr, nullptr,
                  "\n[ERROR][SECURITY] OpenSSL legacy provider not available: DES, RC4, RC2, Blowfish and CAST5 "
                  "cannot be used.\n");
}

void securityRelease() {
    if (g_users <= 0 || --g_users > 0) return;
    if (g_legacy) OSSL_PROVIDER_unload(g_legacy);
    if (g_default) OSSL_PROVIDER_unload(g_default);
    OSSL_LIB_CTX_free(g_context);
    g_legacy = g_default = nullptr;
    g_context = nullptr;
}

int securityUsers() { return g_users; }

// --- pool settings ---------------------------------------------------------------------------------

std::string tCryptoKeySettings::defaultKeyPool() { return fixedPool(0x6C756D65u, KeyPoolSize); }
std::string tCryptoKeySettings::defaultIVPool() { return fixedPool(0x6E667274u, IVPoolSize); }

bool tCryptoKeySettings::SetKeyPoolHex(const char* hex) { return parseHex(hex, KeyPoolSize, keyPool); }
bool tCryptoKeySettings::SetIVPoolHex(const char* hex) { return parseHex(hex, IVPoolSize, ivPool); }

tCryptoKeySettings& cryptoKeySettings() {
    static tCryptoKeySettings settings;
    return settings;
}

// --- tRandomKey ------------------------------------------------------------------------------------

tRandomKey::tRandomKey(int n)
    : m_keyPool(n > 1 ? n : 1, Src, LineKeySize), m_ivPool(n > 1 ? n / 2 : 1, Src, LineIVSize), m_keySize(n),
      m_ivSize(n / 2) {
    if (n < 2) ThrowAssert(Src, LineKeySize, "invalid RandomKey size");
    securityInit();
}

tRandomKey::~tRandomKey() { securityRelease(); }

void tRandomKey::SetPools(const void* key, int keyLength, const void* iv, int ivLength) {
    if (keyLength != m_keySize || !key) ThrowAssert(Src, LineKeySize, "invalid RandomKey size");
    if (ivLength != m_ivSize || !iv) ThrowAssert(Src, LineIVSize, "invalid RandomKey size");
    m_keyPool.memcpy(key, keyLength);
    m_ivPool.memcpy(iv, ivLength);
    m_filled = true;
}

void tRandomKey::SetPoolsFromSettings() {
    const tCryptoKeySettings& s = cryptoKeySettings();
    SetPools(s.keyPool.data(), static_cast<int>(s.keyPool.size()), s.ivPool.data(), static_cast<int>(s.ivPool.size()));
}

void tRandomKey::fill() {
    if (RAND_bytes(reinterpret_cast<unsigned char*>(m_keyPool.data()), m_keySize) != 1 ||
        RAND_bytes(reinterpret_cast<unsigned char*>(m_ivPool.data()), m_ivSize) != 1)
        ThrowAssert(Src, LineKeyRange, "random generator failure");
    m_filled = true;
}

const char* tRandomKey::take(AutoChar& pool, int size, int index, int length, int line, const char* text) {
    if (!m_filled) fill();
    int span = size - length - 1;
    if (length <= 0 || index < 0 || span <= 0) ThrowAssert(Src, line, text);
    int position = index % span;
    if (position + length > size) ThrowAssert(Src, line, text);
    return pool.data();
}

const char* tRandomKey::KeyAt(int index, int length) {
    return take(m_keyPool, m_keySize, index, length, LineKeyRange, "Setting Key Problem");
}

const char* tRandomKey::IVAt(int index, int length) {
    return take(m_ivPool, m_ivSize, index, length, LineIVRange, "Setting IV Problem");
}

// --- tCryptoEVP ------------------------------------------------------------------------------------

tCryptoEVP::tCryptoEVP() : m_key(17, Src, LineNoRandomKey), m_iv(9, Src, LineNoRandomKey) {
    m_key.memset(0, 17);
    m_iv.memset(0, 9);
    securityInit();
}

tCryptoEVP::~tCryptoEVP() {
    m_key.memset(0, 17);
    m_iv.memset(0, 9);
    securityRelease();
}

void tCryptoEVP::SetRandomKey(tRandomKey* key) { m_random = key; }

void tCryptoEVP::SetKey(int keyIndex, int ivIndex) {
    if (!m_random) ThrowAssert(Src, LineNoRandomKey, "tRandomKey not set");
    const char* iv = m_random->IVAt(ivIndex, 8);
    const char* key = m_random->KeyAt(keyIndex, 16);
    m_key.memcpy(key, 16);
    m_iv.memcpy(iv, 8);
    m_keySet = true;
}

const char* tCryptoEVP::CipherName(int i) { return i >= 0 && i < CipherCount ? CipherNames[i] : nullptr; }

bool tCryptoEVP::CipherAvailable(int i) {
    if (i < 0 || i >= CipherCount) return false;
    securityInit();
    EVP_CIPHER* cipher = fetchCipher(i);
    EVP_CIPHER_free(cipher);
    securityRelease();
    return cipher != nullptr;
}

void tCryptoEVP::Decrypt(int cipherIndex, int keyIndex, int ivIndex, const void* input, int length, AutoChar& out,
                         int& outLength) {
    outLength = 0;
    if (cipherIndex != 0 || keyIndex != 0 || ivIndex != 0) SetKey(keyIndex, ivIndex);
    if (!m_keySet) ThrowAssert(Src, LineKeyNotSet, "key not set for crypt");
    if (cipherIndex < 0) ThrowAssert(Src, LineCipherIndex, "invalid cipher index");
    if (length < 0 || (length > 0 && !input)) ThrowAssert(Src, LineDecrypt, "failed to decrypt ");

    int entry = cipherIndex % CipherCount;
    EVP_CIPHER* cipher = fetchCipher(entry);
    if (!cipher) {
        logPrintf("logmsg", 16, 3, -1, nullptr, nullptr,
                  "\n[ERROR][SECURITY] Cipher %s (entry %d) is not available in this OpenSSL build.\n",
                  CipherNames[entry], entry);
        ThrowAssert(Src, LineCipherMissing, "cipher not available", 1);
    }

    // Room for the whole result: twice the input, and never less than the input plus a block.
    int room = length * 2 > length + 32 ? length * 2 : length + 32;
    out.Resize(room);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    auto finish = [&](int line, const char* text) {
        EVP_CIPHER_CTX_free(context);
        EVP_CIPHER_free(cipher);
        if (text) {
            out.memset(0, room);
            outLength = 0;
            ThrowAssert(Src, line, text);
        }
    };
    unsigned char* o = reinterpret_cast<unsigned char*>(out.data());
    int part = 0;
    if (!context ||
        EVP_DecryptInit_ex(context, cipher, nullptr, reinterpret_cast<const unsigned char*>(m_key.data()),
                           reinterpret_cast<const unsigned char*>(m_iv.data())) != 1 ||
        EVP_DecryptUpdate(context, o, &part, static_cast<const unsigned char*>(input), length) != 1)
        finish(LineDecrypt, "failed to decrypt ");
    int last = 0;
    if (EVP_DecryptFinal_ex(context, o + part, &last) != 1) finish(LineDecryptFinal, "failed to decrypt 2");
    outLength = part + last;
    finish(0, nullptr);
}
