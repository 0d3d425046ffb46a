#include "remote/messages/message_codes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MessageName, FullCodeWithFlagTexts)
{
    const struct {
        uint16_t code;
        const char* text;
    } cases[] = {
        {0x816D, "ZR_QUIT | BIT_COMMIT"},
        {0x8062, "ZR_FORMACTIVATE | BIT_COMMIT"},
        {0xC16E, "ZR_RETURN | BIT_END | BIT_COMMIT"},   // the code of every answer
        {0x413A, "ZR_ACKL | BIT_END"},
        {0x8021, "ZR_CLICK | BIT_COMMIT"},
        {0x0001, "ZR_ACTION"},
        {0x0005, "ZR_AGETSCLEAR"},
        {0x84D4, "ZR_LOG_MESSAGE | BIT_COMMIT"},         // the highest name-only code
        {0xA19D, "ZR_TMISRVSETSELECTED | BIT_COMMIT"},   // operation 8605
        // The table matches all 16 bits: the same operation under other flag bits is unknown.
        {0x016D, "MSG_UNKNOWN"},
        {0x0021, "MSG_UNKNOWN"},
        {0xC021, "MSG_UNKNOWN"},
        {0x016E, "MSG_UNKNOWN"},
        {0x813A, "MSG_UNKNOWN"},
        {0x0062, "MSG_UNKNOWN"},
        // Classes of the self-update link have no name.
        {0x8A8C, "MSG_UNKNOWN"},
        {0x8A8D, "MSG_UNKNOWN"},
        {0x8A8E, "MSG_UNKNOWN"},
        {0x8A8F, "MSG_UNKNOWN"},
        {0x0000, "MSG_UNKNOWN"},
        {0xFFFF, "MSG_UNKNOWN"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(messageName(c.code), c.text) << std::hex << c.code;
}

TEST(MessageName, EveryCatalogueEntryHasItsText)
{
    for (const auto& e : messageCatalogue()) {
        std::string text = e.name;
        if (e.code & BIT_END)
            text += " | BIT_END";
        if (e.code & BIT_COMMIT)
            text += " | BIT_COMMIT";
        EXPECT_STREQ(messageName(e.code), e.named ? text.c_str() : "MSG_UNKNOWN");
    }
}

TEST(MessageName, CodeConstantsHoldTheOperationNumber)
{
    static_assert(BIT_COMMIT == 0x8000 && BIT_END == 0x4000);
    static_assert(ZR_RETURN == 0x016E && (ZR_RETURN | BIT_END | BIT_COMMIT) == 0xC16E);
    static_assert(ZR_ACKL == 0x013A);
    static_assert(ZR_RMTUPD_DIRINFO == 0x0A8C);
    EXPECT_STREQ(messageName(ZR_CLICK | BIT_COMMIT), "ZR_CLICK | BIT_COMMIT");
}

}  // namespace
