// Crypto helpers against the real tools: every cipher of the table against `openssl enc`, MD5
// against `md5sum`.
#include "lib/md5.h"
#include "lib/security.h"
#include "lib_base/assertion.h"
#include "tests/lib_base/test_seam.h"
#include "tests/support/childproc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>

namespace {

std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The assertion text a call raises ("" when it raises none).
template <class F>
std::string raised(F&& f) {
    try {
        f();
    } catch (const tAssertException& e) {
        return e.text() ? e.text() : "";
    }
    return "";
}

// The test's scratch folder and an application double with trace and client log on, so that every
// log line of the helpers can be checked.
struct CryptoTest : ::testing::Test {
    TestSeam app;
    std::string log() { return app.log ? readFile(app.log->FilePath()) : ""; }
    void SetUp() override {
        app.flagsA = appflags::Trace | appflags::ClientLog;
        app.openLog();
    }
};

// Entries OpenSSL 3 does not build: IDEA (10-14) and RC5 (29-32).
const std::set<int> Missing = {10, 11, 12, 13, 14, 29, 30, 31, 32};

const std::string Secret = "Senha do usuario: p@ss-W0rd 2026 (acentua\xe7\xe3o)";

} // namespace

TEST_F(CryptoTest, EveryAvailableCipherDecryptsWhatOpensslEncrypted) {
    const tCryptoKeySettings& s = cryptoKeySettings();
    // The key and IV are the starts of the pools, whatever the indexes.
    std::string key = s.keyPool.substr(0, 16), iv = s.ivPool.substr(0, 8);
    writeBytes(app.dir + "plain", Secret);
    tRandomKey pools(tCryptoKeySettings::KeyPoolSize);
    pools.SetPoolsFromSettings();
    tCryptoEVP crypto;
    crypto.SetRandomKey(&pools);
    for (int entry = 0; entry < tCryptoEVP::CipherCount; ++entry) {
        SCOPED_TRACE(tCryptoEVP::CipherName(entry));
        EXPECT_EQ(tCryptoEVP::CipherAvailable(entry), Missing.count(entry) == 0);
        if (Missing.count(entry)) continue;
        std::string name = tCryptoEVP::CipherName(entry), out = app.dir + "cipher";
        int rc = childproc::run({"openssl", "enc", "-e", "-" + name, "-K", hex(key), "-iv", hex(iv), "-provider",
                                 "legacy", "-provider", "default", "-in", app.dir + "plain", "-out", out});
        ASSERT_EQ(rc, 0);
        std::string cipher = readFile(out);
        AutoChar plain(1, "test", __LINE__);
        int length = -1;
        // entry + 33 is the same entry; the indexes only pass the range checks
        crypto.Decrypt(entry + tCryptoEVP::CipherCount, 5000 + entry, 3000, cipher.data(), int(cipher.size()), plain,
                       length);
        ASSERT_EQ(std::string(plain.data(), size_t(length)), Secret);
    }
    // Nothing secret reached the log: not the text, not the key, not the IV.
    std::string text = log();
    EXPECT_EQ(text.find("Senha"), std::string::npos);
    EXPECT_EQ(text.find(key), std::string::npos);
    EXPECT_EQ(text.find(hex(key)), std::string::npos);
    EXPECT_EQ(text.find(iv), std::string::npos);
}

TEST_F(CryptoTest, IdeaAndRc5FailWithALogLineNeverWithAnotherCipher) {
    tRandomKey pools(64);
    tCryptoEVP crypto;
    crypto.SetRandomKey(&pools);
    char block[16] = {};
    AutoChar out(1, "test", __LINE__);
    int length = 7;
    for (int entry : {10, 14, 29, 32, 47 /* 47 mod 33 = entry 14, idea-cbc */}) {
        EXPECT_EQ(raised([&] { crypto.Decrypt(entry, 0, 0, block, 16, out, length); }), "cipher not available");
        EXPECT_EQ(length, 0);
    }
    std::string text = log();
    EXPECT_NE(text.find("[ERROR][SECURITY] Cipher IDEA-CBC (entry 14) is not available"), std::string::npos) << text;
    EXPECT_NE(text.find("Cipher RC5-OFB (entry 32)"), std::string::npos);
}

TEST_F(CryptoTest, FailuresAreAssertions) {
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* text;
    };
    tRandomKey pools(8192);
    pools.SetPoolsFromSettings(); // fixed pools: the padding case fails the same way every run
    char bytes[8192] = {};
    AutoChar out(1, "test", __LINE__);
    int length = 0;
    const Case cases[] = {
        {"IV block of n bytes", [&] { pools.SetPools(bytes, 8192, bytes, 8192); }, "invalid RandomKey size"},
        {"key block too short", [&] { pools.SetPools(bytes, 100, bytes, 4096); }, "invalid RandomKey size"},
        {"pool too small for the key", [&] { tRandomKey(16).KeyAt(0, 16); }, "Setting Key Problem"},
        {"pool too small for the IV", [&] { tRandomKey(32).IVAt(0, 16); }, "Setting IV Problem"},
        {"negative index", [&] { pools.KeyAt(-1, 16); }, "Setting Key Problem"},
        {"no key object", [&] { tCryptoEVP().SetKey(1, 1); }, "tRandomKey not set"},
        {"no key yet", [&] { tCryptoEVP().Decrypt(0, 0, 0, bytes, 8, out, length); }, "key not set for crypt"},
        {"negative cipher", [&] {
             tCryptoEVP c;
             c.SetRandomKey(&pools);
             c.Decrypt(-1, 1, 1, bytes, 8, out, length);
         }, "invalid cipher index"},
        {"bad padding", [&] {
             tCryptoEVP c;
             c.SetRandomKey(&pools);
             c.Decrypt(0, 1, 1, bytes, 16, out, length);
         }, "failed to decrypt 2"},
        {"partial block", [&] {
             tCryptoEVP c;
             c.SetRandomKey(&pools);
             c.Decrypt(21, 1, 1, bytes, 5, out, length);
         }, "failed to decrypt 2"},
    };
    for (const Case& c : cases) EXPECT_EQ(raised(c.call), c.text) << c.what;
}

