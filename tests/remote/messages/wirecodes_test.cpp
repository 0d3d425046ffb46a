// The tests' table of wire codes (tests/support/wirecodes.h) against the client's generated
// catalogue: every entry names a message or name line of the catalogue, with the same full code,
// flag bits included. A code changed in the catalogue or in the table fails here.
#include "remote/messages/message_codes.h"
#include "tests/support/wirecodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

TEST(WireCodes, MatchTheCatalogue)
{
    std::map<std::string, uint16_t> catalogue;
    for (const MessageCatalogueEntry& e : messageCatalogue())
        catalogue.emplace(e.name, e.code);
    std::set<std::string> seen;
    std::set<uint16_t> codes;
    for (const wire::Code& c : wire::kCodes) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(seen.insert(c.name).second) << "named twice";
        EXPECT_TRUE(codes.insert(c.code).second) << "code used twice";
        const auto it = catalogue.find(c.name);
        ASSERT_NE(it, catalogue.end()) << "not in the catalogue";
        EXPECT_EQ(c.code, it->second) << std::hex << "table 0x" << c.code << ", catalogue 0x" << it->second;
    }
    // The entries are in name order, where a new one is looked for and added.
    for (std::size_t i = 1; i < std::size(wire::kCodes); ++i)
        EXPECT_LT(std::strcmp(wire::kCodes[i - 1].name, wire::kCodes[i].name), 0) << wire::kCodes[i].name;
    EXPECT_EQ(wire::BIT_COMMIT, BIT_COMMIT);
    EXPECT_EQ(wire::BIT_END, BIT_END);
    // The operation number is the catalogue's constant; the table adds the flag bits of the wire.
    EXPECT_EQ(wire::ZR_QUIT, ZR_QUIT | BIT_COMMIT);
    EXPECT_EQ(wire::ZR_RETURN, ZR_RETURN | BIT_END | BIT_COMMIT);
}

}  // namespace
