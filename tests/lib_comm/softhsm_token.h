#pragma once
// A real token for the tests: SoftHSM2 with a token set-up of the test program's own (its own
// folder, SOFTHSM2_CONF), written with softhsm2-util and pkcs11-tool. A machine without them gives
// `missing` (the tests pass it to LF_UNAVAILABLE).
#include "tests/support/childproc.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib_comm/pkcs11.h"

namespace softhsm {

namespace fs = std::filesystem;

constexpr const char* UserPin = "Vx93-pin";
constexpr const char* WrongPin = "Qz51-bad";

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        if (::access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Two tokens in a SoftHSM2 set-up of the test program's own: "lftoken" with the key "lfkey"
// (id 0a0b), its certificate "lfcert" (id 0a0b) and the same certificate as "hyphencert" whose id
// is the text "1c-2d"; "keysonly" with a key and no certificate.
class Token {
public:
    static Token& get() {
        static Token token;
        return token;
    }
    std::string missing;
    std::string dir, module, certPem, pubPem;

    std::string run(const std::vector<std::string>& args) {
        const std::string out = dir + "/run.out";
        const int rc = childproc::run(args, out);
        return rc == 0 ? std::string() : args[0] + " failed: " + slurp(out);
    }

private:
    Token() {
        for (const char* m :
             {"/usr/lib/softhsm/libsofthsm2.so", "/usr/lib/x86_64-linux-gnu/softhsm/libsofthsm2.so"})
            if (fs::exists(m)) module = m;
        if (module.empty()) {
            missing = "the SoftHSM2 module is not installed (scripts/install-deps.sh installs softhsm2)";
            return;
        }
        for (const char* p : {"softhsm2-util", "pkcs11-tool", "openssl"})
            if (!onPath(p)) {
                missing = std::string(p) + " is not installed (scripts/install-deps.sh installs it)";
                return;
            }
        std::string tmpl = (fs::temp_directory_path() / "lf-token-XXXXXX").string();
        dir = ::mkdtemp(tmpl.data());
        fs::create_directory(dir + "/tokens");
        writeFile(dir + "/softhsm2.conf", "directories.tokendir = " + dir +
                                              "/tokens\nobjectstore.backend = file\nlog.level = ERROR\n");
        ::setenv("SOFTHSM2_CONF", (dir + "/softhsm2.conf").c_str(), 1);
        certPem = dir + "/cert.pem";
        pubPem = dir + "/pub.pem";
        const std::string key = dir + "/key.pem", keyDer = dir + "/key.der", certDer = dir + "/cert.der";
        const std::string key2 = dir + "/key2.pem", key2Der = dir + "/key2.der";
        const std::vector<std::vector<std::string>> steps = {
            {"softhsm2-util", "--init-token", "--free", "--label", "lftoken", "--so-pin", "87654321", "--pin",
             UserPin},
            {"softhsm2-util", "--init-token", "--free", "--label", "keysonly", "--so-pin", "87654321",
             "--pin", UserPin},
            {"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", certPem,
             "-subj", "/CN=lumenfront token user", "-days", "30"},
            {"openssl", "pkey", "-in", key, "-outform", "DER", "-out", keyDer},
            {"openssl", "x509", "-in", certPem, "-outform", "DER", "-out", certDer},
            {"openssl", "x509", "-in", certPem, "-noout", "-pubkey", "-out", pubPem},
            {"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:1024", "-out", key2},
            {"openssl", "pkey", "-in", key2, "-outform", "DER", "-out", key2Der},
            {"pkcs11-tool", "--module", module, "--token-label", "lftoken", "--login", "--pin", UserPin,
             "--write-object", keyDer, "--type", "privkey", "--id", "0a0b", "--label", "lfkey"},
            {"pkcs11-tool", "--module", module, "--token-label", "lftoken", "--login", "--pin", UserPin,
             "--write-object", certDer, "--type", "cert", "--id", "0a0b", "--label", "lfcert"},
            {"pkcs11-tool", "--module", module, "--token-label", "lftoken", "--login", "--pin", UserPin,
             "--write-object", certDer, "--type", "cert", "--id", "31632d3264", "--label", "hyphencert"},
            {"pkcs11-tool", "--module", module, "--token-label", "keysonly", "--login", "--pin", UserPin,
             "--write-object", key2Der, "--type", "privkey", "--id", "01", "--label", "lonekey"},
        };
        for (const auto& step : steps) {
            const std::string failed = run(step);
            if (!failed.empty()) {
                missing = "could not make the test token: " + failed;
                return;
            }
        }
    }
    ~Token() {
        Pkcs11Release();
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};


// A fresh context on the token's module (the previous one released); the slot of each of the two
// tokens ("lftoken", "keysonly"), -1 when one is not there; false when the module does not load.
inline bool openContext(int* mainSlot, int* keysSlot) {
    Pkcs11Release();
    Pkcs11SetModule(Token::get().module.c_str());
    std::vector<tPkcs11SlotEntry> entries;
    if (Pkcs11Init() != 1 || !HSMSlotArray(&entries)) return false;
    *mainSlot = *keysSlot = -1;
    for (const auto& s : entries) {
        if (s.label == "lftoken") *mainSlot = s.slot;
        if (s.label == "keysonly") *keysSlot = s.slot;
    }
    return true;
}

} // namespace softhsm
