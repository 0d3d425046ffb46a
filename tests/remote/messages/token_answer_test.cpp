// The token's signing answer as the server receives it: the request written by the test server's
// codec, read by the client's message class, signed on a real token (SoftHSM2), and the answer
// decoded by the server's codec. A signature with a zero byte cannot travel in the answer's text:
// it must arrive as a failure with its error text, never as a shorter signature.
#include "lib_comm/connection_socket_reader.h"
#include "lib_comm/pkcs11.h"
#include "remote/messages/all_messages.h"
#include "remote/messages/message_factory.h"
#include "tests/lib_base/test_seam.h"
#include "tests/lib_comm/softhsm_token.h"
#include "tests/remote/messages/message_test_support.h"
#include "tests/server/codec.h"
#include "tests/support/unavailable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace messages_token_answer_test {

namespace {

using namespace msgtest;
using softhsm::Token;

constexpr uint16_t kObject = 0x0E0F;

struct TokenAnswer : ::testing::Test {
    TestSeam seam;
    std::string keySpec;  // the token key's slot specifier

    void SetUp() override {
        Token& t = Token::get();
        if (!t.missing.empty()) LF_UNAVAILABLE(t.missing);
        seam.flagsA = appflags::ClientLog | appflags::Trace;
        seam.openLog();
        int slot = -1, keysSlot = -1;
        ASSERT_TRUE(softhsm::openContext(&slot, &keysSlot));
        ASSERT_GE(slot, 0);
        keySpec = "slot_" + std::to_string(slot) + "-id_0a0b";
    }
    void TearDown() override { Pkcs11Release(); }

    // openssl's SHA-256 signature of the text with the token's key (deterministic: PKCS#1 v1.5).
    std::string opensslSignature(const std::string& text) {
        Token& t = Token::get();
        softhsm::writeFile(t.dir + "/answer-data.bin", text);
        EXPECT_EQ(t.run({"openssl", "dgst", "-sha256", "-sign", t.dir + "/key.pem", "-out", t.dir + "/answer-sig.bin",
                         t.dir + "/answer-data.bin"}),
                  "");
        return softhsm::slurp(t.dir + "/answer-sig.bin");
    }

    // The first text "pedido N" whose signature does (or does not) hold a zero byte.
    std::string dataWhoseSignature(bool holdsZero) {
        for (int n = 0; n < 64; ++n) {
            const std::string text = "pedido " + std::to_string(n);
            if ((opensslSignature(text).find('\0') != std::string::npos) == holdsZero) return text;
        }
        ADD_FAILURE() << "no such data in 64 tries";
        return "";
    }

    // The whole exchange: request fields through both codecs, the signing, the answer's fields as
    // the server decodes them.
    std::vector<ts::Field> answerFor(const std::string& text) {
        const ts::MessageSpec* entry = serverTable().find(MESSAGE_ZR_HSMPRIVSIGN::Code);
        EXPECT_NE(entry, nullptr);
        if (!entry) return {};
        TMsgPack in;
        fill(in, ts::encodeMessage(kObject, MESSAGE_ZR_HSMPRIVSIGN::Code,
                                   ts::encodeFields({ts::f::String(text), ts::f::String(keySpec),
                                                     ts::f::String(softhsm::UserPin), ts::f::Int(5)})));
        TConnectionSocketReader reader(&in, nullptr);
        std::unique_ptr<TReceiveMessage> m(createAndReadMessage(kObject, MESSAGE_ZR_HSMPRIVSIGN::Code, reader));
        auto* sign = dynamic_cast<MESSAGE_ZR_HSMPRIVSIGN*>(m.get());
        EXPECT_NE(sign, nullptr);
        if (!sign) return {};
        sign->signature = HSMPrivSign(sign->keySpec, sign->data, sign->digest, sign->error, sign->pin);
        const std::string answer = answerOf(*sign);
        EXPECT_EQ(answer.substr(0, 4), std::string("\x0F\x0E\x6E\xC1", 4));
        return ts::decodeFields(answer.substr(4), entry->answer);
    }
};

} // namespace

TEST_F(TokenAnswer, ASignatureWithAZeroByteArrivesAsAFailureWithItsText) {
    const std::string text = dataWhoseSignature(true);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(fieldsText(answerFor(text)),
              fieldsText({ts::f::String(""), ts::f::String("The signature holds a zero byte, which cannot be sent.")}));
    const std::string log = softhsm::slurp(seam.log->FilePath());
    EXPECT_NE(log.find("[ERROR][PKCS11]The signature holds a zero byte"), std::string::npos) << log;
}

TEST_F(TokenAnswer, ASignatureWithoutZeroBytesArrivesWhole) {
    const std::string text = dataWhoseSignature(false);
    ASSERT_FALSE(text.empty());
    const std::string expected = opensslSignature(text);
    ASSERT_EQ(expected.size(), 256u);
    EXPECT_EQ(fieldsText(answerFor(text)), fieldsText({ts::f::String(expected), ts::f::String("")}));
}

}  // namespace messages_token_answer_test
