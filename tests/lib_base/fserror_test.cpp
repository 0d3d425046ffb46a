#include "lib_base/fserror.h"
#include "lib_base/fserror_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "platform/winerror.h"
#include "tests/lib_base/test_seam.h"

TEST(FileErrorCodes, HostCodesMapToFECodes) {
    const struct {
        int host, fe;
    } cases[] = {
        {2, 161},   {3, 430}, {5, 13},    {80, 159},  {17, 159}, {145, 118}, {41, 118},  {112, 125},
        {32, 516},  {0, 0},   {-1, -1},   {-2, 583},  {-8, 589}, {183, 25},  {267, 121}, {206, 163},
        {1167, 818}, {6118, 348}, {38, 176}, {4, 548},
    };
    for (const auto& c : cases) EXPECT_EQ(hostToFECode(c.host, "t", 1), c.fe) << c.host;
}

TEST(FileErrorCodes, UnknownHostCodesAreLoggedAndFail) {
    TestSeam seam;
    seam.flagsA = appflags::ClientLog | appflags::Trace;
    TLogFile& log = seam.openLog();
    for (int code : {35, 6119, -9}) EXPECT_EQ(hostToFECode(code, "diskman", 77), -1);
    std::string text = readFile(log.FilePath());
    EXPECT_NE(text.find("*** hostToFE() cod [35] called from [diskman:77] unexpected.\n"), std::string::npos);
    EXPECT_NE(text.find("*** hostToFE() cod [6119] called from [diskman:77] unexpected.\n"), std::string::npos);
    EXPECT_NE(text.find("*** hostToFE() cod [-9] called from [diskman:77] unexpected.\n"), std::string::npos);
}

TEST(FileErrorCodes, Texts) {
    EXPECT_STREQ(feErrorText(161), "The system cannot find the file specified.");
    EXPECT_STREQ(feErrorText(-1), "Operation failed or undefined error");
    EXPECT_STREQ(feErrorText(0), "Operation sucess");
    EXPECT_STREQ(feErrorText(222), "Win : The function is incorrect.");
    EXPECT_STREQ(feErrorText(430), "Win : The system cannot find the specified path.");
    EXPECT_STREQ(feErrorText(548), "Win : The system cannot open the file.");
    EXPECT_STREQ(feErrorText(176), "Win : Reached End Of File.");
    EXPECT_STREQ(feErrorText(818), "Win : The device is not connected.");
    EXPECT_STREQ(feErrorText(2), "Unix : File/directory not found");
    EXPECT_STREQ(feErrorText(722), "Unix : File name too long.");
    EXPECT_STREQ(feErrorText(52), "Win: The specified path name is invalid.\n"
                                  "Linux: Pathname refers to a directory and the access requested involved writing.");
    for (int unused : {1, 3, 692, 707, 819, -2, 100000}) EXPECT_STREQ(feErrorText(unused), "Unexpected error code");
    // the ten codes of "cannot run this program" share one text
    for (int code : {187, 245, 246, 250, 264, 277, 278, 299, 460}) EXPECT_STREQ(feErrorText(code), feErrorText(154));
}

// The table as the server knows it: ascending host codes, every Windows code but seven reached,
// nothing mapping into the Unix family, and every text in the family of its code.
TEST(FileErrorCodes, TableShape) {
    std::set<int> reached;
    for (int i = 0; i < kHostToFECount; ++i) {
        if (i > 0) EXPECT_LT(kHostToFE[i - 1].host, kHostToFE[i].host);
        reached.insert(kHostToFE[i].fe);
    }
    const std::set<int> shared = {13, 52, 118, 121, 159, 160, 161, 163, 721};
    const std::set<int> notReached = {183, 409, 532, 582, 590, 654, 685};
    auto isUnix = [](int c) {
        return c == 2 || (c >= 4 && c <= 8) || c == 691 || (c >= 693 && c <= 706) || (c >= 708 && c <= 720) ||
               (c >= 722 && c <= 814);
    };
    for (int code = 2; code <= 818; ++code) {
        std::string text = feErrorText(code);
        if (code == 3 || code == 692 || code == 707) {
            EXPECT_EQ(text, "Unexpected error code");
        } else if (shared.count(code)) {
            EXPECT_NE(text.rfind("Win : ", 0), 0u) << code;
        } else if (isUnix(code)) {
            EXPECT_EQ(text.rfind("Unix : ", 0), 0u) << code;
            EXPECT_EQ(reached.count(code), 0u) << code;
        } else {
            EXPECT_EQ(text.rfind("Win : ", 0), 0u) << code;
            EXPECT_EQ(reached.count(code) == 0, notReached.count(code) == 1) << code;
        }
    }
}

// Every errno the system can report reaches an FE code of its own, never the "unexpected" -1.
TEST(FileErrorCodes, EveryErrnoHasACode) {
    for (int err = 0; err < 134; ++err) {
        EXPECT_NE(hostToFECode(static_cast<int>(platform::win32FromErrno(err)), "t", 1), -1) << err;
        EXPECT_NE(hostToFECode(static_cast<int>(platform::crtErrnoFromErrno(err)), "t", 1), -1) << err;
    }
}
