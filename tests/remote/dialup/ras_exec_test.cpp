// The server's dial-up messages on this machine, which has no dial-up service: the test server
// sends each request to a session over the socket connection, the session hook executes it on the
// dial-up layer, and the server decodes the answer with its own codec and compares every field.
#include "remote/dialup/ras_exec.h"

#include "tests/remote/session/session_runner.h"
#include "tests/server/server.h"

#include "lib_base/memstream.h"
#include "lib_comm/connection_socket_reader.h"
#include "lib_comm/ras.h"
#include "remote/messages/message.h"
#include "remote/messages/message_factory.h"
#include "tests/server/codec.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace ts;

constexpr uint16_t RasObject = 77;

// Sends one request to the client side and returns the answer decoded by the test server.
std::vector<Field> exchange(tRASLocal& ras, uint16_t code, const std::vector<Field>& request,
                            const std::vector<Kind>& answerKinds, bool* executed) {
    TMemoryStream in;
    TMemoryStream out;
    const std::string body = encodeFields(request);
    in.Write(body.data(), static_cast<int>(body.size()));
    in.Seek(0);
    TConnectionSocketReader reader(&in, &out);
    std::unique_ptr<TReceiveMessage> m(createAndReadMessage(RasObject, code, reader));
    if (!m) throw CodecError("no message class for the code");
    EXPECT_EQ(in.Remaining(), 0u) << "request not read in full";
    EXPECT_TRUE(m->answers());
    *executed = rasExecMessage(ras, *m);
    m->Write(reader);
    return decodeFields(std::string(reinterpret_cast<const char*>(out.Data()), out.Size()), answerKinds);
}

std::vector<Kind> kindsOf(const std::vector<Field>& fields) {
    std::vector<Kind> kinds;
    for (const Field& f : fields)
        kinds.push_back(f.kind);
    return kinds;
}

struct Case {
    uint16_t code;
    const char* name;
    std::vector<Field> request;
    std::vector<Field> answer;
};

Field S(const char* s) {
    return f::String(s);
}

} // namespace

