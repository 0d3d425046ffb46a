// The dial-up object through a real session against the test server: ZR_CREATERAS goes through the
// component factory, which builds the dial-up hook under the session hook; every dial-up request
// addressed to it is answered (92, "dial-up service unavailable", wherever the service is needed),
// each answer checked byte for byte through the server's codec.
#include "servicesession.h"
#include "tests/support/wirecodes.h"

#include <gtest/gtest.h>

namespace {

using services::Exchange;
namespace f = ts::f;

constexpr uint16_t kRasObject = 0xFFFE;  // the largest id a server gives

ts::Field S(const char* s) { return f::String(s); }

Exchange ras(uint16_t code, std::vector<ts::Field> request, const char* kinds, std::vector<ts::Field> answer) {
    return Exchange{ts::Message{kRasObject, code, std::move(request)}, kinds, std::move(answer)};
}

TEST(DialUpSession, CreateRasBuildsTheHookAndEveryRequestThatNeedsTheServiceAnswers92) {
    const std::string longText(4000, 'e');
    std::vector<Exchange> x = {
        {ts::Message{1, wire::ZR_CREATERAS, {f::HandleC(kRasObject), f::HandleC(1)}}, nullptr, std::nullopt},
        ras(0x8242, {S("Office"), S("ana"), S("s3cret"), S("5551234")}, "Int", {f::Int(92)}),
        ras(0x8242, {f::String(longText), S(""), S(""), S("")}, "Int", {f::Int(92)}),
        ras(0x8240, {S("Office")}, "Int", {f::Int(92)}),
        ras(0x8241, {S("Office")}, "Int", {f::Int(92)}),
        ras(0x8243, {S("Office")}, "Int", {f::Int(92)}),
        ras(0x8244, {}, "Int", {f::Int(92)}),
        ras(0x8245, {}, "Int", {f::Int(92)}),
        ras(0x8246, {}, "Int", {f::Int(92)}),
        ras(0x824B, {S("Office")}, "String String Int", {S(""), S(""), f::Int(92)}),
        ras(0x824F, {S("Office")}, "String Int", {S(""), f::Int(92)}),
        ras(0x8250, {S("Office")}, "String String Int", {S(""), S(""), f::Int(92)}),
        ras(0x8251, {S("Office")}, "String String String String Int", {S(""), S(""), S(""), S(""), f::Int(92)}),
        ras(0x8252, {S("Office")}, "String Int", {S(""), f::Int(92)}),
        ras(0x8259, {S("Office"), S("Home")}, "Int", {f::Int(92)}),
        ras(0x825B, {S("Office"), S("5551234"), S("ana"), S("s3cret")}, "Int", {f::Int(92)}),
        ras(0x825C,
            {S("Office"), S("x"), S("modem"), S("11"), S("5551234"), S("y"), f::Boolean(true), f::Boolean(false),
             f::Boolean(true), f::Boolean(false), f::Boolean(true)},
            "Int", {f::Int(92)}),
        ras(0x825D, {S("Office")}, "Int", {f::Int(92)}),
        // the lists were never made; nothing is connected
        ras(0x8247, {}, "Int", {f::Int(-1)}),
        ras(0x824E, {}, "Int", {f::Int(-1)}),
        ras(0x824D, {f::Int(INT32_MIN)}, "String Int", {S(""), f::Int(1)}),
        ras(0x8249, {f::Int(INT32_MAX)}, "String Int", {S(""), f::Int(1)}),
        ras(0x8255, {}, "Int", {f::Int(95)}),
        ras(0x8257, {}, "Int", {f::Int(0)}),
    };
    bool modal = false;
    const std::vector<services::Answer> a = services::runSession(x, &modal);
    ASSERT_EQ(a.size(), x.size());
}

}  // namespace
