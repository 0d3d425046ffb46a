// Token operations against a real token: SoftHSM2 with a token made for the test program in its
// own folder (softhsm2-util), an RSA key and certificates written with pkcs11-tool, and openssl
// checking what comes out (signatures, key parts, certificates, a TLS client authentication).
#include "lib_comm/pkcs11.h"

#include "lib_comm/sslconfig.h"
#include "lib_comm/sslsocket.h"

#include "lib_base/stringz.h"
#include "lib_base/variant.h"
#include "tests/lib_base/test_seam.h"
#include "tests/lib_comm/softhsm_token.h"
#include "tests/support/childproc.h"

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include "tests/support/unavailable.h"

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace lib_comm_pkcs11_test {

namespace fs = std::filesystem;

namespace {

using softhsm::slurp;
using softhsm::Token;
using softhsm::UserPin;
using softhsm::WrongPin;
using softhsm::writeFile;

// A fresh context on the token's module, and the client log with the trace switch on.
class TokenTest : public ::testing::Test {
protected:
    void SetUp() override {
        Token& t = Token::get();
        if (!t.missing.empty()) LF_UNAVAILABLE(t.missing);
        seam.flagsA = appflags::ClientLog | appflags::Trace;
        seam.openLog();
        ASSERT_TRUE(softhsm::openContext(&mainSlot, &keysSlot)) << log();
        ASSERT_GE(mainSlot, 0);
        ASSERT_GE(keysSlot, 0);
    }
    void TearDown() override {
        const std::string text = log();
        EXPECT_EQ(text.find(UserPin), std::string::npos) << "a PIN reached the log";
        EXPECT_EQ(text.find(WrongPin), std::string::npos) << "a PIN reached the log";
        Pkcs11Release();
    }
    std::string log() { return seam.log ? slurp(seam.log->FilePath()) : std::string(); }
    size_t count(const std::string& text) {
        const std::string all = log();
        size_t n = 0;
        for (size_t p = all.find(text); p != std::string::npos; p = all.find(text, p + 1))
            ++n;
        return n;
    }
    std::string spec(const std::string& rest) { return "slot_" + std::to_string(mainSlot) + "-" + rest; }
    std::string file(const char* name) { return Token::get().dir + "/" + name; }

    TestSeam seam;
    int mainSlot = -1;
    int keysSlot = -1;
};

std::string bytes(const tString& s) {
    return std::string(s.c_str(), static_cast<size_t>(s.Length()));
}

std::string toHex(const std::string& b) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : b) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

} // namespace

// --- specifiers (no token needed) ------------------------------------------------------------------

