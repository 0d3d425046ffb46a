#include "lib_comm/httpauth.h"

#include "lib/md5.h"

#include <ntlm.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cctype>
#include <cstring>

namespace {

const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool isTokenChar(char c) {
    return c > ' ' && c != ',' && c != ';' && c != '"' && c != '=' && static_cast<unsigned char>(c) < 0x7F;
}

void wipe(tString& text) {
    if (text.IsEmpty()) return;
    OPENSSL_cleanse(text.GetBuffer(text.Length() + 1), static_cast<size_t>(text.Length()));
    text = "";
}

tString randomHex(int bytes) {
    unsigned char raw[32];
    if (bytes > 32) bytes = 32;
    if (RAND_bytes(raw, bytes) != 1) {
        // The generator is never expected to fail; a nonce must still differ between calls.
        static unsigned counter = 0;
        for (int i = 0; i < bytes; ++i) raw[i] = static_cast<unsigned char>(++counter * 131u + i);
    }
    tString out;
    char hex[3];
    for (int i = 0; i < bytes; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", raw[i]);
        out += hex;
    }
    return out;
}

// Whether the comma-separated list holds the token (without regard to case).
bool listHas(const tString& list, const char* token) {
    const int n = static_cast<int>(std::strlen(token));
    const char* p = list.c_str();
    while (*p) {
        while (*p == ' ' || *p == ',' || *p == '\t') ++p;
        const char* start = p;
        while (*p && *p != ',') ++p;
        const char* end = p;
        while (end > start && (end[-1] == ' ' || end[-1] == '\t')) --end;
        if (end - start == n && tString::compareNoCase(start, token, n) == 0) return true;
    }
    return false;
}

uint32_t le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

} // namespace

void base64Encode(const void* bytes, int length, tString& out) {
    out = "";
    if (length <= 0 || !bytes) return;
    const auto* in = static_cast<const unsigned char*>(bytes);
    const int size = (length + 2) / 3 * 4;
    char* p = out.GetBuffer(size + 1);
    int o = 0;
    int i = 0;
    for (; i + 2 < length; i += 3) {
        const uint32_t v = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
        p[o++] = Alphabet[v >> 18 & 63];
        p[o++] = Alphabet[v >> 12 & 63];
        p[o++] = Alphabet[v >> 6 & 63];
        p[o++] = Alphabet[v & 63];
    }
    if (i < length) {
        uint32_t v = uint32_t(in[i]) << 16;
        if (i + 1 < length) v |= uint32_t(in[i + 1]) << 8;
        p[o++] = Alphabet[v >> 18 & 63];
        p[o++] = Alphabet[v >> 12 & 63];
        p[o++] = i + 1 < length ? Alphabet[v >> 6 & 63] : '=';
        p[o++] = '=';
    }
    p[o] = 0;
    out.SetLength(o);
}

int base64Decode(const char* text, unsigned char* out, int capacity) {
    if (!text || !out || capacity < 0) return -1;
    const size_t n = std::strlen(text);
    if (n % 4 != 0) return -1;
    int o = 0;
    for (size_t i = 0; i < n; i += 4) {
        const bool last = i + 4 == n;
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++pad;
                continue;
            }
            if (pad) return -1;  // data after padding
            v[k] = sextet(c);
            if (v[k] < 0) return -1;
        }
        const uint32_t w = uint32_t(v[0]) << 18 | uint32_t(v[1]) << 12 | uint32_t(v[2]) << 6 | uint32_t(v[3]);
        const int count = 3 - pad;
        if (o + count > capacity) return -1;
        out[o++] = static_cast<unsigned char>(w >> 16);
        if (count > 1) out[o++] = static_cast<unsigned char>(w >> 8);
        if (count > 2) out[o++] = static_cast<unsigned char>(w);
    }
    if (o < capacity) out[o] = 0;
    return o;
}

