#pragma once
// The earlier build's user check: a whole NTLM handshake inside this process. The GSSAPI library is
// loaded for each check; a client context (credentials from the name and password) and an acceptor
// context pass their tokens to each other in memory, four legs, and the acceptor decides. How the
// acceptor knows the password: winbind on a machine joined to a domain, else the mechanism's user
// file (NTLM_USER_FILE). Without either every check answers false.
#include <string>
#include <vector>

class tString;

struct NtlmCheckSettings {
    // The GSSAPI library, loaded by name for each check.
    std::string library = "libgssapi_krb5.so.2";
    // The mechanism's object identifier in dotted form: NTLM.
    std::string mechanism = "1.3.6.1.4.1.311.2.2.10";
    // The user file the mechanism reads (NTLM_USER_FILE) while the check runs; empty leaves the
    // process environment as it is.
    std::string userFile;
    // Accounts that count as the guest: the acceptor's authenticated name, domain part aside, is
    // compared without case.
    std::vector<std::string> guestNames{"guest"};
};

// True for valid credentials of an account that is not a guest. Every outcome writes its line into
// `diagnostic` (replacing what was there) and to the client log, never the password; a missing
// library, entry point or mechanism answers false and leaves the text alone. Checks of several
// threads run one after the other.
bool checkUserSspi(const std::string& domain, const std::string& user, const std::string& password,
                   tString& diagnostic, const NtlmCheckSettings& settings = NtlmCheckSettings());

// Makes this process's ZR_ADUSERVALID test credentials with checkUserSspi instead of PAM. Each check
// reads the "security" settings of the client INI: "ntlmuserfile" (the mechanism's user file, none
// by default: winbind or the environment's NTLM_USER_FILE) and "guestaccounts" (comma-separated
// names taken as the guest, default "guest").
void installNtlmUserCheck();