TEST(Pkcs11Specifier, FormsAndErrors) {
    TestSeam seam;
    seam.flagsA = appflags::ClientLog | appflags::Trace;
    seam.openLog();
    const struct {
        const char* specifier;
        bool ok;
        int slot;
        const char* id; // hex of the id bytes
        const char* label;
        const char* error;
    } cases[] = {
        {"slot_1-id_0a:0b", true, 1, "0A0B", "", nullptr},
        {"slot_1-label_x", true, 1, "", "x", nullptr},
        {"slot_12-label_Minha Chave", true, 12, "", "Minha Chave", nullptr},
        {"1234", true, 0, "1234", "", nullptr},
        {"0a0B", true, 0, "0A0B", "", nullptr},
        {"", true, 0, "", "", nullptr},
        {"3:", true, 3, "", "", nullptr},
        {"3:ff01", true, 3, "FF01", "", nullptr},
        {"id_abc", true, 0, "AB0C", "", nullptr},
        {"label_x", true, -1, "", "x", nullptr},
        {"3x", false, 0, "", "", "could not parse string 1!"},
        {"3:zz", false, 0, "", "", "could not parse string 2!"},
        {"id_0g", false, 0, "", "", "could not parse string 3!"},
        {"slot_x", false, 0, "", "", "slot number not deciphered!"},
        {"slot_1", false, 0, "", "", "could not parse string 4!"},
        {"slot_1-id_0q", false, 0, "", "", "could not parse string 5!"},
        {"slot_1-name_x", false, 0, "", "", "could not parse string 6!"},
        {"key_01", false, 0, "", "", "format not recognized!"},
    };
    for (const auto& c : cases) {
        int slot = 99;
        unsigned char id[100];
        size_t length = sizeof id;
        std::string label;
        const bool ok = ParseSlotIdString(c.specifier, &slot, id, &length, &label);
        ASSERT_EQ(ok, c.ok) << c.specifier;
        if (ok) {
            EXPECT_EQ(slot, c.slot) << c.specifier;
            EXPECT_EQ(toHex(std::string(reinterpret_cast<char*>(id), length)), c.id) << c.specifier;
            EXPECT_EQ(label, c.label) << c.specifier;
        } else {
            const std::string line =
                std::string("\n[ERROR][PKCS11] ParseSlotIdString: ") + c.error + " (" + c.specifier + ")\n";
            EXPECT_NE(slurp(seam.log->FilePath()).find(line), std::string::npos) << c.specifier;
        }
    }
    // Ids beyond the 100-byte buffer, for each form that carries one.
    const std::string big(202, 'a');
    const std::pair<std::string, const char*> tooLong[] = {{big, "id string too long 1!"},
                                                           {"1:" + big, "id string too long 2!"},
                                                           {"id_" + big, "id string too long 3!"},
                                                           {"slot_1-id_" + big, "id string too long 4!"}};
    for (const auto& [text, error] : tooLong) {
        int slot;
        unsigned char id[100];
        size_t length = sizeof id;
        std::string label;
        EXPECT_FALSE(ParseSlotIdString(text.c_str(), &slot, id, &length, &label));
        EXPECT_NE(slurp(seam.log->FilePath()).find(error), std::string::npos) << error;
    }
}

TEST(Pkcs11Specifier, HexToBin) {
    const struct {
        const char* text;
        size_t capacity;
        bool ok;
        const char* hex;
    } cases[] = {
        {"0a:0b", 8, true, "0A0B"}, {"a:b", 8, true, "0A0B"},  {":0b", 8, true, "000B"},
        {"abc", 8, true, "AB0C"},   {"0A0b", 8, true, "0A0B"}, {"0a::0b", 8, true, "0A000B"},
        {"", 8, true, ""},          {nullptr, 8, true, ""},    {"0a0b0c", 2, false, ""},
        {"0x", 8, false, ""},       {"0a-0b", 8, false, ""},
    };
    for (const auto& c : cases) {
        unsigned char out[8];
        size_t length = c.capacity;
        EXPECT_EQ(hexToBin(c.text, out, &length), c.ok) << (c.text ? c.text : "(null)");
        EXPECT_EQ(toHex(std::string(reinterpret_cast<char*>(out), length)), c.hex)
            << (c.text ? c.text : "(null)");
    }
}

TEST(Pkcs11Context, WithoutAModuleEveryOperationFailsCleanly) {
    TestSeam seam;
    seam.flagsA = appflags::ClientLog | appflags::Trace;
    seam.openLog();
    Pkcs11Release();
    EXPECT_EQ(HSMLoadKey("slot_0-id_01", nullptr), nullptr);
    EXPECT_NE(slurp(seam.log->FilePath()).find("\n[ERROR][PKCS11]Context pkcs11 not init or empty.\n"),
              std::string::npos);
    tVariantList list;
    EXPECT_EQ(HSMSlotList(list), 0);
    EXPECT_EQ(list.Count(), 0);
    Pkcs11SetModule("/nonexistent/module.so");
    EXPECT_EQ(Pkcs11Init(), 0);
    EXPECT_NE(
        slurp(seam.log->FilePath()).find("\n[ERROR][PKCS11] Unable to load module /nonexistent/module.so\n"),
        std::string::npos);
    Pkcs11Release();
}

// --- with the token ----------------------------------------------------------------------------------

