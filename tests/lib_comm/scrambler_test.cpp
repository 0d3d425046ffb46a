#include "lib_comm/scrambler.h"

#include "lib_base/stringz.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string bytes(const tString& s) {
    return std::string(s.c_str(), static_cast<size_t>(s.Length()));
}

tString make(const std::string& s) {
    tString t;
    char* p = t.GetBuffer(static_cast<int>(s.size()) + 1);
    s.copy(p, s.size());
    t.SetLength(static_cast<int>(s.size()));
    return t;
}

} // namespace

TEST(Scrambler, EveryByteAndLengthComesBackInBothPhases) {
    for (bool phase : {false, true}) {
        for (int length = 0; length <= 20; ++length) {
            for (int value = 0; value < 256; ++value) {
                // Every position of the schedule sees every byte value.
                std::string plain;
                for (int i = 0; i < length; ++i)
                    plain += static_cast<char>((value + i * 37) & 0xFF);
                tString in = make(plain);
                tString sent, back;
                scrambleFieldValue(in, sent, false, phase);
                ASSERT_EQ(sent.Length(), length);
                scrambleFieldValue(sent, back, true, phase);
                ASSERT_EQ(bytes(back), plain)
                    << "phase " << phase << " length " << length << " value " << value;
            }
        }
    }
}

TEST(Scrambler, RotatesByTheScheduleAndLeavesUniformBytesAlone) {
    tScrambleSchedule saved = scrambleSchedule();
    ASSERT_TRUE(scrambleSchedule().SetFromText("1234567,7654321"));
    tString out;
    // 0x01 rotated right by 1, 2, 3 ...: 0x80, 0x40, 0x20, ...; the eighth byte starts over.
    scrambleFieldValue(make(std::string(8, '\x01')), out, false, false);
    EXPECT_EQ(bytes(out), std::string("\x80\x40\x20\x10\x08\x04\x02\x80", 8));
    // Phase 1 takes the second arrangement and turns the direction round (left by 7, 6, ...).
    scrambleFieldValue(make(std::string(2, '\x01')), out, false, true);
    EXPECT_EQ(bytes(out), std::string("\x80\x40", 2));
    // 0x00 and 0xFF never change; the output is resized to the input.
    out = "previous text";
    scrambleFieldValue(make(std::string("\x00\xff\x00\xff", 4)), out, true, false);
    EXPECT_EQ(bytes(out), std::string("\x00\xff\x00\xff", 4));
    scrambleFieldValue(tString(""), out, false, false);
    EXPECT_EQ(out.Length(), 0);
    // In place.
    tString same = make("abc");
    scrambleFieldValue(same, same, false, false);
    scrambleFieldValue(same, same, true, false);
    EXPECT_EQ(bytes(same), "abc");
    scrambleSchedule() = saved;
}

TEST(Scrambler, ScheduleSetting) {
    tScrambleSchedule s;
    const tScrambleSchedule defaults;
    for (const char* bad : {"", "123456", "12345678123456", "1234567,765432", "8234567,7654321",
                            "1234567;7654321", ",12345677654321", "1234567,,7654321"}) {
        EXPECT_FALSE(s.SetFromText(bad)) << bad;
        EXPECT_EQ(0, memcmp(s.amounts, defaults.amounts, sizeof s.amounts)) << bad;
    }
    EXPECT_FALSE(s.SetFromText(nullptr));
    for (const char* good : {"12345677654321", "1234567,7654321", "1234567 7654321"}) {
        ASSERT_TRUE(s.SetFromText(good)) << good;
        EXPECT_EQ(s.amounts[0][0], 1);
        EXPECT_EQ(s.amounts[1][6], 1);
        EXPECT_EQ(s.amounts[1][0], 7);
    }
}