TEST(CryptoPools, KeyAndIVAreThePoolStartsAndPoolsFillOnce) {
    std::string key(8192, 0), iv(4096, 0);
    for (size_t i = 0; i < key.size(); ++i) key[i] = char(i * 7 + 1);
    for (size_t i = 0; i < iv.size(); ++i) iv[i] = char(i * 3 + 2);
    tRandomKey pools(8192);
    EXPECT_EQ(pools.IVPoolSize(), 4096);
    pools.SetPools(key.data(), 8192, iv.data(), 4096);
    EXPECT_EQ(std::string(pools.KeyAt(0, 16), 16), std::string(pools.KeyAt(5000, 16), 16));
    EXPECT_EQ(std::string(pools.KeyAt(5000, 16), 16), key.substr(0, 16));
    EXPECT_EQ(std::string(pools.IVAt(4000, 8), 8), iv.substr(0, 8));

    // Unfilled pools are filled with random bytes at the first request, and only then.
    tRandomKey random(64);
    EXPECT_FALSE(random.IsFilled());
    std::string first(random.KeyAt(3, 16), 16);
    EXPECT_TRUE(random.IsFilled());
    EXPECT_EQ(std::string(random.KeyAt(9, 16), 16), first);
    EXPECT_NE(first, std::string(16, '\0'));
}

TEST(CryptoPools, SettingsHoldTheFixedDefaultsAndTakeHexText) {
    tCryptoKeySettings s;
    EXPECT_EQ(s.keyPool.size(), 8192u);
    EXPECT_EQ(s.ivPool.size(), 4096u);
    EXPECT_EQ(s.keyPool, tCryptoKeySettings::defaultKeyPool()); // the same bytes every run
    EXPECT_NE(s.keyPool.substr(0, 4096), s.ivPool);
    EXPECT_FALSE(s.SetIVPoolHex(std::string(8190, 'a').c_str()));
    EXPECT_FALSE(s.SetIVPoolHex((std::string(8190, 'a') + "zz").c_str()));
    EXPECT_FALSE(s.SetIVPoolHex(nullptr));
    EXPECT_EQ(s.ivPool, tCryptoKeySettings::defaultIVPool());
    EXPECT_TRUE(s.SetIVPoolHex(std::string(8192, 'A').c_str()));
    EXPECT_EQ(s.ivPool, std::string(4096, '\xaa'));
}

TEST(CryptoPools, OpenSSLStateLivesWhileAHelperExists) {
    ASSERT_EQ(securityUsers(), 0);
    std::string plainAgain;
    for (int round = 0; round < 2; ++round) {
        tRandomKey pools(64);
        {
            tCryptoEVP crypto;
            EXPECT_EQ(securityUsers(), 2);
            crypto.SetRandomKey(&pools);
            // RC4 is its own inverse: decrypting twice gives the input back
            AutoChar once(1, "test", __LINE__), twice(1, "test", __LINE__);
            int n1 = 0, n2 = 0;
            crypto.Decrypt(8, 1, 1, "legacy", 6, once, n1);
            crypto.Decrypt(8, 1, 1, once.data(), n1, twice, n2);
            plainAgain = std::string(twice.data(), size_t(n2));
        }
        EXPECT_EQ(plainAgain, "legacy");
    }
    EXPECT_EQ(securityUsers(), 0);
}

TEST(Md5, MatchesMd5sum) {
    char dir[] = "/tmp/lf-md5-XXXXXX";
    ASSERT_TRUE(::mkdtemp(dir));
    std::string binary;
    for (int i = 0; i < 1000; ++i) binary += char(i * 31);
    const std::string inputs[] = {"", "a", "abc", std::string(55, 'x'), std::string(56, 'x'), std::string(63, 'x'),
                                  std::string(64, 'x'), std::string(65, 'x'), binary};
    for (const std::string& in : inputs) {
        std::string path = std::string(dir) + "/in", sum = std::string(dir) + "/sum";
        writeBytes(path, in);
        ASSERT_EQ(childproc::run({"md5sum", path}, sum), 0);
        // fed in uneven pieces
        tMD5 md5;
        for (size_t at = 0; at < in.size(); at += 13)
            md5.Update(in.data() + at, uint32_t(std::min<size_t>(13, in.size() - at)));
        char before[33] = "untouched";
        md5.HexDigest(before);
        EXPECT_STREQ(before, "untouched");
        md5.Final();
        md5.Update("more", 4); // ignored after Final
        char digest[33];
        md5.HexDigest(digest);
        EXPECT_EQ(std::string(digest), readFile(sum).substr(0, 32)) << in.size() << " bytes";
    }
    std::filesystem::remove_all(dir);
}