TEST_F(TokenTest, SlotAndObjectLists) {
    tVariantList slotAnswer;
    const int n = HSMSlotList(slotAnswer);
    ASSERT_GE(n, 3); // two tokens and SoftHSM2's free slot
    ASSERT_EQ(slotAnswer.Count(), 7 * n);
    const tVariant* s = slotAnswer[7 * mainSlot];
    EXPECT_EQ(s[0].Type(), 'N');
    EXPECT_EQ(slotAnswer[7 * mainSlot]->Double(), mainSlot);
    EXPECT_EQ(slotAnswer[7 * mainSlot + 1]->String(), "lftoken");
    EXPECT_EQ(slotAnswer[7 * mainSlot + 2]->Type(), 'C');
    EXPECT_FALSE(slotAnswer[7 * mainSlot + 2]->String().IsEmpty());
    const bool expected[4] = {true, true, true, false}; // initialised, user PIN, login, read-only
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(slotAnswer[7 * mainSlot + 3 + i]->Type(), 'L');
        EXPECT_EQ(slotAnswer[7 * mainSlot + 3 + i]->Logical(), expected[i]) << i;
    }

    tVariantList objects;
    HSMObjList(mainSlot, UserPin, objects);
    ASSERT_EQ(objects.Count(), 12) << log();
    // Keys first, then the certificates (in the token's order).
    EXPECT_EQ(objects[0]->String(), "lfkey");
    EXPECT_TRUE(objects[1]->Logical());
    EXPECT_EQ(objects[2]->Double(), 2.0);
    EXPECT_EQ(bytes(objects[3]->String()), "\x0a\x0b");
    std::map<std::string, std::pair<double, std::string>> certs;
    for (int i = 4; i < 12; i += 4) {
        EXPECT_FALSE(objects[i + 1]->Logical());
        certs[objects[i]->String().c_str()] = {objects[i + 2]->Double(), bytes(objects[i + 3]->String())};
    }
    EXPECT_EQ(certs["lfcert"], std::make_pair(2.0, std::string("\x0a\x0b")));
    EXPECT_EQ(certs["hyphencert"], std::make_pair(5.0, std::string("1c-2d")));

    // A token with a key and no certificate gives nothing; an empty PIN opens nothing.
    tVariantList none;
    HSMObjList(keysSlot, UserPin, none);
    EXPECT_EQ(none.Count(), 0);
    EXPECT_EQ(count("\n[ERROR][PKCS11]No certs found.\n"), 1u);
    Pkcs11Release();
    Pkcs11SetModule(Token::get().module.c_str());
    ASSERT_EQ(Pkcs11Init(), 1);
    HSMObjList(mainSlot, "", none);
    EXPECT_EQ(none.Count(), 0);
    EXPECT_EQ(count("\n[ERROR][PKCS11]Found slot Login Required, user set empty PIN.\n"), 1u);
    HSMObjList(n + 5, UserPin, none);
    EXPECT_EQ(count("\n[ERROR][PKCS11] Invalid slot number: " + std::to_string(n + 5) + "\n"), 1u);
}

TEST_F(TokenTest, SignaturesOfEveryDigestVerifyAgainstTheCertificate) {
    const std::string data(150, 'x'); // more than two 64-byte pieces
    writeFile(file("data.bin"), data + "tail");
    const char* names[] = {nullptr,   "-md5",    "-ripemd160", "-sha1",
                           "-sha224", "-sha256", "-sha384",    "-sha512"};
    int sent = 0;
    for (int code = 1; code <= 7; ++code) {
        // openssl's signature with the same key (PKCS#1 v1.5 signatures are deterministic)
        ASSERT_EQ(Token::get().run({"openssl", "dgst", names[code], "-sign", Token::get().dir + "/key.pem", "-out",
                                    file("expected.bin"), file("data.bin")}),
                  "");
        const std::string expected = slurp(file("expected.bin"));
        ASSERT_EQ(expected.size(), 256u);
        tString error;
        const tString signature =
            HSMPrivSign(spec("id_0a0b").c_str(), tString((data + "tail").c_str()), code, error, UserPin);
        if (expected.find('\0') != std::string::npos) {
            // a zero byte cannot travel in the answer's text: a failure, never a cut signature
            EXPECT_EQ(signature.Length(), 0) << names[code];
            EXPECT_EQ(error, "The signature holds a zero byte, which cannot be sent.") << names[code];
            continue;
        }
        ++sent;
        ASSERT_EQ(bytes(signature), expected) << code << " " << error.c_str() << log();
        EXPECT_TRUE(error.IsEmpty());
        writeFile(file("sig.bin"), bytes(signature));
        EXPECT_EQ(Token::get().run({"openssl", "dgst", names[code], "-verify", Token::get().pubPem,
                                    "-signature", file("sig.bin"), file("data.bin")}),
                  "")
            << names[code];
    }
    EXPECT_EQ(count("\n[ERROR][PKCS11]The signature holds a zero byte, which the answer's text cannot carry; "
                    "nothing is sent.\n"),
              static_cast<size_t>(7 - sent));
    // Other digest codes, and keys that cannot be read.
    for (int code : {0, 8, -1}) {
        tString error;
        EXPECT_EQ(HSMPrivSign(spec("id_0a0b").c_str(), "data", code, error, UserPin).Length(), 0);
        EXPECT_EQ(error, "Failed to initialize sign buffer.");
    }
    tString error;
    EXPECT_EQ(HSMPrivSign(spec("id_0c0d").c_str(), "data", 5, error, UserPin).Length(), 0);
    EXPECT_EQ(error, "Failed to read key file.");
    EXPECT_EQ(count("\n[ERROR][PKCS11]Selected key not found.\n"), 1u);
}

