// ZR_ADUSERVALID of the earlier program through a real session against the test server: the
// server sends the password enciphered as it does (Blowfish CBC by openssl), the session deciphers
// it and the NTLM check answers; the same requests in the later program go to PAM.
#include "legacy/ntlmcheck.h"

#include "lib_base/logging.h"
#include "remote/app/tapplication.h"
#include "remote/session/environment.h"
#include "sessiontest.h"
#include "tests/legacy/ntlmuserfile.h"
#include "tests/legacy/variant.h"
#include "tests/lib_comm/http_services.h"
#include "tests/support/unavailable.h"
#include "tests/support/usercheck.h"
#include "tests/support/wirecodes.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

namespace f = ts::f;

struct Request {
    const char* what;
    std::string domainOrSid, user, password;  // the password enciphered
};

struct Outcome {
    std::vector<std::optional<bool>> answers;
    std::string log;
};

// One session: each request in its own pack, the next after the answer, then the quit.
Outcome runSession(const std::vector<Request>& requests, const std::string& ini) {
    Outcome out;
    out.answers.resize(requests.size());
    std::vector<std::string> bodies(requests.size());
    std::atomic<size_t> next{0};
    auto message = [](const Request& r) {
        return ts::Message{
            1, wire::ZR_ADUSERVALID, {f::String(r.domainOrSid), f::String(r.user), f::String(r.password)}};
    };
    Responder responder;
    ts::Server server(responder.script({message(requests[0])}, [&](ts::Session& s, const ts::Message& m, bool& done) {
        if (m.code != wire::ZR_RETURN || m.objectId != 1) return false;
        const size_t i = next++;
        if (i < requests.size()) bodies[i] = responder.transcript.lastBody();
        if (i + 1 < requests.size()) {
            s.sendPack({message(requests[i + 1])});
        } else {
            s.sendPack({{1, wire::ZR_QUIT, {}}});
            done = true;
        }
        return true;
    }));
    server.start();
    SessionClient client(server.port(), ini);
    EXPECT_NE(client.session, nullptr);
    if (!client.session) return out;
    TApplication* app = client.app->app.get();
    app->clientLog()->Open(true);
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }, 60s));
    ts::Result r = server.wait(10s);
    EXPECT_TRUE(r.ok) << r.text();
    for (size_t i = 0; i < requests.size() && i < next; ++i) {
        SCOPED_TRACE(requests[i].what);
        try {
            // the answer uses the body up exactly: one boolean
            const std::vector<ts::Field> fields = ts::decodeFields(bodies[i], ts::parseKinds("Boolean"));
            out.answers[i] = fields.at(0) == f::Boolean(true);
        } catch (const ts::CodecError& e) {
            ADD_FAILURE() << e.what() << " in " << ts::hex(bodies[i]);
        }
    }
    app->clientLog()->Close();
    out.log = ntlmtest::readText(app->getTempDir(false) + "dorazuvurizazuv.iru");
    return out;
}

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(NtlmSession, TheEarlierProgramChecksByNtlmAndTheLaterByPam) {
    if (void* gss = ::dlopen(NtlmCheckSettings().library.c_str(), RTLD_NOW | RTLD_LOCAL)) ::dlclose(gss);
    else LF_UNAVAILABLE("the GSSAPI library is not installed (libgssapi-krb5-2)");
    if (!ntlmtest::mechanismConfigured())
        LF_UNAVAILABLE("the NTLM mechanism of GSSAPI is not installed (gss-ntlmssp)");
    httpservices::Folder dir;
    std::string error;
    const std::string users = ntlmtest::writeUserFile(dir.path, {{"maria", "segredo 1"}, {"visitante", "v"}}, error);
    const std::string right = usercheck::encipher(dir.path, "segredo 1", error);
    const std::string wrong = usercheck::encipher(dir.path, "segredo 2", error);
    const std::string guest = usercheck::encipher(dir.path, "v", error);
    if (!error.empty() || users.empty()) LF_UNAVAILABLE(error);
    // a PAM service that lets everybody in: what answers true for a wrong password is PAM
    std::filesystem::create_directories(dir / "pam.d");
    std::ofstream(dir / "pam.d/lumenteste") << "auth required pam_permit.so\naccount required pam_permit.so\n";
    const std::string ini = "[security]\nntlmuserfile=" + users + "\nguestaccounts=Visitante, outro\n" +
                            "pamservice=lumenteste\npamconfdir=" + (dir / "pam.d") + "\n";
    const std::vector<Request> requests = {
        {"right password", "", "maria", right},
        {"wrong password", "", "maria", wrong},
        {"unknown user", "", "jose", right},
        {"a guest account", "", "visitante", guest},
        {"a SID that does not resolve", "S-1-5-21-1-2-3-9999", "", right},
    };

    // the earlier program: its NTLM check in place of PAM (as its start installs it)
    Outcome earlier;
    {
        ScopedBuildVariant variant(BuildVariant::R11572);
        installNtlmUserCheck();
        earlier = runSession(requests, ini);
    }
    const std::vector<std::optional<bool>> earlierExpected = {true, false, false, false, false};
    EXPECT_EQ(earlier.answers, earlierExpected);
    EXPECT_EQ(count(earlier.log, "Logged in as the desired user\n"), 1) << earlier.log;
    EXPECT_EQ(count(earlier.log, "AcceptSecurityContext failed with "), 2) << earlier.log;
    EXPECT_EQ(count(earlier.log, "Logged in as Guest\n"), 1) << earlier.log;  // the SID made no handshake

    // the later program: the same requests go to PAM, which lets everybody in, even with the
    // earlier build's check installed
    const Outcome later = runSession(requests, ini);
    setCredentialTest(nullptr);
    // the earlier program without its check lets nobody in
    Outcome without;
    {
        ScopedBuildVariant variant(BuildVariant::R11572);
        without = runSession(requests, ini);
    }
    EXPECT_EQ(without.answers, (std::vector<std::optional<bool>>{false, false, false, false, false}));
    const std::vector<std::optional<bool>> laterExpected = {true, true, true, true, false};
    EXPECT_EQ(later.answers, laterExpected);
    EXPECT_EQ(count(later.log, "Logged in as"), 0) << later.log;

    for (const Outcome* o : std::initializer_list<const Outcome*>{&earlier, &later, &without})
        for (const std::string& secret : {std::string("segredo"), right, wrong}) EXPECT_EQ(o->log.find(secret), std::string::npos);
}

} // namespace
