// Base64, challenge parameters and the NTLM messages (read back with libntlm's own dump routines
// and OpenSSL's Base64, so that the client's coder is not checked against itself).
#include "lib_comm/httpauth.h"
#include "lib_comm/httpclient.h"
#include "http_peer.h"

#include <gtest/gtest.h>
#include <ntlm.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> decodeWithOpenSsl(const std::string& text) {
    std::vector<unsigned char> out(text.size());
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return {};
    size_t pad = 0;
    if (!text.empty() && text.back() == '=') ++pad;
    if (text.size() > 1 && text[text.size() - 2] == '=') ++pad;
    out.resize(static_cast<size_t>(n) - pad);
    return out;
}

std::string encodeWithOpenSsl(const std::vector<unsigned char>& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

template <typename T>
std::string dumpWith(void (*dump)(FILE*, T*), const std::vector<unsigned char>& bytes) {
    T message;
    std::memset(&message, 0, sizeof message);
    EXPECT_LE(bytes.size(), sizeof message);
    std::memcpy(&message, bytes.data(), std::min(bytes.size(), sizeof message));
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    dump(f, &message);
    std::fclose(f);
    std::string out(text, size);
    std::free(text);
    return out;
}

void put16(std::vector<unsigned char>& v, size_t at, unsigned x) {
    v[at] = x & 0xFF;
    v[at + 1] = (x >> 8) & 0xFF;
}
void put32(std::vector<unsigned char>& v, size_t at, unsigned x) {
    for (int i = 0; i < 4; ++i) v[at + i] = (x >> (8 * i)) & 0xFF;
}

// A type-2 message with the target name "DOM" (Unicode) and a fixed challenge.
std::vector<unsigned char> typeTwo(size_t padTo = 0) {
    std::vector<unsigned char> m(48, 0);
    std::memcpy(m.data(), "NTLMSSP", 8);
    put32(m, 8, 2);
    const unsigned char name[] = {'D', 0, 'O', 0, 'M', 0};
    put16(m, 12, sizeof name);
    put16(m, 14, sizeof name);
    put32(m, 16, 48);
    put32(m, 20, 0x00008201);
    for (int i = 0; i < 8; ++i) m[24 + i] = static_cast<unsigned char>(0x11 * (i + 1));
    m.insert(m.end(), name, name + sizeof name);
    if (m.size() < padTo) m.resize(padTo, 0xAB);
    return m;
}

} // namespace

TEST(Base64, EncodesAndDecodesTheRfcVectors) {
    const char* vectors[][2] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
                                {"abc", "YWJj"}, {"ab", "YWI="},        {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                                {"foobar", "Zm9vYmFy"}};
    for (auto& v : vectors) {
        tString out;
        base64Encode(v[0], static_cast<int>(std::strlen(v[0])), out);
        EXPECT_STREQ(out.c_str(), v[1]);
        unsigned char back[16];
        const int n = base64Decode(v[1], back, sizeof back);
        ASSERT_EQ(n, static_cast<int>(std::strlen(v[0])));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(back), n), v[0]);
        EXPECT_EQ(back[n], 0) << "a NUL follows the bytes";
    }
    // Every byte value and both table ends, against OpenSSL's coder.
    std::vector<unsigned char> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<unsigned char>(255 - i);
    tString out;
    base64Encode(all.data(), 256, out);
    EXPECT_EQ(std::string(out.c_str()), encodeWithOpenSsl(all));
    EXPECT_EQ(decodeWithOpenSsl(out.c_str()), all);
}

TEST(Base64, DecoderRefusesWhatIsNotBase64) {
    unsigned char out[8];
    for (const char* bad : {"Zg=", "Zg", "Z===", "Zg==Zg==", "Zm9v!A==", "Zm 9v", "=Zm9"})
        EXPECT_EQ(base64Decode(bad, out, sizeof out), -1) << bad;
    EXPECT_EQ(base64Decode("Zm9vYmFy", out, 5), -1) << "does not fit";
    EXPECT_EQ(base64Decode("Zm9vYmFy", out, 6), 6);
}

