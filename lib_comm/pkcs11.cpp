#include "lib_comm/pkcs11.h"

#include "lib_base/logging.h"
#include "lib_base/stringz.h"
#include "lib_base/variant.h"
#include "platform/serverpath.h"

#include <libp11.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <climits>
#include <cstring>
#include <strings.h>

namespace {

constexpr size_t IdBufferSize = 100;
constexpr const char* HexDigits = "0123456789ABCDEFabcdef";
constexpr const char* Digits = "0123456789";

#define plog(...) zrprintf(__VA_ARGS__)

bool parseSpecifier(const char* specifier, int* slot, unsigned char* id, size_t* idLength, std::string* label,
                    bool* isLabel);

void wipe(std::string& secret) {
    if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

bool allOf(const char* text, const char* set) {
    return std::strspn(text, set) == std::strlen(text);
}

bool isVerbose() {
    return (GetPkcs11Context()->flags & tPkcs11Context::Verbose) != 0;
}

// A given, non-empty PIN; null otherwise.
const char* givenPin(const char* pin) {
    return pin && *pin ? pin : nullptr;
}

// The context checks of every operation; false (with its log line) when the context is not ready.
bool contextReady() {
    const tPkcs11Context* c = GetPkcs11Context();
    if (!(c->flags & tPkcs11Context::ModuleLoaded) && !c->ctx) {
        plog("\n[ERROR][PKCS11]Context pkcs11 not init or empty.\n");
        return false;
    }
    if (!(c->flags & tPkcs11Context::SlotsEnumerated) && !c->slotList) {
        plog("\n[ERROR][PKCS11]Context pkcs11 not enumerate slots or empty.\n");
        return false;
    }
    if (c->slotCount == 0) {
        plog("\n[ERROR][PKCS11]Context pkcs11 empty slots.\n");
        return false;
    }
    return true;
}

// The slot of a number, with the range and token checks; null (with its log line) on failure.
PKCS11_SLOT* slotWithToken(int number) {
    tPkcs11Context* c = GetPkcs11Context();
    if (number < 0 || static_cast<unsigned>(number) >= c->slotCount) {
        plog("\n[ERROR][PKCS11] Invalid slot number: %d\n", number);
        return nullptr;
    }
    PKCS11_SLOT* slot = c->slotList + number;
    if (!slot->token) {
        plog("\n[ERROR][PKCS11]Found empty token.\n");
        return nullptr;
    }
    return slot;
}

void releaseCaches(tPkcs11Context* c) {
    // The lists belong to libp11's slot objects; forgetting them is enough.
    c->certs = nullptr;
    c->keys = nullptr;
    c->certCount = c->keyCount = 0;
    c->flags &= ~(tPkcs11Context::CertsCached | tPkcs11Context::KeysCached | tPkcs11Context::LoggedIn);
    c->certSlot = c->keySlot = c->loginSlot = -1;
    wipe(c->loginPin);
}

// Ends the current login, when there is one (the objects found under it go with it).
void logout() {
    tPkcs11Context* c = GetPkcs11Context();
    if ((c->flags & tPkcs11Context::LoggedIn) && c->slotList && c->loginSlot >= 0 &&
        static_cast<unsigned>(c->loginSlot) < c->slotCount) {
        if (PKCS11_logout(c->slotList + c->loginSlot) != 0) ERR_clear_error();
        if (isVerbose()) plog("\n[INFO][PKCS11]Logout.\n");
    }
    releaseCaches(c);
}

// Does the request's PIN (null: none) ask for a login other than the current one on the slot?
bool needsNewLogin(int number, const char* pin) {
    const tPkcs11Context* c = GetPkcs11Context();
    if (!(c->flags & tPkcs11Context::LoggedIn) || c->loginSlot != number) return true;
    return pin && c->loginPin != pin;
}

// Does the object's id match the wanted bytes? Ids stored as hexadecimal text with hyphens match
// the same digits; any other id matches its own bytes.
enum class IdMatch { No, Yes, NoMemory };
IdMatch idMatches(const unsigned char* objectId, size_t objectLength, const unsigned char* wanted,
                  size_t wantedLength) {
    std::string stripped;
    try {
        stripped.reserve(objectLength + 1);
    } catch (...) {
        plog("\n[ERROR][PKCS11]Could not allocate memory for key_id_no_hyphens.\n");
        return IdMatch::NoMemory;
    }
    for (size_t i = 0; i < objectLength; ++i)
        if (objectId[i] != '-') stripped.push_back(static_cast<char>(objectId[i]));
    std::vector<unsigned char> converted;
    try {
        converted.resize(objectLength + 1);
    } catch (...) {
        plog("\n[ERROR][PKCS11]Could not allocate memory for key_id_bin.\n");
        return IdMatch::NoMemory;
    }
    size_t convertedLength = converted.size();
    const unsigned char* bytes;
    size_t length;
    if (hexToBin(stripped.c_str(), converted.data(), &convertedLength) &&
        stripped.size() == std::strlen(stripped.c_str())) {
        bytes = converted.data();
        length = convertedLength;
    } else {
        bytes = reinterpret_cast<const unsigned char*>(stripped.data());
        length = stripped.size();
    }
    return length == wantedLength && (length == 0 || std::memcmp(bytes, wanted, length) == 0) ? IdMatch::Yes
                                                                                              : IdMatch::No;
}

// What differs between the certificate and the key searches.
struct Kind {
    bool key;
    const char* parseLine;
    const char* lookingLine;
    const char* idWord;
    const char* emptyParameter;
    const char* loginOk;
    const char* enumerateFailed;
    const char* noneFound;
    const char* foundCount;
    const char* retry;
    const char* notFound;
};

constexpr Kind CertKind = {false,
                           "\n[INFO][PKCS11]Parse Slot-Certificate: %s\n",
                           "[INFO][PKCS11]Looking in slot %d for certificate: ",
                           "id: ",
                           "\n[ERROR][PKCS11] Slot Certificate parameter empty.\n",
                           "\n[INFO][PKCS11]Login Certificate Sucessful!",
                           "\n[ERROR][PKCS11]Unable to enumerate certificates.\n",
                           "\n[ERROR][PKCS11]No certs found.\n",
                           "\n[INFO][PKCS11]Found %u cert%s:\n",
                           "\n[INFO][PKCS11]Retry Find Selected certificate.\n",
                           "\n[ERROR][PKCS11]Selected certificate not found.\n"};

constexpr Kind KeyKind = {true,
                          "\n[INFO][PKCS11]Parse Slot-Key: %s\n",
                          "\n[INFO][PKCS11]Looking in slot %d for key: ",
                          "key: ",
                          "\n[ERROR][PKCS11] Slot key parameter empty.\n",
                          "\n[INFO][PKCS11]Login Key Sucessful!",
                          "\n[ERROR][PKCS11]Unable to enumerate keys.\n",
                          "\n[ERROR][PKCS11]No keys found.\n",
                          "\n[INFO][PKCS11]Found %u key%s:\n",
                          "\n[INFO][PKCS11]Retry Find Selected key.\n",
                          "\n[ERROR][PKCS11]Selected key not found.\n"};

// Logs into the slot's token as the user with the PIN (null: none at hand). False (with its log
// line) when there is no PIN or the token refuses it; the refusal is final: nothing here tries again.
bool login(PKCS11_SLOT* slot, int number, const char* use, const Kind& kind) {
    tPkcs11Context* c = GetPkcs11Context();
    if (!use) {
        plog("\n[ERROR][PKCS11]Found slot Login Required, user set empty PIN.\n");
        return false;
    }
    // A new login replaces the current one: what was opened with another PIN does not stay open
    // when this one is refused.
    logout();
    if (PKCS11_login(slot, 0, use) != 0) {
        ERR_clear_error();
        plog("\n[ERROR][PKCS11]Login Failed.\n");
        return false;
    }
    c->flags |= tPkcs11Context::LoggedIn;
    c->loginSlot = number;
    c->loginPin = use;
    if (isVerbose()) plog("%s", kind.loginOk);
    return true;
}

// Enumerates the token's certificates or keys into list and count. libp11 keeps one list per token
// and replaces it at every enumeration: a cache of the same token (cache and cacheCount; null when
// none has to follow) takes the new list. False (with its log line) when the enumeration fails or
// finds nothing.
template <class T>
bool enumerateObjects(PKCS11_TOKEN* token, int (*enumerateFn)(PKCS11_TOKEN*, T**, unsigned*), T*& list,
                      unsigned& count, T** cache, unsigned* cacheCount, const Kind& kind) {
    list = nullptr;
    count = 0;
    if (enumerateFn(token, &list, &count) != 0) {
        ERR_clear_error();
        list = nullptr;
        count = 0;
        plog("%s", kind.enumerateFailed);
        return false;
    }
    if (cache) {
        *cache = list;
        *cacheCount = count;
    }
    if (count == 0) {
        plog("%s", kind.noneFound);
        return false;
    }
    return true;
}

// Enumerates the token's certificates or keys into the context's cache of them.
template <class T>
bool fill(PKCS11_TOKEN* token, int (*enumerateFn)(PKCS11_TOKEN*, T**, unsigned*), T*& list, unsigned& count,
          unsigned cachedFlag, int& cachedSlot, int number, const Kind& kind) {
    tPkcs11Context* c = GetPkcs11Context();
    c->flags &= ~cachedFlag;
    if (!enumerateObjects<T>(token, enumerateFn, list, count, nullptr, nullptr, kind)) return false;
    c->flags |= cachedFlag;
    cachedSlot = number;
    return true;
}

// Steps 4 and 5 of a search: log in when needed and enumerate the slot's certificates or keys
// into the cache.
bool enumerate(PKCS11_SLOT* slot, int number, const char* pin, const Kind& kind) {
    tPkcs11Context* c = GetPkcs11Context();
    PKCS11_TOKEN* token = slot->token;
    if (kind.key && !token->userPinSet && !token->readOnly) {
        plog("\n[ERROR][PKCS11]Found slot without user set PIN.\n");
        return false;
    }
    if (!token->loginRequired) {
        plog("\n[INFO][PKCS11]Found slot with Login Not Required.\n");
    } else if (kind.key || needsNewLogin(number, givenPin(pin))) {
        // Keys: a login at every enumeration. Certificates: once per token and PIN.
        const char* use = givenPin(pin);
        if (!login(slot, number, use ? use : givenPin(c->pin.c_str()), kind)) return false;
    }
    return kind.key ? fill(token, PKCS11_enumerate_keys, c->keys, c->keyCount, tPkcs11Context::KeysCached,
                           c->keySlot, number, kind)
                    : fill(token, PKCS11_enumerate_certs, c->certs, c->certCount, tPkcs11Context::CertsCached,
                           c->certSlot, number, kind);
}

// The search shared by the certificate and the key loaders: the index of the matching object in
// the context's list, or -1.
int find(const char* specifier, const char* pin, const Kind& kind) {
    if (!contextReady()) return -1;
    if (!specifier) {
        plog("%s", kind.emptyParameter);
        return -1;
    }
    const bool verbose = isVerbose();
    if (verbose) plog(kind.parseLine, specifier);
    int number = -1;
    unsigned char id[IdBufferSize];
    size_t idLength = sizeof id;
    std::string label;
    bool byLabel = false;
    if (!parseSpecifier(specifier, &number, id, &idLength, &label, &byLabel)) {
        Pkcs11Usage();
        return -1;
    }
    if (verbose) {
        plog(kind.lookingLine, number);
        if (byLabel) {
            plog("label: %s\n", label.c_str());
        } else {
            plog("%s", kind.idWord);
            for (size_t i = 0; i < idLength; ++i)
                plog("%02x", id[i]);
            plog("\n");
        }
    }
    PKCS11_SLOT* slot = slotWithToken(number);
    if (!slot) return -1;
    if (verbose) {
        plog("\n[INFO][PKCS11]Found slot:  %s\n", slot->description ? slot->description : "");
        plog("\n[INFO][PKCS11]Found token: %s\n", slot->token->label ? slot->token->label : "");
    }

    tPkcs11Context* c = GetPkcs11Context();
    const unsigned cachedFlag = kind.key ? tPkcs11Context::KeysCached : tPkcs11Context::CertsCached;
    const int cachedSlot = kind.key ? c->keySlot : c->certSlot;
    // A request that brings a PIN other than the current login's is checked by a fresh login.
    bool fromCache = (c->flags & cachedFlag) && cachedSlot == number &&
                     !(slot->token->loginRequired && givenPin(pin) && needsNewLogin(number, givenPin(pin)));
    for (;;) {
        if (!fromCache && !enumerate(slot, number, pin, kind)) return -1;
        const unsigned count = kind.key ? c->keyCount : c->certCount;
        if (verbose) plog(kind.foundCount, count, count > 1 ? "s" : "");
        for (unsigned i = 0; i < count; ++i) {
            const char* objectLabel = kind.key ? c->keys[i].label : c->certs[i].label;
            if (verbose) {
                if (kind.key)
                    plog("  %2u %c%c %s\n", i + 1, c->keys[i].isPrivate ? 'P' : ' ',
                         c->keys[i].needLogin ? 'L' : ' ', objectLabel ? objectLabel : "");
                else
                    plog("    %2u  %s\n", i + 1, objectLabel ? objectLabel : "");
            }
            if (byLabel) {
                if (objectLabel && strcasecmp(objectLabel, label.c_str()) == 0) return static_cast<int>(i);
                continue;
            }
            const unsigned char* objectId = kind.key ? c->keys[i].id : c->certs[i].id;
            const size_t objectLength = kind.key ? c->keys[i].id_len : c->certs[i].id_len;
            switch (idMatches(objectId, objectId ? objectLength : 0, id, idLength)) {
            case IdMatch::Yes:
                return static_cast<int>(i);
            case IdMatch::NoMemory:
                return -1;
            case IdMatch::No:
                break;
            }
        }
        if (!fromCache) {
            plog("%s", kind.notFound);
            return -1;
        }
        plog("%s", kind.retry);
        fromCache = false;
    }
}

} // namespace

// --- context ---------------------------------------------------------------------------------------

tPkcs11Context* GetPkcs11Context() {
    // Lives for the whole process, past the destruction of other static objects that may still
    // release it (Pkcs11Release at exit).
    static tPkcs11Context* context = new tPkcs11Context;
    return context;
}

void Pkcs11Release() {
    tPkcs11Context* c = GetPkcs11Context();
    logout();
    if (c->ctx) {
        if (c->slotList) PKCS11_release_all_slots(c->ctx, c->slotList, c->slotCount);
        if (c->flags & tPkcs11Context::ModuleLoaded) PKCS11_CTX_unload(c->ctx);
        PKCS11_CTX_free(c->ctx);
    }
    c->ctx = nullptr;
    c->slotList = nullptr;
    c->slotCount = 0;
    c->flags = 0;
    c->modulePath.clear();
    wipe(c->pin);
    ERR_clear_error();
}

void Pkcs11SetModule(const char* path) {
    GetPkcs11Context()->modulePath = path ? path : "";
}

void Pkcs11SetPin(const char* pin) {
    tPkcs11Context* c = GetPkcs11Context();
    wipe(c->pin);
    c->pin = pin ? pin : "";
}

void Pkcs11SetVerbose() {
    GetPkcs11Context()->flags |= tPkcs11Context::Verbose;
}

int Pkcs11Init() {
    tPkcs11Context* c = GetPkcs11Context();
    const bool verbose = isVerbose();
    if (!(c->flags & tPkcs11Context::ModuleLoaded)) {
        if (verbose) plog("\n[INFO][PKCS11] Initializing engine\n");
        if (!c->ctx) c->ctx = PKCS11_CTX_new();
        if (!c->ctx || PKCS11_CTX_load(c->ctx, c->modulePath.c_str()) < 0) {
            ERR_clear_error();
            plog("\n[ERROR][PKCS11] Unable to load module %s\n", c->modulePath.c_str());
            return 0;
        }
        c->flags |= tPkcs11Context::ModuleLoaded;
    }
    if (!(c->flags & tPkcs11Context::SlotsEnumerated)) {
        if (PKCS11_enumerate_slots(c->ctx, &c->slotList, &c->slotCount) < 0) {
            ERR_clear_error();
            c->slotList = nullptr;
            c->slotCount = 0;
            plog("\n[ERROR][PKCS11] No slots available.\n");
            return 0;
        }
        c->flags |= tPkcs11Context::SlotsEnumerated;
    }
    if (verbose) {
        plog("\n[INFO][PKCS11] Found %u slot%s\n", c->slotCount, c->slotCount > 1 ? "s" : "");
        for (unsigned i = 0; i < c->slotCount; ++i) {
            const PKCS11_SLOT& slot = c->slotList[i];
            std::string state;
            if (!slot.token) {
                state = "no token";
            } else {
                if (!slot.token->initialized)
                    state += "uninitialized, ";
                else if (!slot.token->userPinSet)
                    state += "no pin, ";
                if (slot.token->loginRequired) state += "login, ";
                if (slot.token->readOnly) state += "ro, ";
                if (state.size() >= 2) state.resize(state.size() - 2);
            }
            plog("[%u] %-25.25s  %-16s", i, slot.description ? slot.description : "", state.c_str());
            if (slot.token)
                plog("  (%s)", slot.token->label && *slot.token->label ? slot.token->label : "no label");
            plog("\n");
        }
    }
    return 1;
}

// --- specifiers ------------------------------------------------------------------------------------

bool hexToBin(const char* text, unsigned char* bytes, size_t* length) {
    const size_t capacity = *length;
    *length = 0;
    if (!text || !*text) return true;
    size_t n = 0;
    const char* p = text;
    while (*p) {
        if (n >= capacity) return false;
        unsigned value = 0;
        for (int digit = 0; digit < 2 && *p && *p != ':'; ++digit, ++p) {
            const char ch = *p;
            unsigned v;
            if (ch >= '0' && ch <= '9')
                v = static_cast<unsigned>(ch - '0');
            else if (ch >= 'a' && ch <= 'f')
                v = static_cast<unsigned>(ch - 'a' + 10);
            else if (ch >= 'A' && ch <= 'F')
                v = static_cast<unsigned>(ch - 'A' + 10);
            else
                return false;
            value = (value << 4) | v;
        }
        bytes[n++] = static_cast<unsigned char>(value);
        if (*p == ':') ++p;
    }
    *length = n;
    return true;
}

namespace {

bool parseFail(const char* text, const char* specifier) {
    plog("\n[ERROR][PKCS11] ParseSlotIdString: %s (%s)\n", text, specifier);
    return false;
}

// A decimal number at the start of the text; the number of digits read (0: none). Numbers beyond
// the int range give INT_MAX (no such slot).
size_t readNumber(const char* text, int* value) {
    const size_t n = std::strspn(text, Digits);
    long long v = 0;
    for (size_t i = 0; i < n; ++i) {
        v = v * 10 + (text[i] - '0');
        if (v > INT_MAX) v = INT_MAX;
    }
    *value = static_cast<int>(v);
    return n;
}

} // namespace

bool ParseSlotIdString(const char* specifier, int* slot, unsigned char* id, size_t* idLength,
                       std::string* label) {
    bool isLabel = false;
    return parseSpecifier(specifier, slot, id, idLength, label, &isLabel);
}

namespace {

bool parseSpecifier(const char* specifier, int* slot, unsigned char* id, size_t* idLength, std::string* label,
                    bool* isLabel) {
    const char* s = specifier ? specifier : "";
    const size_t capacity = *idLength;
    *slot = -1;
    *isLabel = false;
    label->clear();

    // hexadecimal digits only
    if (allOf(s, HexDigits)) {
        *slot = 0;
        *idLength = capacity;
        if (!hexToBin(s, id, idLength)) return parseFail("id string too long 1!", s);
        return true;
    }
    // <n>: or <n>:<hex>
    if (std::strspn(s, Digits) > 0) {
        int n = 0;
        const char* p = s + readNumber(s, &n);
        if (*p != ':') return parseFail("could not parse string 1!", s);
        ++p;
        *slot = n;
        if (!*p) {
            *idLength = 0;
            return true;
        }
        if (!allOf(p, HexDigits)) return parseFail("could not parse string 2!", s);
        *idLength = capacity;
        if (!hexToBin(p, id, idLength)) return parseFail("id string too long 2!", s);
        return true;
    }
    // id_<hex>
    if (std::strncmp(s, "id_", 3) == 0) {
        if (!allOf(s + 3, HexDigits)) return parseFail("could not parse string 3!", s);
        *slot = 0;
        *idLength = capacity;
        if (!hexToBin(s + 3, id, idLength)) return parseFail("id string too long 3!", s);
        return true;
    }
    // label_<text>
    if (std::strncmp(s, "label_", 6) == 0) {
        *label = s + 6;
        *idLength = 0;
        *isLabel = true;
        return true;
    }
    // slot_<n>-id_<hex> or slot_<n>-label_<text>
    if (std::strncmp(s, "slot_", 5) == 0) {
        const char* p = s + 5;
        int n = 0;
        const size_t digits = readNumber(p, &n);
        if (digits == 0) return parseFail("slot number not deciphered!", s);
        p += digits;
        if (*p != '-') return parseFail("could not parse string 4!", s);
        ++p;
        *slot = n;
        if (std::strncmp(p, "id_", 3) == 0) {
            if (!allOf(p + 3, "0123456789ABCDEFabcdef:")) return parseFail("could not parse string 5!", s);
            *idLength = capacity;
            if (!hexToBin(p + 3, id, idLength)) return parseFail("id string too long 4!", s);
            return true;
        }
        if (std::strncmp(p, "label_", 6) == 0) {
            *label = p + 6;
            *idLength = 0;
            *isLabel = true;
            return true;
        }
        return parseFail("could not parse string 6!", s);
    }
    return parseFail("format not recognized!", s);
}

} // namespace

void Pkcs11Usage() {
    plog("\nsupported formats: slot_<slot>-id_<id>, slot_<slot>-label_<label> where :\n");
    plog("    <slot> is the slot number as normal integer.\n");
    plog("    <id> is the id number as hex string.\n");
    plog("    <label> is the textual key label string.\n");
}

// --- loaders ---------------------------------------------------------------------------------------

x509_st* HSMLoadCertificate(const char* specifier, const char* pin) {
    const int i = find(specifier, pin, CertKind);
    if (i < 0) return nullptr;
    X509* certificate = GetPkcs11Context()->certs[i].x509;
    if (!certificate) {
        plog("\n[ERROR][PKCS11]X509 Object not found.\n");
        return nullptr;
    }
    X509* copy = X509_dup(certificate);
    if (!copy) {
        ERR_clear_error();
        plog("\n[ERROR][PKCS11]Failed to duplicate X509 Object.\n");
    }
    return copy;
}

evp_pkey_st* HSMLoadKey(const char* specifier, const char* pin) {
    const int i = find(specifier, pin, KeyKind);
    if (i < 0) return nullptr;
    EVP_PKEY* key = PKCS11_get_private_key(&GetPkcs11Context()->keys[i]);
    if (!key) ERR_clear_error();
    return key;
}

// --- lists -----------------------------------------------------------------------------------------

bool HSMSlotArray(std::vector<tPkcs11SlotEntry>* out) {
    out->clear();
    if (!contextReady()) return false;
    const tPkcs11Context* c = GetPkcs11Context();
    try {
        out->resize(c->slotCount);
    } catch (...) {
        plog("\n[ERROR][PKCS11]Failed malloc PKCS11_SLOTLIST.\n");
        return false;
    }
    for (unsigned i = 0; i < c->slotCount; ++i) {
        const PKCS11_SLOT& slot = c->slotList[i];
        tPkcs11SlotEntry& e = (*out)[i];
        e.slot = static_cast<int>(i);
        if (!slot.token) continue;
        e.label = slot.token->label && *slot.token->label ? slot.token->label : "empty";
        e.description = slot.description && *slot.description ? slot.description : "empty";
        e.flags =
            static_cast<unsigned char>((slot.token->initialized ? 1 : 0) | (slot.token->userPinSet ? 2 : 0) |
                                       (slot.token->loginRequired ? 4 : 0) | (slot.token->readOnly ? 8 : 0));
    }
    return true;
}

bool HSMObjectArray(int number, const char* pin, std::vector<tPkcs11ObjectEntry>* out) {
    out->clear();
    if (!contextReady()) return false;
    tPkcs11Context* c = GetPkcs11Context();
    const bool verbose = isVerbose();
    if (verbose) plog("\n[INFO][PKCS11]Looking in slot %d ", number);
    PKCS11_SLOT* slot = slotWithToken(number);
    if (!slot) return false;
    PKCS11_TOKEN* token = slot->token;
    if (!token->userPinSet && !token->readOnly) {
        plog("\n[ERROR][PKCS11]Found slot without user set PIN.\n");
        return false;
    }
    if (token->loginRequired) {
        // Only the request's own PIN opens the token here.
        if (!login(slot, number, givenPin(pin), KeyKind)) return false;
    } else {
        plog("\n[INFO][PKCS11]Found slot with Login Not Required.\n");
    }

    PKCS11_KEY* keys = nullptr;
    unsigned keyCount = 0;
    if (!enumerateObjects(token, PKCS11_enumerate_keys, keys, keyCount,
                          c->keySlot == number ? &c->keys : nullptr, &c->keyCount, KeyKind))
        return false;
    PKCS11_CERT* certs = nullptr;
    unsigned certCount = 0;
    if (!enumerateObjects(token, PKCS11_enumerate_certs, certs, certCount,
                          c->certSlot == number ? &c->certs : nullptr, &c->certCount, CertKind))
        return false;
    if (verbose) {
        plog("\n[INFO][PKCS11]Found %u key%s:\n", keyCount, keyCount > 1 ? "s" : "");
        plog("\n[INFO][PKCS11]Found %u cert%s:\n", certCount, certCount > 1 ? "s" : "");
    }

    auto entry = [](const char* label, const unsigned char* id, size_t idLength, bool isKey) {
        tPkcs11ObjectEntry e;
        e.label = label && *label ? label : "empty";
        if (id && idLength > 0) {
            e.idLength = static_cast<int>(idLength);
            e.id.assign(reinterpret_cast<const char*>(id),
                        ::strnlen(reinterpret_cast<const char*>(id), idLength));
        }
        e.isKey = isKey;
        return e;
    };
    for (unsigned i = 0; i < keyCount; ++i)
        out->push_back(entry(keys[i].label, keys[i].id, keys[i].id_len, true));
    for (unsigned i = 0; i < certCount; ++i)
        out->push_back(entry(certs[i].label, certs[i].id, certs[i].id_len, false));
    return true;
}

// --- the server's requests -------------------------------------------------------------------------

namespace {

void appendNumber(tVariantList& list, double value) {
    auto* v = new tVariant;
    v->SetNumber(value);
    list.Add(v);
}

void appendText(tVariantList& list, const std::string& text) {
    auto* v = new tVariant;
    v->SetString(text.c_str());
    list.Add(v);
}

void appendLogical(tVariantList& list, bool value) {
    auto* v = new tVariant;
    v->SetLogical(value);
    list.Add(v);
}

void setBytes(tString& out, const unsigned char* bytes, int length) {
    char* p = out.GetBuffer(length + 1);
    if (length > 0) std::memcpy(p, bytes, static_cast<size_t>(length));
    out.SetLength(length);
}

// The answers carry these bytes as NUL-terminated texts: bytes with a zero among them would arrive
// cut short, so they are refused with a log line (`what`: "signature", "modulus", "exponent").
bool fitsTheAnswer(const unsigned char* bytes, size_t length, const char* what) {
    if (std::memchr(bytes, 0, length) == nullptr) return true;
    plog("\n[ERROR][PKCS11]The %s holds a zero byte, which the answer's text cannot carry; nothing is sent.\n",
         what);
    return false;
}

const char* pinOrNull(const tString& pin) {
    return pin.IsEmpty() ? nullptr : pin.c_str();
}

bool keyNumber(tString& out, const tString& specifier, const tString& pin, const char* name, const char* what) {
    out = "";
    EVP_PKEY* key = HSMLoadKey(specifier.c_str(), pinOrNull(pin));
    if (!key) return false;
    BIGNUM* bn = nullptr;
    bool ok = false;
    if (EVP_PKEY_get_bn_param(key, name, &bn) == 1 && bn) {
        const int length = BN_num_bytes(bn);
        std::vector<unsigned char> bytes(static_cast<size_t>(length > 0 ? length : 1));
        const int written = BN_bn2bin(bn, bytes.data());
        if (written > 0 && fitsTheAnswer(bytes.data(), static_cast<size_t>(written), what)) {
            setBytes(out, bytes.data(), written);
            ok = true;
        }
    }
    BN_free(bn);
    EVP_PKEY_free(key);
    ERR_clear_error();
    return ok;
}

const EVP_MD* digestOf(int code) {
    switch (code) {
    case 1:
        return EVP_md5();
    case 2:
        return EVP_ripemd160();
    case 3:
        return EVP_sha1();
    case 4:
        return EVP_sha224();
    case 5:
        return EVP_sha256();
    case 6:
        return EVP_sha384();
    case 7:
        return EVP_sha512();
    default:
        return nullptr;
    }
}

} // namespace

int HSMSlotList(tVariantList& answer) {
    std::vector<tPkcs11SlotEntry> entries;
    if (!HSMSlotArray(&entries)) return 0;
    for (const tPkcs11SlotEntry& s : entries) {
        appendNumber(answer, s.slot);
        appendText(answer, s.label);
        appendText(answer, s.description);
        appendLogical(answer, s.flags & 1);
        appendLogical(answer, s.flags & 2);
        appendLogical(answer, s.flags & 4);
        appendLogical(answer, s.flags & 8);
    }
    return static_cast<int>(entries.size());
}

void HSMObjList(int slot, const tString& pin, tVariantList& answer) {
    std::vector<tPkcs11ObjectEntry> objects;
    if (!HSMObjectArray(slot, pinOrNull(pin), &objects)) return;
    for (const tPkcs11ObjectEntry& o : objects) {
        appendText(answer, o.label);
        appendLogical(answer, o.isKey);
        appendNumber(answer, o.idLength);
        appendText(answer, o.idLength > 0 ? o.id : std::string());
    }
}

bool HSMModulus(tString& out, const tString& specifier, const tString& pin) {
    return keyNumber(out, specifier, pin, OSSL_PKEY_PARAM_RSA_N, "modulus");
}

bool HSMExponent(tString& out, const tString& specifier, const tString& pin) {
    return keyNumber(out, specifier, pin, OSSL_PKEY_PARAM_RSA_E, "exponent");
}

tString HSMPrivSign(const tString& specifier, const tString& data, int digest, tString& error,
                    const tString& pin) {
    tString signature;
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    const EVP_MD* type = digestOf(digest);
    if (!md || !type || EVP_DigestInit_ex(md, type, nullptr) != 1) {
        error += "Failed to initialize sign buffer.";
        EVP_MD_CTX_free(md);
        ERR_clear_error();
        return signature;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data.c_str());
    for (int left = data.Length(); left > 0;) {
        const int piece = left < 64 ? left : 64;
        if (EVP_DigestUpdate(md, p, static_cast<size_t>(piece)) != 1) {
            error += "Failed to update sign buffer.";
            EVP_MD_CTX_free(md);
            ERR_clear_error();
            return signature;
        }
        p += piece;
        left -= piece;
    }
    EVP_PKEY* key = HSMLoadKey(specifier.c_str(), pinOrNull(pin));
    if (!key) {
        error += "Failed to read key file.";
        EVP_MD_CTX_free(md);
        return signature;
    }
    std::vector<unsigned char> bytes(
        static_cast<size_t>(EVP_PKEY_get_size(key) > 0 ? EVP_PKEY_get_size(key) : 1));
    unsigned length = 0;
    if (EVP_SignFinal(md, bytes.data(), &length, key) != 1) {
        error += "Failed to finalize sign buffer.";
        length = 0;
    } else if (!fitsTheAnswer(bytes.data(), length, "signature")) {
        error += "The signature holds a zero byte, which cannot be sent.";
    } else {
        setBytes(signature, bytes.data(), static_cast<int>(length));
    }
    EVP_PKEY_free(key);
    EVP_MD_CTX_free(md);
    ERR_clear_error();
    return signature;
}

bool HSMGetCertFile(const tString& specifier, const tString& path, const tString& pin) {
    X509* certificate = HSMLoadCertificate(specifier.c_str(), pinOrNull(pin));
    if (!certificate) return false;
    const platform::LocalPath local = platform::mapServerPath(path.c_str());
    BIO* file = local.path.empty() ? nullptr : BIO_new_file(local.path.c_str(), "w");
    if (!file) {
        ERR_clear_error();
        plog("[HSMGetCertFile] Error creating file %s\n", path.c_str());
        X509_free(certificate);
        return false;
    }
    const bool written = PEM_write_bio_X509(file, certificate) == 1;
    BIO_free(file);
    X509_free(certificate);
    ERR_clear_error();
    return written;
}
