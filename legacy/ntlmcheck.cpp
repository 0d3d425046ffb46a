// The NTLM handshake of the earlier build's user check, over GSSAPI loaded at run time. The steps:
// load the library and bind its entry points, make sure the NTLM mechanism is there, then two
// parties run four legs on each other's tokens.
#include "legacy/ntlmcheck.h"

#include "lib_base/appseam.h"
#include "lib_base/stringz.h"

#include <gssapi/gssapi.h>
#include <gssapi/gssapi_ext.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <strings.h>

namespace {

// ---- the function table ----

// The GSSAPI entry points the check uses, bound by name for each check and emptied afterwards.
struct SecurityFunctions {
    void* module = nullptr;
    decltype(&gss_indicate_mechs) indicateMechs = nullptr;
    decltype(&gss_test_oid_set_member) testOidSetMember = nullptr;
    decltype(&gss_release_oid_set) releaseOidSet = nullptr;
    decltype(&gss_import_name) importName = nullptr;
    decltype(&gss_release_name) releaseName = nullptr;
    decltype(&gss_display_name) displayName = nullptr;
    decltype(&gss_acquire_cred) acquireCred = nullptr;
    decltype(&gss_acquire_cred_with_password) acquireCredWithPassword = nullptr;
    decltype(&gss_release_cred) releaseCred = nullptr;
    decltype(&gss_init_sec_context) initSecContext = nullptr;
    decltype(&gss_accept_sec_context) acceptSecContext = nullptr;
    decltype(&gss_delete_sec_context) deleteSecContext = nullptr;
    decltype(&gss_inquire_context) inquireContext = nullptr;
    decltype(&gss_release_buffer) releaseBuffer = nullptr;
};

// One table for the process; the check's lock keeps two checks from filling and emptying it at once.
SecurityFunctions securityFunctions;
std::mutex checkLock;

template <class F>
bool bind(void* module, const char* name, F& slot) {
    slot = reinterpret_cast<F>(::dlsym(module, name));
    return slot != nullptr;
}

void releaseSecurityFunctions() {
    if (securityFunctions.module) ::dlclose(securityFunctions.module);
    securityFunctions = SecurityFunctions();
}

bool loadSecurityFunctions(const std::string& library) {
    void* module = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return false;
    SecurityFunctions& f = securityFunctions;
    f.module = module;
    const bool all = bind(module, "gss_indicate_mechs", f.indicateMechs) &&
                     bind(module, "gss_test_oid_set_member", f.testOidSetMember) &&
                     bind(module, "gss_release_oid_set", f.releaseOidSet) &&
                     bind(module, "gss_import_name", f.importName) &&
                     bind(module, "gss_release_name", f.releaseName) &&
                     bind(module, "gss_display_name", f.displayName) &&
                     bind(module, "gss_acquire_cred", f.acquireCred) &&
                     bind(module, "gss_acquire_cred_with_password", f.acquireCredWithPassword) &&
                     bind(module, "gss_release_cred", f.releaseCred) &&
                     bind(module, "gss_init_sec_context", f.initSecContext) &&
                     bind(module, "gss_accept_sec_context", f.acceptSecContext) &&
                     bind(module, "gss_delete_sec_context", f.deleteSecContext) &&
                     bind(module, "gss_inquire_context", f.inquireContext) &&
                     bind(module, "gss_release_buffer", f.releaseBuffer);
    if (!all) releaseSecurityFunctions();
    return all;
}

// ---- object identifiers ----

// The DER body of a dotted object identifier; empty when the text is not one.
std::string oidBytes(const std::string& dotted) {
    std::vector<unsigned long> arcs;
    size_t at = 0;
    while (at <= dotted.size()) {
        size_t end = dotted.find('.', at);
        if (end == std::string::npos) end = dotted.size();
        if (end == at || end - at > 9) return {};
        unsigned long value = 0;
        for (size_t i = at; i < end; ++i) {
            if (dotted[i] < '0' || dotted[i] > '9') return {};
            value = value * 10 + unsigned(dotted[i] - '0');
        }
        arcs.push_back(value);
        at = end + 1;
    }
    if (arcs.size() < 2 || arcs[0] > 2 || (arcs[0] < 2 && arcs[1] > 39)) return {};
    std::string out;
    auto put = [&out](unsigned long v) {
        char groups[8];
        int n = 0;
        do {
            groups[n++] = char(v & 0x7F);
            v >>= 7;
        } while (v);
        while (n > 1) out += char(groups[--n] | 0x80);
        out += groups[0];
    };
    put(arcs[0] * 40 + arcs[1]);
    for (size_t i = 2; i < arcs.size(); ++i) put(arcs[i]);
    return out;
}

struct Oid {
    explicit Oid(std::string bytes) : bytes(std::move(bytes)) {
        desc.length = OM_uint32(this->bytes.size());
        desc.elements = this->bytes.data();
    }
    Oid(const Oid&) = delete;
    std::string bytes;
    gss_OID_desc desc{};
};

// ---- the two parties ----

struct Party {
    bool started = false;
    bool haveCredentials = false;
    bool haveContext = false;
    gss_cred_id_t credentials = GSS_C_NO_CREDENTIAL;
    gss_ctx_id_t context = GSS_C_NO_CONTEXT;
    OM_uint32 lastStatus = 0;
};

struct Handshake {
    gss_OID mechanism = nullptr;
    gss_OID_set_desc mechanisms{};
    gss_name_t clientName = GSS_C_NO_NAME;
    gss_name_t targetName = GSS_C_NO_NAME;
    gss_buffer_desc password{};
};

void report(tString& diagnostic, const char* format, unsigned value) {
    diagnostic.sprintf(format, value);
    writeLocalLog(diagnostic.c_str(), true);
}

void report(tString& diagnostic, const char* text) {
    diagnostic = text;
    writeLocalLog(text, true);
}

// Takes the token GSSAPI produced into our buffer and gives its memory back.
void takeToken(gss_buffer_desc& produced, std::vector<unsigned char>& output) {
    const auto* bytes = static_cast<const unsigned char*>(produced.value);
    output.assign(bytes, bytes + (bytes ? produced.length : 0));
    OM_uint32 minor = 0;
    securityFunctions.releaseBuffer(&minor, &produced);
}

// One leg of a party: its credentials on the first call (`acquire`), then its context call on the
// other side's last token (`step`, given the input once the party has started). A failed call
// writes its line and ends the handshake.
template <class Acquire, class Step>
bool leg(Party& party, const std::vector<unsigned char>& input, std::vector<unsigned char>& output,
         tString& diagnostic, const char* stepFailure, Acquire acquire, Step step) {
    if (!party.started && !party.haveCredentials) {
        const OM_uint32 status = acquire(&party.credentials);
        if (GSS_ERROR(status)) {
            report(diagnostic, "AcquireCredentialsHandle failed with %08X\n", status);
            return false;
        }
        party.haveCredentials = true;
    }
    gss_buffer_desc in{input.size(), const_cast<unsigned char*>(input.data())};
    gss_buffer_desc out{0, nullptr};
    const OM_uint32 status = step(party.started ? &in : GSS_C_NO_BUFFER, &out);
    if (party.context != GSS_C_NO_CONTEXT) party.haveContext = true;
    takeToken(out, output);
    if (GSS_ERROR(status)) {
        report(diagnostic, stepFailure, status);
        return false;
    }
    party.lastStatus = status;
    party.started = true;
    return true;
}

bool clientStep(Party& party, Handshake& h, const std::vector<unsigned char>& input,
                std::vector<unsigned char>& output, tString& diagnostic) {
    const SecurityFunctions& f = securityFunctions;
    OM_uint32 minor = 0;
    return leg(
        party, input, output, diagnostic, "InitializeSecurityContext failed with %08X\n",
        [&](gss_cred_id_t* credentials) {
            return f.acquireCredWithPassword(&minor, h.clientName, &h.password, GSS_C_INDEFINITE, &h.mechanisms,
                                             GSS_C_INITIATE, credentials, nullptr, nullptr);
        },
        [&](gss_buffer_t in, gss_buffer_t out) {
            return f.initSecContext(&minor, party.credentials, &party.context, h.targetName, h.mechanism, 0, 0,
                                    GSS_C_NO_CHANNEL_BINDINGS, in, nullptr, out, nullptr, nullptr);
        });
}

bool serverStep(Party& party, Handshake& h, const std::vector<unsigned char>& input,
                std::vector<unsigned char>& output, tString& diagnostic) {
    const SecurityFunctions& f = securityFunctions;
    OM_uint32 minor = 0;
    return leg(
        party, input, output, diagnostic, "AcceptSecurityContext failed with %08X\n",
        // the acceptor under the service's own name: the mechanism loses the name it would make up
        [&](gss_cred_id_t* credentials) {
            return f.acquireCred(&minor, h.targetName, GSS_C_INDEFINITE, &h.mechanisms, GSS_C_ACCEPT, credentials,
                                 nullptr, nullptr);
        },
        // the acceptor always takes the initiator's token
        [&](gss_buffer_t, gss_buffer_t out) {
            gss_buffer_desc in{input.size(), const_cast<unsigned char*>(input.data())};
            return f.acceptSecContext(&minor, &party.context, party.credentials, &in, GSS_C_NO_CHANNEL_BINDINGS,
                                      nullptr, nullptr, out, nullptr, nullptr, nullptr);
        });
}

// The acceptor's authenticated name ("DOMAIN\user" or "user@domain" as the mechanism shows it).
std::optional<std::string> authenticatedName(const Party& server, OM_uint32& status) {
    const SecurityFunctions& f = securityFunctions;
    OM_uint32 minor = 0;
    gss_name_t source = GSS_C_NO_NAME;
    status = f.inquireContext(&minor, server.context, &source, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (GSS_ERROR(status) || source == GSS_C_NO_NAME) {
        if (source != GSS_C_NO_NAME) f.releaseName(&minor, &source);
        if (!GSS_ERROR(status)) status = GSS_S_NO_CONTEXT;
        return std::nullopt;
    }
    gss_buffer_desc shown{0, nullptr};
    status = f.displayName(&minor, source, &shown, nullptr);
    std::optional<std::string> name;
    if (!GSS_ERROR(status) && shown.value) name.emplace(static_cast<const char*>(shown.value), shown.length);
    f.releaseBuffer(&minor, &shown);
    f.releaseName(&minor, &source);
    return name;
}

bool isGuestName(std::string name, const std::vector<std::string>& guests) {
    const size_t slash = name.rfind('\\');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const size_t at = name.find('@');
    if (at != std::string::npos) name.erase(at);
    for (const std::string& guest : guests)
        if (!guest.empty() && ::strcasecmp(guest.c_str(), name.c_str()) == 0) return true;
    return false;
}

// Sets NTLM_USER_FILE for the check and puts the previous value back afterwards.
class UserFileScope {
public:
    explicit UserFileScope(const std::string& file) : m_set(!file.empty()) {
        if (!m_set) return;
        if (const char* previous = std::getenv("NTLM_USER_FILE")) m_previous = previous;
        ::setenv("NTLM_USER_FILE", file.c_str(), 1);
    }
    ~UserFileScope() {
        if (!m_set) return;
        if (m_previous) ::setenv("NTLM_USER_FILE", m_previous->c_str(), 1);
        else ::unsetenv("NTLM_USER_FILE");
    }
    UserFileScope(const UserFileScope&) = delete;
    UserFileScope& operator=(const UserFileScope&) = delete;

private:
    bool m_set;
    std::optional<std::string> m_previous;
};

bool runCheck(const std::string& user, const std::string& password, tString& diagnostic,
              const NtlmCheckSettings& settings) {
    const SecurityFunctions& f = securityFunctions;
    OM_uint32 minor = 0;
    // the package query: is the mechanism there
    Oid mechanism(oidBytes(settings.mechanism));
    if (mechanism.bytes.empty()) return false;
    {
        gss_OID_set available = GSS_C_NO_OID_SET;
        if (GSS_ERROR(f.indicateMechs(&minor, &available))) return false;
        int present = 0;
        f.testOidSetMember(&minor, &mechanism.desc, available, &present);
        f.releaseOidSet(&minor, &available);
        if (!present) {
            writeLocalLog("The NTLM mechanism of GSSAPI is not installed: the user check answers false\n", true);
            return false;
        }
    }
    Handshake h;
    h.mechanism = &mechanism.desc;
    h.mechanisms.count = 1;
    h.mechanisms.elements = &mechanism.desc;
    Oid userNameType(oidBytes("1.2.840.113554.1.2.1.1"));
    Oid serviceNameType(oidBytes("1.2.840.113554.1.2.1.4"));
    gss_buffer_desc nameText{user.size(), const_cast<char*>(user.data())};
    static const char target[] = "host@localhost";
    gss_buffer_desc targetText{sizeof target - 1, const_cast<char*>(target)};
    // the password goes to the mechanism as a terminated text; its copy is wiped afterwards
    std::string secret(password);
    h.password.length = secret.size();
    h.password.value = secret.data();

    Party client, server;
    std::vector<unsigned char> clientToken, serverToken;
    bool result = false;
    if (GSS_ERROR(f.importName(&minor, &nameText, &userNameType.desc, &h.clientName)) ||
        GSS_ERROR(f.importName(&minor, &targetText, &serviceNameType.desc, &h.targetName))) {
        report(diagnostic, "AcquireCredentialsHandle failed with %08X\n", GSS_S_BAD_NAME);
    } else if (clientStep(client, h, {}, clientToken, diagnostic) &&
               serverStep(server, h, clientToken, serverToken, diagnostic) &&
               clientStep(client, h, serverToken, clientToken, diagnostic) &&
               serverStep(server, h, clientToken, serverToken, diagnostic)) {
        // four legs make NTLM whole; an acceptor still waiting for more has not accepted anybody
        if (server.lastStatus != GSS_S_COMPLETE) {
            report(diagnostic, "AcceptSecurityContext failed with %08X\n", server.lastStatus);
        } else {
            // the identity decides: a name that cannot be read is never taken as the user's
            OM_uint32 status = 0;
            const std::optional<std::string> name = authenticatedName(server, status);
            if (!name) {
                report(diagnostic, "QuerySecurityContextToken failed with %08X\n", status);
            } else if (isGuestName(*name, settings.guestNames)) {
                report(diagnostic, "Logged in as Guest\n");
            } else {
                report(diagnostic, "Logged in as the desired user\n");
                result = true;
            }
        }
    }
    // clean-up on every path
    for (Party* party : {&client, &server}) {
        if (party->haveContext) f.deleteSecContext(&minor, &party->context, GSS_C_NO_BUFFER);
        if (party->haveCredentials) f.releaseCred(&minor, &party->credentials);
    }
    if (h.clientName != GSS_C_NO_NAME) f.releaseName(&minor, &h.clientName);
    if (h.targetName != GSS_C_NO_NAME) f.releaseName(&minor, &h.targetName);
    std::memset(secret.data(), 0, secret.size());
    return result;
}

} // namespace

bool checkUserSspi(const std::string& /*domain: the name comes composed*/, const std::string& user,
                   const std::string& password, tString& diagnostic, const NtlmCheckSettings& settings) {
    // The whole check under one lock: the table is the process's, and the user file is read
    // through the environment.
    std::lock_guard<std::mutex> guard(checkLock);
    if (!loadSecurityFunctions(settings.library)) {
        writeLocalLog("The GSSAPI library or one of its entry points is missing: the user check answers false\n",
                      true);
        return false;
    }
    bool result = false;
    try {
        UserFileScope userFile(settings.userFile);
        result = runCheck(user, password, diagnostic, settings);
    } catch (...) {
        result = false;
    }
    releaseSecurityFunctions();
    return result;
}
