// The NTLM user check against the real GSSAPI library with the gss-ntlmssp mechanism; the acceptor
// checks the passwords against a user file of the test's own (NT hashes of test passwords).
#include "legacy/ntlmcheck.h"

#include "lib_base/stringz.h"
#include "tests/legacy/ntlmuserfile.h"
#include "tests/lib_comm/http_services.h"
#include "tests/support/unavailable.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <filesystem>
#include <future>
#include <thread>

namespace {

class NtlmCheck : public ::testing::Test {
protected:
    void SetUp() override {
        void* gss = ::dlopen(NtlmCheckSettings().library.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!gss) LF_UNAVAILABLE("the GSSAPI library is not installed (libgssapi-krb5-2): " << ::dlerror());
        ::dlclose(gss);
        if (!ntlmtest::mechanismConfigured())
            LF_UNAVAILABLE("the NTLM mechanism of GSSAPI is not installed (gss-ntlmssp)");
        std::string error;
        settings.userFile = ntlmtest::writeUserFile(
            dir.path, {{"maria", "segredo 1"}, {"Guest", "visita"}, {"convidado", "visita"}}, error);
        if (settings.userFile.empty()) LF_UNAVAILABLE(error);
    }

    // The check with a diagnostic text that holds a mark beforehand.
    bool check(const std::string& user, const std::string& password, std::string& diagnostic,
               const NtlmCheckSettings* other = nullptr) {
        tString text("antes");
        const bool valid = checkUserSspi("", user, password, text, other ? *other : settings);
        diagnostic = text.c_str();
        return valid;
    }

    httpservices::Folder dir;
    NtlmCheckSettings settings;
};

TEST_F(NtlmCheck, PasswordsUsersAndGuestsGiveTheirAnswerAndDiagnostic) {
    struct Case {
        const char* what;
        std::string user, password;
        bool valid;
        std::string diagnostic;  // a prefix for the failures that carry a status
    } cases[] = {
        {"right password", "maria", "segredo 1", true, "Logged in as the desired user\n"},
        {"name in another case", "MARIA", "segredo 1", true, "Logged in as the desired user\n"},
        {"wrong password", "maria", "segredo 2", false, "AcceptSecurityContext failed with "},
        {"password of another account", "maria", "visita", false, "AcceptSecurityContext failed with "},
        {"unknown user", "jose", "segredo 1", false, "AcceptSecurityContext failed with "},
        {"the guest account", "Guest", "visita", false, "Logged in as Guest\n"},
        {"empty password", "maria", "", false, "AcquireCredentialsHandle failed with "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string diagnostic;
        EXPECT_EQ(check(c.user, c.password, diagnostic), c.valid);
        EXPECT_EQ(diagnostic.substr(0, c.diagnostic.size()), c.diagnostic);
        if (c.diagnostic.back() == ' ') EXPECT_EQ(diagnostic.size(), c.diagnostic.size() + 9) << diagnostic;  // %08X\n
    }
}

TEST_F(NtlmCheck, GuestNamesComeFromTheSettingWithoutCase) {
    NtlmCheckSettings s = settings;
    s.guestNames = {"CONVIDADO"};
    std::string diagnostic;
    EXPECT_FALSE(check("convidado", "visita", diagnostic, &s));
    EXPECT_EQ(diagnostic, "Logged in as Guest\n");
    // "Guest" is no guest once the setting names others
    EXPECT_TRUE(check("Guest", "visita", diagnostic, &s));
    EXPECT_EQ(diagnostic, "Logged in as the desired user\n");
}

TEST_F(NtlmCheck, WithoutALibraryEntryPointMechanismOrUserFileEveryCheckFails) {
    NtlmCheckSettings noLibrary = settings;
    noLibrary.library = "libgssapi_que_nao_existe.so.9";
    NtlmCheckSettings noEntryPoints = settings;
    noEntryPoints.library = "libz.so.1";  // loads, but has none of the names
    NtlmCheckSettings noMechanism = settings;
    noMechanism.mechanism = "1.3.6.1.4.1.311.2.2.99";
    struct Case {
        const char* what;
        const NtlmCheckSettings* s;
    } cases[] = {{"no library", &noLibrary}, {"no entry points", &noEntryPoints}, {"no mechanism", &noMechanism}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string diagnostic;
        EXPECT_FALSE(check("maria", "segredo 1", diagnostic, c.s));
        EXPECT_EQ(diagnostic, "antes");  // left as it was
    }
    // no user file and no winbind: the acceptor knows nobody
    NtlmCheckSettings noFile = settings;
    noFile.userFile = dir.path + "/nao-existe";
    std::string diagnostic;
    EXPECT_FALSE(check("maria", "segredo 1", diagnostic, &noFile));
    EXPECT_NE(diagnostic, "Logged in as the desired user\n");
    // and the check after those still works: nothing of them stayed behind
    EXPECT_TRUE(check("maria", "segredo 1", diagnostic));
}

TEST_F(NtlmCheck, AnIdentityThatCannotBeReadAfterFourGoodLegsAnswersFalse) {
    NtlmCheckSettings s = settings;
    s.library = std::string(std::getenv("LF_BINARY_DIR")) + "/tests/legacy/libgss_noidentity.so";
    ASSERT_TRUE(std::filesystem::exists(s.library)) << s.library;
    std::string diagnostic;
    EXPECT_FALSE(check("maria", "segredo 1", diagnostic, &s));
    EXPECT_EQ(diagnostic, "QuerySecurityContextToken failed with 000D0000\n");  // GSS_S_FAILURE
}

TEST_F(NtlmCheck, ChecksOfSeveralThreadsDoNotDisturbEachOther) {
    auto run = [this](const std::string& password, bool expected) {
        int right = 0;
        for (int i = 0; i < 8; ++i) {
            tString text;
            right += checkUserSspi("", "maria", password, text, settings) == expected;
        }
        return right;
    };
    std::future<int> good = std::async(std::launch::async, run, "segredo 1", true);
    std::future<int> bad = std::async(std::launch::async, run, "segredo 9", false);
    ASSERT_EQ(good.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    ASSERT_EQ(bad.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(good.get(), 8);
    EXPECT_EQ(bad.get(), 8);
}

TEST_F(NtlmCheck, TheUserFileSettingLeavesTheEnvironmentAsItWas) {
    ::setenv("NTLM_USER_FILE", "/antes", 1);
    std::string diagnostic;
    EXPECT_TRUE(check("maria", "segredo 1", diagnostic));
    EXPECT_STREQ(::getenv("NTLM_USER_FILE"), "/antes");
    ::unsetenv("NTLM_USER_FILE");
}

} // namespace