TEST(RasMessages, EveryDialUpCodeAnswersAsTheMissingServiceDefines) {
    const std::vector<Case> cases = {
        {0x823F, "RAS_CANCELDIAL", {}, {}},
        {0x8240, "RAS_CLEARENTRYPASSWORD", {S("Office")}, {f::Int(92)}},
        {0x8241, "RAS_DELETEENTRY", {S("Office")}, {f::Int(92)}},
        {0x8242, "RAS_DIAL", {S("Office"), S("ana"), S("s3cret"), S("5551234")}, {f::Int(92)}},
        {0x8243, "RAS_DOESENTRYEXIST", {S("Office")}, {f::Int(92)}},
        {0x8244, "RAS_ENUMCONNECTIONS", {}, {f::Int(92)}},
        {0x8245, "RAS_ENUMDEVICES", {}, {f::Int(92)}},
        {0x8246, "RAS_ENUMENTRIES", {}, {f::Int(92)}},
        {0x8247, "RAS_GETCONNCOUNT", {}, {f::Int(-1)}},
        {0x8248, "RAS_GETCONNECTION", {f::Int(1)}, {S(""), f::Int(1)}},
        {0x8249, "RAS_GETDEVICE", {f::Int(1)}, {S(""), f::Int(1)}},
        {0x824A, "RAS_GETDEVICECOUNT", {}, {f::Double(4294967295.0)}},
        {0x824B, "RAS_GETDIALENTRYPARAMS", {S("Office")}, {S(""), S(""), f::Int(92)}},
        {0x824C, "RAS_GETDIALSTATE", {}, {f::Double(0)}},
        {0x824D, "RAS_GETENTRY", {f::Int(1)}, {S(""), f::Int(1)}},
        {0x824E, "RAS_GETENTRYCOUNT", {}, {f::Int(-1)}},
        {0x824F, "RAS_GETENTRYPASSWORD", {S("Office")}, {S(""), f::Int(92)}},
        {0x8250, "RAS_GETENTRYPHONENUMBER", {S("Office")}, {S(""), S(""), f::Int(92)}},
        {0x8251, "RAS_GETENTRYPROPERTIES", {S("Office")}, {S(""), S(""), S(""), S(""), f::Int(92)}},
        {0x8252, "RAS_GETENTRYUSERNAME", {S("Office")}, {S(""), f::Int(92)}},
        {0x8253, "RAS_GETLASTRASERROR", {}, {f::Double(0)}},
        {0x8254, "RAS_GETRASERRORSTRING", {f::Double(600.0)}, {S(" An operation is pending. ")}},
        {0x8255, "RAS_HANGUP", {}, {f::Int(95)}},
        {0x8256, "RAS_HANGUPCONN", {}, {f::Int(-1)}},
        {0x8257, "RAS_ISCONNECTED", {}, {f::Int(0)}},
        {0x8258, "RAS_RASDIALSTATUS", {}, {f::Int(0)}},
        {0x8259, "RAS_RENAMEENTRY", {S("Office"), S("Home")}, {f::Int(92)}},
        {0x825A, "RAS_SETDIALSTATUSCALLBACK", {}, {f::Int(0)}},
        {0x825B, "RAS_SETENTRYPARAMS", {S("Office"), S("5551234"), S("ana"), S("s3cret")}, {f::Int(92)}},
        {0x825C,
         "RAS_SETENTRYPROPERTIES",
         {S("Office"), S("x"), S("modem"), S("11"), S("5551234"), S("y"), f::Boolean(true), f::Boolean(false),
          f::Boolean(true), f::Boolean(false), f::Boolean(true)},
         {f::Int(92)}},
        {0x825D, "RAS_VALIDATEENTRYNAME", {S("Office")}, {f::Int(92)}},
    };
    ASSERT_EQ(cases.size(), 31u);

    // The client opens an exchange; within it the server sends every request and checks every
    // answer, then answers the client.
    Script script;
    script.expectHello().reply(BrokerReply::accept());
    script.expect(ZR_VALID, 7, parseKinds("String String"));
    for (const Case& c : cases)
        script.send(Message{RasObject, c.code, c.request})
            .expectAnswer(RasObject, kindsOf(c.answer), c.answer);
    script.answer(7, {f::Boolean(true)}).expectClosed();
    Server server(std::move(script));
    server.start();

    tRASLocal ras;
    doubles::SessionRunner runner;
    std::vector<uint16_t> executed;
    runner.hook.exec = [&](TReceiveMessage& m) {
        if (m.objectId == RasObject && rasExecMessage(ras, m)) executed.push_back(m.code);
    };
    runner.start(server.port());
    ASSERT_TRUE(doubles::pumpUntil([&] { return runner.connected.load() || runner.ended.load(); }));
    ASSERT_TRUE(runner.connected) << runner.endedBy << " " << runner.errorText;
    auto* opener = new MESSAGE_ZR_VALID(7);
    runner.send(opener);
    EXPECT_TRUE(doubles::pumpUntil([&] {
        return runner.hook.returnCount.load() == 1 || runner.ended.load();
    })) << runner.endedBy;
    runner.stop();
    runner.connection.reset();
    const Result r = server.wait();
    EXPECT_TRUE(r.ok) << r.text();
    EXPECT_EQ(executed.size(), cases.size());
}

TEST(RasMessages, ErrorNumbersAreLookedUpTruncated) {
    const struct {
        double number;
        const char* text;
    } cases[] = {
        {600.0, " An operation is pending. "},
        {691.7, "Access denied because username and/or password is invalid on the domain. "},
        {692.0, " Hardware failure in port or attached device. "},
        {753.0,
         " The connection could not be disconnected because it was created by the multi-protocol router. "},
        {1.9, ""},
        {42.0, ""},
        {599.0, ""},
        {754.0, ""},
        {-600.0, ""},
        {1e300, ""},
    };
    tRASLocal ras;
    for (const auto& c : cases) {
        bool executed = false;
        const auto answer = exchange(ras, 0x8254, {f::Double(c.number)}, {Kind::String}, &executed);
        EXPECT_EQ(answer.at(0).bytes, c.text) << c.number;
    }
}

TEST(RasMessages, OtherCodesAreLeftToTheCaller) {
    tRASLocal ras;
    TMemoryStream in;
    TMemoryStream out;
    const std::string body = encodeFields({f::HandleC(78), f::HandleC(1)});
    in.Write(body.data(), static_cast<int>(body.size()));
    in.Seek(0);
    TConnectionSocketReader reader(&in, &out);
    std::unique_ptr<TReceiveMessage> m(createAndReadMessage(RasObject, 0x0204, reader)); // ZR_CREATERAS
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->answers());
    EXPECT_FALSE(rasExecMessage(ras, *m));
}