TEST(ChallengeParameters, QuotedTokensAndNamesInsideValues) {
    const tString line = "Digest realm=\"nonce=\\\"x\\\" here\", nonce=\"abc\", qop=\"auth,auth-int\", algorithm=MD5, "
                         "opaque=\"\", stale=FALSE";
    EXPECT_STREQ(findQuotedParameter("realm", line).c_str(), "nonce=\"x\" here");
    EXPECT_STREQ(findQuotedParameter("nonce", line).c_str(), "abc");
    EXPECT_STREQ(findQuotedParameter("qop", line).c_str(), "auth,auth-int");
    EXPECT_STREQ(findQuotedParameter("algorithm", line).c_str(), "MD5");
    EXPECT_STREQ(findQuotedParameter("stale", line).c_str(), "FALSE");
    EXPECT_STREQ(findQuotedParameter("opaque", line).c_str(), "");
    EXPECT_STREQ(findQuotedParameter("domain", line).c_str(), "");
    EXPECT_STREQ(findQuotedParameter("realm", tString("Digest realm=\"unterminated")).c_str(), "");
}

TEST(DigestChallenge, NonceCountRestartsWithANewNonce) {
    tDigestChallenge c;
    c.Parse(tString("Digest realm=\"r\", nonce=\"n1\", qop=\"auth\""));
    tString line = digestCredentials(c, "u", "p", "GET", "/", "0a4f113b");
    EXPECT_NE(std::string(line.c_str()).find("nc=00000001, cnonce=\"0a4f113b\""), std::string::npos) << line.c_str();
    line = digestCredentials(c, "u", "p", "GET", "/", "0a4f113b");
    EXPECT_NE(std::string(line.c_str()).find("nc=00000002"), std::string::npos);
    c.Parse(tString("Digest realm=\"r\", nonce=\"n2\", qop=\"auth\""));
    line = digestCredentials(c, "u", "p", "GET", "/");
    EXPECT_NE(std::string(line.c_str()).find("nc=00000001"), std::string::npos);
    const tString a = digestCredentials(c, "u", "p", "GET", "/");
    const tString b = digestCredentials(c, "u", "p", "GET", "/");
    EXPECT_NE(findQuotedParameter("cnonce", a), findQuotedParameter("cnonce", b)) << "a fresh random cnonce each time";
}

TEST(NtlmContext, UserAndDomainSplit) {
    const char* cases[][3] = {{"DOM\\user", "DOM", "user"},  {"DOM/user", "DOM", "user"},   {"\\user", "", "\\user"},
                              {"/user", "", "/user"},         {"user", "", "user"},          {"A\\B/C", "A", "B/C"},
                              {"/x\\y", "/x", "y"}};
    for (auto& c : cases) {
        tNtlmContext ctx(c[0], "pw");
        EXPECT_STREQ(ctx.Domain().c_str(), c[1]) << c[0];
        EXPECT_STREQ(ctx.User().c_str(), c[2]) << c[0];
    }
}