tString findQuotedParameter(const char* name, const tString& line) {
    const int nameLength = static_cast<int>(std::strlen(name));
    const char* text = line.c_str();
    const int length = line.Length();
    int i = 0;
    while (i < length) {
        // At a parameter boundary: the start, or after a blank or a comma.
        const bool boundary = i == 0 || text[i - 1] == ' ' || text[i - 1] == ',' || text[i - 1] == '\t';
        if (boundary && i + nameLength <= length && tString::compareNoCase(text + i, name, nameLength) == 0) {
            int j = i + nameLength;
            while (j < length && (text[j] == ' ' || text[j] == '\t')) ++j;
            if (j < length && text[j] == '=') {
                ++j;
                while (j < length && (text[j] == ' ' || text[j] == '\t')) ++j;
                if (j < length && text[j] == '"') {
                    tString value;
                    for (++j; j < length && text[j] != '"'; ++j) {
                        if (text[j] == '\\' && j + 1 < length) ++j;
                        value += text[j];
                    }
                    return j < length ? value : tString();
                }
                int end = j;
                while (end < length && isTokenChar(text[end])) ++end;
                return textPart(line, j, end - j);
            }
        }
        // Skip a quoted value so that a name inside it is never taken.
        if (text[i] == '"') {
            for (++i; i < length && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
        }
        ++i;
    }
    return tString();
}

tString md5Hex(const tString& text) {
    tMD5 md5;
    md5.Update(text.c_str(), static_cast<uint32_t>(text.Length()));
    md5.Final();
    char hex[33];
    md5.HexDigest(hex);
    return tString(hex);
}

void tDigestChallenge::Parse(const tString& line) {
    const tString previousNonce = nonce;
    realm = findQuotedParameter("realm", line);
    nonce = findQuotedParameter("nonce", line);
    opaque = findQuotedParameter("opaque", line);
    domain = findQuotedParameter("domain", line);
    qop = findQuotedParameter("qop", line);
    algorithm = findQuotedParameter("algorithm", line);
    if (nonce != previousNonce) nonceCount = 0;
}

tString digestCredentials(tDigestChallenge& challenge, const tString& user, const tString& password,
                          const char* method, const tString& uri, const char* cnonce) {
    tString a1 = user;
    a1 += ":";
    a1 += challenge.realm;
    a1 += ":";
    a1 += password;
    const tString ha1 = md5Hex(a1);
    wipe(a1);
    tString a2 = method;
    a2 += ":";
    a2 += uri;
    const tString ha2 = md5Hex(a2);

    const bool withQop = listHas(challenge.qop, "auth");
    tString nc, cn;
    tString material = ha1;
    material += ":";
    material += challenge.nonce;
    material += ":";
    if (withQop) {
        ++challenge.nonceCount;
        nc.sprintf("%08x", challenge.nonceCount);
        cn = cnonce && *cnonce ? tString(cnonce) : randomHex(8);
        material += nc;
        material += ":";
        material += cn;
        material += ":auth:";
    }
    material += ha2;
    const tString response = md5Hex(material);

    tString out = "Digest username=\"";
    out += user;
    out += "\", realm=\"";
    out += challenge.realm;
    out += "\", nonce=\"";
    out += challenge.nonce;
    out += "\", uri=\"";
    out += uri;
    out += "\", algorithm=MD5";
    if (withQop) {
        out += ", qop=auth, nc=";
        out += nc;
        out += ", cnonce=\"";
        out += cn;
        out += "\"";
    }
    if (!challenge.opaque.IsEmpty()) {
        out += ", opaque=\"";
        out += challenge.opaque;
        out += "\"";
    }
    out += ", response=\"";
    out += response;
    out += "\"";
    return out;
}

// ---------------------------------------------------------------------------------------------
// NTLM

struct tNtlmContext::Messages {
    tSmbNtlmAuthRequest request;
    tSmbNtlmAuthChallenge challenge;
    tSmbNtlmAuthResponse response;
};

tNtlmContext::tNtlmContext(const char* user, const char* password)
    : m_messages(std::make_unique<Messages>()), m_password(password ? password : "") {
    std::memset(m_messages.get(), 0, sizeof(Messages));
    const tString text = user ? user : "";
    int split = text.Find("\\");
    if (split <= 0) split = text.Find("/");
    if (split > 0) {
        m_domain = textPart(text, 0, split);
        m_user = text.Copy(split + 1);
    } else {
        m_user = text;
    }
}

tNtlmContext::~tNtlmContext() {
    wipe(m_password);
    OPENSSL_cleanse(m_messages.get(), sizeof(Messages));
}

bool tNtlmContext::BuildNegotiate(tString& out) {
    tSmbNtlmAuthRequest& request = m_messages->request;
    std::memset(&request, 0, sizeof request);
    if (m_domain.IsEmpty())
        buildSmbNtlmAuthRequest(&request, m_user.c_str(), nullptr);
    else
        buildSmbNtlmAuthRequest_noatsplit(&request, m_user.c_str(), m_domain.c_str());
    base64Encode(&request, static_cast<int>(SmbLength(&request)), out);
    return true;
}

bool tNtlmContext::BuildAuthenticate(const char* challengeText, tString& out) {
    out = "";
    tSmbNtlmAuthChallenge& challenge = m_messages->challenge;
    std::memset(&challenge, 0, sizeof challenge);
    // The wire message is the structure without its trailing buffer index.
    constexpr int wireMax = static_cast<int>(offsetof(tSmbNtlmAuthChallenge, bufIndex));
    constexpr int header = static_cast<int>(offsetof(tSmbNtlmAuthChallenge, buffer));
    auto* bytes = reinterpret_cast<unsigned char*>(&challenge);
    const int length = base64Decode(challengeText, bytes, wireMax);
    // A type-2 message has at least the signature, the type, the target name, the flags and the
    // 8-byte challenge (32 bytes).
    if (length < 32 || std::memcmp(bytes, "NTLMSSP", 8) != 0 || le32(bytes + 8) != 2) {
        std::memset(&challenge, 0, sizeof challenge);
        return false;
    }
    if (length < header) std::memset(bytes + length, 0, static_cast<size_t>(header - length));
    const uint32_t nameLength = le16(bytes + 12);
    const uint32_t nameOffset = le32(bytes + 16);
    if (nameLength > 0 && (nameOffset < 32 || nameOffset > static_cast<uint32_t>(length) ||
                           nameLength > static_cast<uint32_t>(length) - nameOffset)) {
        std::memset(&challenge, 0, sizeof challenge);
        return false;
    }
    challenge.bufIndex = length > header ? static_cast<uint32>(length - header) : 0;

    tSmbNtlmAuthResponse& response = m_messages->response;
    std::memset(&response, 0, sizeof response);
    if (m_domain.IsEmpty()) {
        buildSmbNtlmAuthResponse(&challenge, &response, m_user.c_str(), m_password.c_str());
    } else {
        tString qualified = m_user;
        qualified += "@";
        qualified += m_domain;
        buildSmbNtlmAuthResponse(&challenge, &response, qualified.c_str(), m_password.c_str());
    }
    base64Encode(&response, static_cast<int>(SmbLength(&response)), out);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Challenges and credentials

bool hasListToken(const tString& value, const char* word) {
    const int n = static_cast<int>(std::strlen(word));
    const char* p = value.c_str();
    bool quoted = false;
    for (int i = 0; p[i]; ++i) {
        if (p[i] == '"') quoted = !quoted;
        if (quoted) continue;
        const bool start = i == 0 || p[i - 1] == ' ' || p[i - 1] == ',' || p[i - 1] == '\t';
        if (start && tString::compareNoCase(p + i, word, n) == 0) {
            const char after = p[i + n];
            if (after == 0 || after == ' ' || after == ',' || after == '\t') return true;
        }
    }
    return false;
}

tAuthChallenge::tAuthChallenge() = default;
tAuthChallenge::~tAuthChallenge() = default;

void tAuthChallenge::Parse(const tString& value, const tString& received) {
    if (hasListToken(value, "basic")) basic = true;
    if (hasListToken(value, "negotiate")) negotiate = true;
    if (hasListToken(value, "ntlm")) {
        ntlm = true;
        if (received.Length() > 5 && tString::compareNoCase(received.c_str(), "ntlm ", 5) == 0) {
            ntlmChallenge = received.Copy(5);
            ntlmChallenge.LTrim();
            ntlmChallenge.RTrim();
        }
    }
    if (hasListToken(value, "digest")) {
        digest = true;
        digestChallenge.Parse(received);
    }
}

void tAuthChallenge::ResetNtlm() {
    ntlmContext.reset();
    ntlmStep = 0;
}

bool tAuthChallenge::AppendCredentials(tString& request, const char* header, const char* method, const tString& uri,
                                       const tString& user, const tString& password) {
    if (!requested) return true;
    if (user.IsEmpty()) return false;
    tString credentials;
    if (digest) {
        credentials = digestCredentials(digestChallenge, user, password, method, uri);
    } else if (ntlm) {
        tString text;
        if (ntlmStep == 0) {
            ntlmContext = std::make_unique<tNtlmContext>(user.c_str(), password.c_str());
            ntlmContext->BuildNegotiate(text);
            ntlmStep = 1;
        } else if (ntlmStep == 1) {
            const bool built = ntlmContext && ntlmContext->BuildAuthenticate(ntlmChallenge.c_str(), text);
            ntlmContext.reset();
            if (!built) return false;
            ntlmStep = 2;
        } else {
            return true;
        }
        credentials = "NTLM ";
        credentials += text;
    } else if (basic) {
        tString pair = user;
        pair += ":";
        pair += password;
        tString encoded;
        base64Encode(pair.c_str(), pair.Length(), encoded);
        wipe(pair);
        credentials = "Basic ";
        credentials += encoded;
    } else {
        return false;
    }
    request += header;
    request += ": ";
    request += credentials;
    request += "\r\n";
    return true;
}