TEST_F(TokenTest, ModulusAndExponentAreOpensslsView) {
    Token::get().run(
        {"openssl", "x509", "-in", Token::get().certPem, "-noout", "-modulus", "-out", file("mod.txt")});
    Token& t = Token::get();
    ASSERT_EQ(t.run({"openssl", "x509", "-in", t.certPem, "-noout", "-modulus", "-out", file("mod.txt")}),
              "");
    ASSERT_EQ(t.run({"openssl", "x509", "-in", t.certPem, "-noout", "-text", "-out", file("text.txt")}), "");
    std::string modulus = slurp(file("mod.txt"));
    modulus = modulus.substr(modulus.find('=') + 1);
    modulus.erase(modulus.find_last_not_of("\r\n") + 1);
    std::smatch m;
    const std::string text = slurp(file("text.txt"));
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(Exponent: \d+ \(0x([0-9a-f]+)\))")));
    std::string exponent = m[1];
    if (exponent.size() % 2) exponent = "0" + exponent;
    for (auto& ch : exponent)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));

    // A value with a zero byte cannot travel in the answer's text: it is refused, never cut short.
    auto holdsZero = [](const std::string& hex) {
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            if (hex.compare(i, 2, "00") == 0) return true;
        return false;
    };
    tString out;
    EXPECT_EQ(HSMModulus(out, spec("label_LFKEY").c_str(), UserPin), !holdsZero(modulus)) << log();
    EXPECT_EQ(toHex(bytes(out)), holdsZero(modulus) ? "" : modulus);
    // The usual exponent 65537 is 01 00 01. Logged in already: no PIN needed.
    ASSERT_EQ(exponent, "010001");
    EXPECT_FALSE(HSMExponent(out, spec("id_0a0b").c_str(), ""));
    EXPECT_EQ(out.Length(), 0);
    EXPECT_EQ(count("\n[ERROR][PKCS11]The exponent holds a zero byte, which the answer's text cannot carry; "
                    "nothing is sent.\n"),
              1u);
    // A key that is not there.
    EXPECT_FALSE(HSMModulus(out, spec("label_nokey").c_str(), UserPin));
    EXPECT_EQ(out.Length(), 0);
}

TEST_F(TokenTest, CertificateFileIsTheTokensCertificateInPem) {
    const std::string expected = slurp(Token::get().certPem);
    const std::string specs[] = {spec("id_0a0b"), spec("label_lfcert"), spec("label_HyphenCert"),
                                 spec("id_1c2d"), std::to_string(mainSlot) + ":0a0b"};
    int n = 0;
    for (const std::string& s : specs) {
        const std::string path = file(("out" + std::to_string(n++) + ".pem").c_str());
        ASSERT_TRUE(HSMGetCertFile(s.c_str(), path.c_str(), UserPin)) << s << log();
        EXPECT_EQ(slurp(path), expected) << s;
    }
    EXPECT_FALSE(HSMGetCertFile(spec("id_0a0b").c_str(), file("missing/dir/x.pem").c_str(), UserPin));
    EXPECT_EQ(count("[HSMGetCertFile] Error creating file "), 1u);
    EXPECT_FALSE(HSMGetCertFile("label_lfcert", file("x.pem").c_str(), UserPin));
    EXPECT_EQ(count("\n[ERROR][PKCS11] Invalid slot number: -1\n"), 1u);
}

