#pragma once
// The NTLM mechanism's user file for the tests, in the samba password file format: each account
// with the NT hash (MD4 of the UTF-16LE password, by openssl) of a test password.
#include "tests/support/childproc.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace ntlmtest {

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Whether GSSAPI's configuration names the NTLM mechanism (gss-ntlmssp installs it under mech.d).
inline bool mechanismConfigured() {
    std::error_code ec;
    std::vector<std::string> files{"/etc/gss/mech"};
    for (const auto& entry : std::filesystem::directory_iterator("/etc/gss/mech.d", ec)) files.push_back(entry.path());
    for (const std::string& file : files)
        if (readText(file).find("1.3.6.1.4.1.311.2.2.10") != std::string::npos) return true;
    return false;
}

// The upper-case hexadecimal NT hash of an ASCII password; empty (and `error` set) when openssl fails.
inline std::string ntHash(const std::string& dir, const std::string& password, std::string& error) {
    std::string wide;
    for (char c : password) wide += std::string{c, '\0'};
    std::ofstream(dir + "/pw.bin", std::ios::binary) << wide;
    const int rc = childproc::run({"/usr/bin/openssl", "dgst", "-md4", "-provider", "legacy", "-provider", "default",
                                   "-r", dir + "/pw.bin"},
                                  dir + "/md4.txt", "", 10000);
    std::filesystem::remove(dir + "/pw.bin");
    std::string out = readText(dir + "/md4.txt");
    if (rc != 0 || out.size() < 32) {
        error = "openssl dgst -md4 failed: " + out;
        return {};
    }
    out.resize(32);
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Writes `dir`/ntlm-users with the accounts (name, password); answers its path, empty on failure.
inline std::string writeUserFile(const std::string& dir, const std::vector<std::pair<std::string, std::string>>& accounts,
                                 std::string& error) {
    std::string text;
    int uid = 2000;
    for (const auto& [name, password] : accounts) {
        const std::string hash = ntHash(dir, password, error);
        if (hash.empty()) return {};
        text += name + ":" + std::to_string(uid++) + ":XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX:" + hash +
                ":[U          ]:LCT-5F5E1000:\n";
    }
    const std::string path = dir + "/ntlm-users";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

} // namespace ntlmtest
