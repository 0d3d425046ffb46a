#include "lib_comm/singlesign.h"

#include "platform/dynlib.h"

#include <gtest/gtest.h>

TEST(SingleSign, NameIsCutToWhatTheLibraryReportedAndWrote) {
    const struct {
        const char* library;
        const char* name;
    } cases[] = {
        {"singlesign_exact", "WKS01"},    // writes "WKS01", reports 5
        {"singlesign_longer", "HOSTN"},   // writes "HOSTNAME-LONG", reports 5
        {"singlesign_overreport", "abc"}, // writes "abc", reports 10
        {"singlesign_zero", ""},          // writes "abc", reports 0
        {"singlesign_negative", ""},      // reports -1
        {"singlesign_noexport", ""},      // no SSGetComputerName
        {"singlesign_absent", ""},        // no such library
    };
    for (const auto& c : cases)
        EXPECT_EQ(singleSignNameFrom(c.library).toStdString(), c.name) << c.library;
}

TEST(SingleSign, WithoutTheLibraryTheNameIsEmpty) {
    // Neither the application folder nor the system holds a "singlesign" library here.
    EXPECT_TRUE(singleSignName().isEmpty());
}