TEST(NtlmContext, NegotiateAndAuthenticateAreValidNtlmMessages) {
    tNtlmContext ctx("CORP\\alice", "secret");
    tString negotiate;
    ASSERT_TRUE(ctx.BuildNegotiate(negotiate));
    const auto one = decodeWithOpenSsl(negotiate.c_str());
    ASSERT_GE(one.size(), 32u);
    const std::string request = dumpWith<tSmbNtlmAuthRequest>(dumpSmbNtlmAuthRequest, one);
    EXPECT_NE(request.find("mType = 1"), std::string::npos) << request;
    EXPECT_NE(request.find("User = alice"), std::string::npos) << request;
    EXPECT_NE(request.find("Domain = CORP"), std::string::npos) << request;

    tString authenticate;
    ASSERT_TRUE(ctx.BuildAuthenticate(encodeWithOpenSsl(typeTwo()).c_str(), authenticate));
    const auto three = decodeWithOpenSsl(authenticate.c_str());
    ASSERT_GE(three.size(), 64u);
    const std::string response = dumpWith<tSmbNtlmAuthResponse>(dumpSmbNtlmAuthResponse, three);
    EXPECT_NE(response.find("mType = 3"), std::string::npos) << response;
    EXPECT_NE(response.find("User = alice"), std::string::npos) << response;
    EXPECT_NE(response.find("Domain = CORP"), std::string::npos) << response;
    // The NT response is the DES of the password's MD4 over the server's challenge: compare with
    // libntlm computing it from the same inputs.
    unsigned char expected[24];
    unsigned char challenge[8];
    for (int i = 0; i < 8; ++i) challenge[i] = static_cast<unsigned char>(0x11 * (i + 1));
    ntlm_smb_nt_encrypt("secret", challenge, expected);
    const unsigned len = three[20] | three[21] << 8, off = three[24] | three[25] << 8 | three[26] << 16;
    ASSERT_EQ(len, 24u);
    ASSERT_LE(off + len, three.size());
    EXPECT_EQ(std::memcmp(three.data() + off, expected, 24), 0);
}

TEST(NtlmContext, ChallengesThatDoNotFitAreRefused) {
    tNtlmContext ctx("alice", "secret");
    tString out;
    EXPECT_TRUE(ctx.BuildAuthenticate(encodeWithOpenSsl(typeTwo(1072)).c_str(), out)) << "the largest that fits";
    EXPECT_FALSE(ctx.BuildAuthenticate(encodeWithOpenSsl(typeTwo(1073)).c_str(), out));
    EXPECT_FALSE(ctx.BuildAuthenticate(encodeWithOpenSsl(typeTwo(5000)).c_str(), out));
    EXPECT_TRUE(out.IsEmpty());
    auto wrongType = typeTwo();
    wrongType[8] = 3;
    EXPECT_FALSE(ctx.BuildAuthenticate(encodeWithOpenSsl(wrongType).c_str(), out));
    auto nameOutside = typeTwo();
    put32(nameOutside, 16, 50);  // 6 bytes from 50 run past the 54 received
    EXPECT_FALSE(ctx.BuildAuthenticate(encodeWithOpenSsl(nameOutside).c_str(), out));
    auto signature = typeTwo();
    signature[0] = 'X';
    EXPECT_FALSE(ctx.BuildAuthenticate(encodeWithOpenSsl(signature).c_str(), out));
    EXPECT_FALSE(ctx.BuildAuthenticate("not base64!", out));
    EXPECT_FALSE(ctx.BuildAuthenticate("", out));
}

// The three requests of an NTLM handshake go over one connection: none, type 1, type 3.
TEST(NtlmContext, HandshakeOverOneConnection) {
    const std::string challenge = encodeWithOpenSsl(typeTwo());
    HttpPeer peer({{"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: NTLM\r\nContent-Length: 0\r\n\r\n"},
                   {"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: NTLM " + challenge + "\r\nContent-Length: 0\r\n\r\n"},
                   {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nin"}});
    tHttpClient client(3);
    client.SetCredentials("CORP\\alice", "secret");
    tString body;
    ASSERT_TRUE(client.Get(peer.url("/ntlm").c_str(), "", body));
    EXPECT_STREQ(body.c_str(), "in");
    const auto got = peer.requests();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].find("Authorization:"), std::string::npos);
    EXPECT_NE(got[1].find("\r\nAuthorization: NTLM TlRMTVNTUAABAAAA"), std::string::npos) << got[1];
    EXPECT_NE(got[2].find("\r\nAuthorization: NTLM TlRMTVNTUAADAAAA"), std::string::npos) << got[2];
    EXPECT_EQ(peer.connections(), 1);
}