TEST_F(TokenTest, ASearchThatMissesTheCacheEnumeratesOnceMore) {
    X509* c = HSMLoadCertificate(spec("id_0a0b").c_str(), UserPin);
    ASSERT_NE(c, nullptr);
    X509_free(c);
    EXPECT_EQ(HSMLoadCertificate(spec("label_nothing").c_str(), UserPin), nullptr);
    EXPECT_EQ(count("\n[INFO][PKCS11]Retry Find Selected certificate.\n"), 1u);
    EXPECT_EQ(count("\n[ERROR][PKCS11]Selected certificate not found.\n"), 1u);
    // The other token is searched in its own objects, never in the cache of the first.
    EXPECT_EQ(HSMLoadCertificate(("slot_" + std::to_string(keysSlot) + "-id_0a0b").c_str(), UserPin),
              nullptr);
    EXPECT_EQ(count("\n[ERROR][PKCS11]No certs found.\n"), 1u);
}

TEST_F(TokenTest, AWrongPinFailsOnceAndIsNotTriedAgain) {
    Pkcs11SetVerbose();
    EXPECT_EQ(HSMLoadKey(spec("id_0a0b").c_str(), WrongPin), nullptr);
    EXPECT_EQ(count("\n[ERROR][PKCS11]Login Failed.\n"), 1u);
    EXPECT_EQ(HSMLoadCertificate(spec("id_0a0b").c_str(), WrongPin), nullptr);
    EXPECT_EQ(count("\n[ERROR][PKCS11]Login Failed.\n"), 2u);
    tString error;
    EXPECT_EQ(HSMPrivSign(spec("id_0a0b").c_str(), "data", 5, error, WrongPin).Length(), 0);
    EXPECT_EQ(error, "Failed to read key file.");
    EXPECT_EQ(count("\n[ERROR][PKCS11]Login Failed.\n"), 3u);
    // The token is not locked by the failures: the right PIN opens it.
    EVP_PKEY* key = HSMLoadKey(spec("id_0a0b").c_str(), UserPin);
    EXPECT_NE(key, nullptr) << log();
    EVP_PKEY_free(key);
    // A context PIN serves when the request brings none.
    Pkcs11Release();
    Pkcs11SetModule(Token::get().module.c_str());
    Pkcs11SetPin(UserPin);
    Pkcs11SetVerbose();
    ASSERT_EQ(Pkcs11Init(), 1);
    X509* c = HSMLoadCertificate(spec("label_lfcert").c_str(), nullptr);
    EXPECT_NE(c, nullptr);
    X509_free(c);
    EXPECT_EQ(count("\n[INFO][PKCS11]Login Certificate Sucessful!"), 1u);
}

TEST_F(TokenTest, HsmSetUpTakesTheSslSettings) {
    const std::string module = Token::get().module;
    const std::string key = spec("id_0a0b"), cert = spec("label_lfcert");
    const struct {
        bool hsm;
        const char* module;
        const char* pin;
        const char* key;
        const char* cert;
        int result;
        const char* line;
    } cases[] = {
        {false, module.c_str(), UserPin, key.c_str(), cert.c_str(), 0, nullptr},
        {true, "", UserPin, key.c_str(), cert.c_str(), 0,
         "\n[ERROR][SSL] Criptoki Module Path not supplied\n"},
        // no PIN given (the default pass phrase stays): the token is asked without one
        {true, module.c_str(), "", key.c_str(), cert.c_str(), 1, "\n[WARN ][SSL] PIN not supplied\n"},
        {true, module.c_str(), UserPin, "", cert.c_str(), 0,
         "\n[WARN ][SSL] Private Key Client not supplied\n"},
        {true, module.c_str(), UserPin, key.c_str(), "", 0,
         "\n[WARN ][SSL] Certificate Client not supplied\n"},
        {true, module.c_str(), UserPin, key.c_str(), cert.c_str(), 1, "\n[INFO ][SSL] Status HSM : ENABLE\n"},
    };
    for (const auto& c : cases) {
        sslCleanup();
        Pkcs11Release();
        SSLConfigure(false, false, 0, c.pin, c.cert, c.key, c.hsm, true, false, false, "", false);
        const size_t before = c.line ? count(c.line) : 0;
        EXPECT_EQ(HSMInitialize(c.module), c.result) << (c.line ? c.line : "off");
        if (c.line) EXPECT_EQ(count(c.line), before + 1) << c.line;
    }
    EXPECT_EQ(GetPkcs11Context()->pin, UserPin);
    EXPECT_EQ(count("\n[INFO ][SSL] \tPIN : supplied\n"), 3u);
    // A module that cannot be used turns the token off for the connections.
    EXPECT_EQ(HSMInitialize("/nonexistent/pkcs11.so"), 1); // the loaded module stays in use
    Pkcs11Release();
    EXPECT_EQ(HSMInitialize("/nonexistent/pkcs11.so"), 0);
    EXPECT_EQ(count("\n[WARN ][SSL] Status HSM : DISABLE\n"), 1u);
    EXPECT_FALSE(GetSSLConfig().hsm);
    sslCleanup();
}

