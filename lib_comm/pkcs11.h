#pragma once
// Token operations over PKCS#11 (libp11 over any PKCS#11 module): the process-wide context
// (module, PIN, slots, cached certificates and keys), the parser of the slot specifiers the server
// sends, the loaders of a certificate or a private key by specifier (also used for the client
// identity of TLS connections), and the operations behind the server's token requests: slot and
// object lists, RSA modulus and exponent, signing, and writing a certificate to a file.
//
// Slot specifiers (slot number decimal, id as hexadecimal digits):
//     <hex>                      slot 0, that id          ("" names slot 0 with an empty id)
//     <n>:  /  <n>:<hex>         slot n, no id / that id
//     id_<hex>                   slot 0, that id
//     label_<text>               no slot (fails: a slot must be named)
//     slot_<n>-id_<hex>          slot n, that id (colons between the bytes allowed)
//     slot_<n>-label_<text>      slot n, that label (compared without regard to case)
//
// Failures are lines in the client log (written while the trace switch is on) and a null, false
// or 0 result. PINs never reach a log line. The context has no lock: the operations run on the
// GUI thread and on the thread that opens a TLS connection, as the callers arrange.
#include <cstdint>
#include <string>
#include <vector>

struct PKCS11_ctx_st;
struct PKCS11_slot_st;
struct PKCS11_cert_st;
struct PKCS11_key_st;
struct x509_st;
struct evp_pkey_st;
class tString;
class tVariantList;

struct tPkcs11Context {
    enum : unsigned {
        Verbose = 0x01,
        ModuleLoaded = 0x02,
        SlotsEnumerated = 0x04,
        CertsCached = 0x08,
        KeysCached = 0x10,
        LoggedIn = 0x20,
    };

    std::string modulePath;
    std::string pin; // secret: never logged, wiped when replaced or released
    // The PIN of the current login (secret, as above). A request that carries another PIN logs in
    // again with it, so a wrong PIN fails even while the token is open.
    std::string loginPin;
    PKCS11_ctx_st* ctx = nullptr;
    PKCS11_slot_st* slotList = nullptr;
    PKCS11_cert_st* certs = nullptr;
    PKCS11_key_st* keys = nullptr;
    unsigned slotCount = 0;
    unsigned certCount = 0;
    unsigned keyCount = 0;
    unsigned flags = 0;
    // The slots the caches and the login belong to (-1: none). A request for another slot
    // enumerates (and logs in) afresh instead of searching another token's objects.
    int certSlot = -1;
    int keySlot = -1;
    int loginSlot = -1;
};

// The process-wide context, created empty on first use.
tPkcs11Context* GetPkcs11Context();
// Logs the token out, unloads the module and empties the context (program exit; tests).
void Pkcs11Release();

void Pkcs11SetModule(const char* path);
void Pkcs11SetPin(const char* pin);
void Pkcs11SetVerbose();

// Loads the module and enumerates the slots (once); 1 ready, 0 failed.
int Pkcs11Init();

// Parses a specifier (forms above). `slot` is -1 for the label-only form; `idLength` holds the
// capacity of `id` on entry and the id's length on return; `label` receives a label form's text.
bool ParseSlotIdString(const char* specifier, int* slot, unsigned char* id, size_t* idLength,
                       std::string* label);
// Pairs of hexadecimal digits to bytes; a ':' after a pair is skipped, a ':' before the second
// digit ends the byte, a lone last digit is a byte. Anything else, or more bytes than the capacity
// (`length` on entry), fails with length 0. A null or empty text gives length 0.
bool hexToBin(const char* text, unsigned char* bytes, size_t* length);
// Writes the usage text of the specifiers to the client log.
void Pkcs11Usage();

// A new certificate (X509_free it) or null. The PIN, when given, is used for the login in place
// of the context's.
x509_st* HSMLoadCertificate(const char* specifier, const char* pin);
// The token's private key (EVP_PKEY_free it) or null.
evp_pkey_st* HSMLoadKey(const char* specifier, const char* pin);

struct tPkcs11SlotEntry {
    std::string label;       // "empty" when the token has no label; "" without a token
    std::string description; // "empty" when none; "" without a token
    int slot = 0;
    unsigned char flags = 0; // bit 0 initialised, 1 user PIN set, 2 login required, 3 read-only
};

struct tPkcs11ObjectEntry {
    std::string label; // "empty" when none
    std::string id;    // the id bytes up to the first zero byte
    int idLength = -1; // -1 when the object has no id
    bool isKey = false;
};

// Null (false) when the context is not ready; otherwise one entry per slot.
bool HSMSlotArray(std::vector<tPkcs11SlotEntry>* entries);
// The keys, then the certificates of the slot's token (enumerated afresh); false on failure.
bool HSMObjectArray(int slot, const char* pin, std::vector<tPkcs11ObjectEntry>* objects);

// The HSM set-up, under the SSL settings' lock (lib_comm/sslconfig.h): with the settings' HSM flag
// on, the module path, a given pass phrase as the PIN (never the built-in default: without one the
// context has no PIN), the verbose flag and the client key and certificate specifiers (slot 2) go
// to the context and the module is loaded. Returns Pkcs11Init's result; 0 when the flag is off or
// the module path, key or certificate is missing (a module that cannot be used also turns the flag
// off).
int configureHSM();
// The server's module request: a non-empty path becomes the settings' module path, then
// configureHSM.
int HSMInitialize(const tString& modulePath);

// The operations of the server's token requests. An empty PIN counts as none. A request's PIN is
// checked whenever it comes: one that differs from the current login's logs in again with it.
// Key parts and signatures travel to the server as NUL-terminated texts: a value that holds a zero
// byte cannot, so it is a failure (empty result, a log line, and for signing the error text),
// never a value cut short.
int HSMSlotList(tVariantList& answer);
void HSMObjList(int slot, const tString& pin, tVariantList& answer);
bool HSMModulus(tString& out, const tString& specifier, const tString& pin);
bool HSMExponent(tString& out, const tString& specifier, const tString& pin);
// Digest codes: 1 MD5, 2 RIPEMD-160, 3 SHA-1, 4 SHA-224, 5 SHA-256, 6 SHA-384, 7 SHA-512.
tString HSMPrivSign(const tString& specifier, const tString& data, int digest, tString& error,
                    const tString& pin);
// Writes the certificate as PEM to the file (a server path, mapped to a local one).
bool HSMGetCertFile(const tString& specifier, const tString& path, const tString& pin);
