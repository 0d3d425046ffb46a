#pragma once
// The server's side of the user check's password (ZR_ADUSERVALID): Blowfish CBC (the default
// cipher entry) with the first 16 bytes of the key pool and the first 8 of the IV pool, by openssl,
// as upper-case hexadecimal text.
#include "lib/security.h"
#include "tests/support/childproc.h"

#include <QByteArray>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace usercheck {

inline std::string toHex(const std::string& bytes) {
    return QByteArray::fromStdString(bytes).toHex().toUpper().toStdString();
}

// `dir` is a scratch folder; on failure `error` holds openssl's own output.
inline std::string encipher(const std::string& dir, const std::string& password, std::string& error) {
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    };
    const std::string key = toHex(tCryptoKeySettings::defaultKeyPool().substr(0, 16));
    const std::string iv = toHex(tCryptoKeySettings::defaultIVPool().substr(0, 8));
    std::ofstream(dir + "/clear.txt", std::ios::binary) << password;
    const int rc = childproc::run({"/usr/bin/openssl", "enc", "-bf-cbc", "-provider", "legacy", "-provider", "default",
                                   "-K", key, "-iv", iv, "-in", dir + "/clear.txt", "-out", dir + "/cipher.bin"},
                                  dir + "/openssl.log", "", 10000);
    std::filesystem::remove(dir + "/clear.txt");
    if (rc != 0) error = "openssl enc failed: " + read(dir + "/openssl.log");
    return toHex(read(dir + "/cipher.bin"));
}

} // namespace usercheck