// The token's own view of failed logins: SoftHSM2 raises "user PIN count low" after a refused
// PIN (a right login clears it again).
std::string tokenFlags() {
    Token& t = Token::get();
    const std::string out = t.dir + "/flags.out";
    childproc::run({"pkcs11-tool", "--module", t.module, "--token-label", "lftoken", "-L"}, out);
    return slurp(out);
}

TEST_F(TokenTest, TheDefaultPassPhraseIsNeverTriedAsThePin) {
    // A right login first, so that the token starts without failed logins.
    EVP_PKEY* opened = HSMLoadKey(spec("id_0a0b").c_str(), UserPin);
    ASSERT_NE(opened, nullptr) << log();
    EVP_PKEY_free(opened);
    ASSERT_EQ(tokenFlags().find("user PIN count low"), std::string::npos) << tokenFlags();
    Pkcs11Release();
    sslCleanup();

    // The server turns the token on without a pass phrase: the default one stays for key files.
    SSLConfigure(false, false, 0, "", spec("label_lfcert").c_str(), spec("id_0a0b").c_str(), true, false, false,
                 false, "", false);
    ASSERT_STREQ(GetSSLConfig().passPhrase.c_str(), tSSLConfig::DefaultPassPhrase);
    ASSERT_EQ(HSMInitialize(Token::get().module.c_str()), 1) << log();
    EXPECT_EQ(count("\n[WARN ][SSL] PIN not supplied\n"), 1u);
    EXPECT_EQ(GetPkcs11Context()->pin, "");
    // Requests without a PIN and a TLS client identity from the token: all refused before a login.
    EXPECT_EQ(HSMLoadKey(spec("id_0a0b").c_str(), nullptr), nullptr);
    tString error;
    EXPECT_EQ(HSMPrivSign(spec("id_0a0b").c_str(), "data", 5, error, "").Length(), 0);
    tSSLSocketClientAPI client("localhost", 1);
    EXPECT_FALSE(client.Initialize(true));
    EXPECT_EQ(count("\n[ERROR][PKCS11]Found slot Login Required, user set empty PIN.\n"), 3u);
    EXPECT_EQ(count("\n[ERROR][PKCS11]Login Failed.\n"), 0u);
    const std::string flags = tokenFlags();
    EXPECT_NE(flags.find("token flags"), std::string::npos) << flags;
    EXPECT_EQ(flags.find("user PIN count low"), std::string::npos) << flags;
    EXPECT_EQ(log().find(tSSLConfig::DefaultPassPhrase), std::string::npos);
    sslCleanup();
}

