// Number and date texts must not follow the process locale. CTest runs this whole program a second
// time with LF_TEST_LOCALE=pt_BR.UTF-8 (decimal comma, Portuguese names); the environment below
// switches the process to that locale before any test runs.
#include "lib_base/datefunc.h"
#include "lib_base/generalfunc.h"
#include "lib_base/qtext.h"
#include "lib_base/stringz.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <regex>

namespace {

class LocaleEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        const char* name = std::getenv("LF_TEST_LOCALE");
        if (name && *name) ASSERT_NE(std::setlocale(LC_ALL, name), nullptr) << "locale " << name << " is missing";
    }
};

[[maybe_unused]] ::testing::Environment* const g_locale = ::testing::AddGlobalTestEnvironment(new LocaleEnvironment);

// The same texts under the Portuguese locale as under C, whatever the program runs under.
TEST(Locale, TextsIgnoreTheProcessLocale) {
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    for (const char* name : {"C", "pt_BR.UTF-8"}) {
        ASSERT_NE(std::setlocale(LC_ALL, name), nullptr) << name;
        char buf[64];
        int point = 0, sign = 0;
        formatDigits(1234.5678, 2, &point, &sign, buf, sizeof buf);
        EXPECT_STREQ(buf, "123457") << name;
        EXPECT_EQ(point, 4) << name;
        EXPECT_TRUE(std::regex_match(getDateTimeText().c_str(), std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)")));
        EXPECT_FALSE(wildcardMatch("\xE9", "\xC9")) << name; // only ASCII letters fold
        EXPECT_EQ(fromQString(toQString("a\xE7\xE3o", -1, 0), 0), "a\xE7\xE3o") << name;
        tString s("\xC9/X");
        s.Lower();
        EXPECT_EQ(s, "\xC9/x") << name;
    }
    std::setlocale(LC_ALL, previous.c_str());
}

} // namespace
