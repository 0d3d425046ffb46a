#pragma once
// What the HTTP clients need to answer a server's or a proxy's request for credentials: Base64, the
// parameters of a challenge header, the Digest (MD5) response and the NTLM messages (libntlm).
//
// - Base64 decoding is strict: only the RFC 4648 alphabet in groups of four, "=" only as padding
//   at the end; anything else, or a result larger than the caller's buffer, is refused.
// - An NTLM challenge must fit the challenge structure and name only bytes it carries; a longer or
//   malformed one is refused and no answer is built.
// - Passwords are wiped from the NTLM context when it is destroyed and never reach a log line.
#include "lib_base/stringz.h"

#include <memory>

// `len` bytes of `text` from `pos` (fewer at the end of the text; none for len <= 0, where
// tString::Copy would take the rest).
inline tString textPart(const tString& text, int pos, int len) {
    if (len <= 0 || pos >= text.Length()) return tString();
    return text.Copy(pos, len);
}

// Base64 of `length` bytes (RFC 4648 alphabet, "=" padding).
void base64Encode(const void* bytes, int length, tString& out);
// Decodes `text` into `out` (at most `capacity` bytes, a NUL after them when there is room).
// Returns the number of bytes, or -1 for a text that is not Base64 or does not fit.
int base64Decode(const char* text, unsigned char* out, int capacity);

// The value of the parameter `name` (matched without regard to case, as a whole parameter name)
// in a challenge line such as `Digest realm="x", nonce="y", qop="auth"`: the text between the
// double quotes that follow `name=`, or a bare token. Empty when the parameter is absent.
tString findQuotedParameter(const char* name, const tString& line);

// 32 lower-case hexadecimal digits of the MD5 of the text.
tString md5Hex(const tString& text);

// A Digest challenge (from "WWW-Authenticate: Digest ..." or "Proxy-Authenticate: Digest ...") and
// the running nonce count of its answers.
struct tDigestChallenge {
    tString realm;
    tString nonce;
    tString opaque;
    tString domain;
    tString qop;        // as offered ("auth", "auth,auth-int"); empty: the RFC 2069 form
    tString algorithm;  // as offered; empty means MD5
    unsigned nonceCount = 0;

    // Reads the parameters of a challenge line; a new nonce restarts the count.
    void Parse(const tString& line);
    void Clear() { *this = tDigestChallenge(); }
};

// The value of an "Authorization: Digest ..." (or Proxy-Authorization) line for one request:
// username, realm, nonce, uri, algorithm=MD5, and with an offered "auth" quality of protection
// qop=auth, nc (the next count, 8 hex digits) and a random cnonce; opaque when the server sent one;
// the response. `uri` is the request target as written in the request line. `cnonce` may be given
// (tests); empty: 16 random hexadecimal digits.
tString digestCredentials(tDigestChallenge& challenge, const tString& user, const tString& password,
                          const char* method, const tString& uri, const char* cnonce = nullptr);

// Whether the comma- or blank-separated value holds the word outside quotes and not as a
// parameter name ("basic" in `Basic realm="x"`, not in `realm="basic"`), without regard to case.
bool hasListToken(const tString& value, const char* word);

class tNtlmContext;

// What a server (or a proxy) asked for in its "WWW-Authenticate" ("Proxy-Authenticate") lines, and
// the state of the answers: the schemes offered, the NTLM step (0 nothing sent, 1 type-1 sent,
// 2 done) with its context, and the Digest challenge.
struct tAuthChallenge {
    bool requested = false;  // a 401 (407) was answered
    bool basic = false;
    bool negotiate = false;
    bool ntlm = false;
    bool digest = false;
    int ntlmStep = 0;
    tString ntlmChallenge;  // Base64 of the server's type-2 message
    tDigestChallenge digestChallenge;
    std::unique_ptr<tNtlmContext> ntlmContext;

    tAuthChallenge();
    ~tAuthChallenge();

    // One header value: `value` trimmed and lower-cased, `received` as it came.
    void Parse(const tString& value, const tString& received);
    // Appends "<header>: <credentials>\r\n" for the scheme in use (Digest, else NTLM, else Basic);
    // nothing before a challenge was answered. False when the request must not be sent: no user, no
    // scheme this client knows, or an NTLM challenge that is refused.
    bool AppendCredentials(tString& request, const char* header, const char* method, const tString& uri,
                           const tString& user, const tString& password);
    // Forgets an NTLM handshake in progress (the connection it belonged to is gone).
    void ResetNtlm();
};

// One NTLM handshake: the type-1 (negotiate) message, then the type-3 (authenticate) answer to the
// server's type-2 challenge.
class tNtlmContext {
public:
    // The user text "DOMAIN\user" (or "DOMAIN/user") names a domain when the separator is not the
    // first character; otherwise the whole text is the user and the domain is empty.
    tNtlmContext(const char* user, const char* password);
    ~tNtlmContext();
    tNtlmContext(const tNtlmContext&) = delete;
    tNtlmContext& operator=(const tNtlmContext&) = delete;

    const tString& User() const { return m_user; }
    const tString& Domain() const { return m_domain; }

    // The Base64 of the type-1 message.
    bool BuildNegotiate(tString& out);
    // The Base64 of the type-3 message for the Base64 challenge text; false (nothing built) for a
    // challenge that is not Base64, not a type-2 message, longer than the challenge structure, or
    // whose target name lies outside the bytes received.
    bool BuildAuthenticate(const char* challenge, tString& out);

private:
    struct Messages;
    std::unique_ptr<Messages> m_messages;
    tString m_user;
    tString m_password;
    tString m_domain;
};