TEST_F(TokenTest, EveryPinIsCheckedAndTheTokenIsLoggedOutOnRelease) {
    Pkcs11SetVerbose();
    EVP_PKEY* key = HSMLoadKey(spec("id_0a0b").c_str(), UserPin);
    ASSERT_NE(key, nullptr) << log();
    EVP_PKEY_free(key);
    X509* certificate = HSMLoadCertificate(spec("id_0a0b").c_str(), UserPin);
    ASSERT_NE(certificate, nullptr) << log();
    X509_free(certificate);
    // The token is open; a wrong PIN still fails, for keys and for certificates, and it closes the
    // token: a request without a PIN afterwards finds it closed.
    EXPECT_EQ(HSMLoadKey(spec("id_0a0b").c_str(), WrongPin), nullptr);
    ASSERT_NE(certificate = HSMLoadCertificate(spec("id_0a0b").c_str(), UserPin), nullptr);
    X509_free(certificate);
    EXPECT_EQ(HSMLoadCertificate(spec("id_0a0b").c_str(), WrongPin), nullptr);
    EXPECT_EQ(count("\n[ERROR][PKCS11]Login Failed.\n"), 2u);
    tString out;
    EXPECT_FALSE(HSMModulus(out, spec("id_0a0b").c_str(), ""));
    EXPECT_EQ(count("\n[ERROR][PKCS11]Found slot Login Required, user set empty PIN.\n"), 1u);
    // The right PIN opens it again; the same PIN again needs no new login.
    ASSERT_NE(certificate = HSMLoadCertificate(spec("label_lfcert").c_str(), UserPin), nullptr);
    X509_free(certificate);
    const size_t logins = count("\n[INFO][PKCS11]Login Certificate Sucessful!");
    ASSERT_NE(certificate = HSMLoadCertificate(spec("label_lfcert").c_str(), UserPin), nullptr);
    X509_free(certificate);
    EXPECT_EQ(count("\n[INFO][PKCS11]Login Certificate Sucessful!"), logins);
    // Each wrong PIN ended the open login before it was refused; releasing the context ends the
    // last one.
    EXPECT_EQ(count("\n[INFO][PKCS11]Logout.\n"), 2u);
    Pkcs11Release();
    EXPECT_EQ(count("\n[INFO][PKCS11]Logout.\n"), 3u);
}

TEST_F(TokenTest, TlsClientAuthenticationWithTheTokensKey) {
    Token& t = Token::get();
    ASSERT_EQ(t.run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                     file("server.key"), "-out", file("server.pem"), "-subj", "/CN=localhost", "-addext",
                     "subjectAltName=DNS:localhost", "-days", "30"}),
              "");
    childproc::Background server;
    const std::string out = file("s_server.out");
    ASSERT_TRUE(server.start({"openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", file("server.pem"),
                              "-key", file("server.key"), "-naccept", "1", "-Verify", "1",
                              "-verify_return_error", "-CAfile", t.certPem, "-rev"},
                             out));
    int port = 0;
    server.waitReady([&] {
        std::smatch m;
        const std::string text = slurp(out);
        if (std::regex_search(text, m, std::regex(R"(ACCEPT 127\.0\.0\.1:(\d+))"))) port = std::stoi(m[1]);
        return port != 0;
    });
    ASSERT_NE(port, 0) << slurp(out);

    // The server's settings as ZR_HTTPSSLCLIENT and ZR_HSMINITIALIZE leave them: the client key and
    // certificate are token specifiers, the pass phrase is the token's PIN.
    sslCleanup();
    Pkcs11Release();
    SSLConfigure(false, false, 0, UserPin, spec("label_lfcert").c_str(), spec("id_0a0b").c_str(), true, false,
                 false, false, "", false);
    ASSERT_EQ(HSMInitialize(t.module.c_str()), 1) << log();
    {
        tSSLSocketClientAPI client("localhost", port);
        client.SetOption(tSSLSocketAPI::OptCAFile, 0, file("server.pem").c_str());
        ASSERT_TRUE(client.Connect()) << log() << slurp(out);
        ASSERT_EQ(client.Send("token\n", 6, 0), 6);
        std::string answer;
        char buffer[64];
        while (answer.find('\n') == std::string::npos) {
            const int n = client.Receive(buffer, sizeof buffer, 0, 10);
            if (n <= 0) break;
            answer.append(buffer, static_cast<size_t>(n));
        }
        // The server took the token's certificate (it refuses a client without one) and answers.
        EXPECT_EQ(answer, "nekot\n") << slurp(out);
    }
    sslCleanup();
}

}  // namespace lib_comm_pkcs11_test
