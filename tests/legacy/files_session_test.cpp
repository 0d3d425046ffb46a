// The earlier build's file requests and line reader, each tried as both deliverables (the build
// variant set in-process) through real sessions against the test server: a plain file opened with
// mode 0, a rename with "/" separators and capitals, and a text file with the UTF-8 mark read line
// by line.
#include "tests/legacy/variant.h"

#include "tests/remote/services/servicesession.h"
#include "tests/support/wirecodes.h"

#include <gtest/gtest.h>

#include <filesystem>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace legacy_files_session_test {

namespace {

using services::Exchange;
using services::Folder;
using services::slurp;
namespace f = ts::f;
namespace fs = std::filesystem;

ts::Message req(uint16_t code, std::vector<ts::Field> fields = {}) { return ts::Message{1, code, std::move(fields)}; }

// Runs the exchanges through one session (which checks every answer byte for byte) and tells
// whether the server's side went without fault.
void run(const std::vector<Exchange>& x, BuildVariant v) {
    bool modal = false;
    const std::vector<services::Answer> answers = services::runSession(x, &modal);
    ASSERT_EQ(answers.size(), x.size()) << buildName(v);
    for (size_t i = 0; i < answers.size(); ++i)
        EXPECT_TRUE(answers[i].error.empty()) << buildName(v) << " #" << i << ": " << answers[i].error;
}

// ZR_FILEOPEN of a plain file with mode 0: read-only in the later build (a write writes nothing),
// read and write in the earlier one (the write lands in the file).
TEST(EarlierBuildFiles, APlainFileOpenedWithMode0) {
    for (BuildVariant v : kBothBuilds) {
        ScopedBuildVariant variant(v);
        Folder d("lflegacy-open");
        const std::string path = d.write("plain.txt", "abcdef");
        const bool earlier = v == BuildVariant::R11572;
        const std::vector<Exchange> x = {
            {req(wire::ZR_FILEOPEN, {f::String(path), f::Int(0), f::String("NULL"), f::Boolean(false)}),
             "HandleF",
             {{f::HandleF(1)}}},
            {req(wire::ZR_FILEWRITESTRING, {f::HandleF(1), f::String("XY")}),
             "Int",
             {{f::Int(earlier ? 2 : 0)}}},
            {req(wire::ZR_FILECLOSE, {f::HandleF(1)}), "Boolean", {{f::Boolean(true)}}},
        };
        run(x, v);
        EXPECT_EQ(slurp(path), earlier ? "XYcdef" : "abcdef") << buildName(v);
    }
}

// ZR_FILERENAME with "/" separators and capitals: the earlier build renames with the names as
// received; the capitals reach the file system in both builds as long as the program language does
// not ask for lower-cased names (the later build's lower-casing under that setting is the file
// manager's own test).
TEST(EarlierBuildFiles, ARenameWithSlashesAndCapitals) {
    for (BuildVariant v : kBothBuilds) {
        ScopedBuildVariant variant(v);
        Folder d("lflegacy-rename");
        fs::create_directories(d.path / "Sub");
        d.write("Sub/Velho.TXT", "x");
        const std::vector<Exchange> x = {
            {req(wire::ZR_FILERENAME, {f::String(d / "Sub/Velho.TXT"), f::String(d / "Sub/Novo.TXT"),
                                       f::Boolean(false), f::Boolean(false)}),
             "Boolean",
             {{f::Boolean(true)}}},
        };
        run(x, v);
        EXPECT_TRUE(fs::exists(d.path / "Sub/Novo.TXT")) << buildName(v);
        EXPECT_FALSE(fs::exists(d.path / "Sub/Velho.TXT")) << buildName(v);
    }
}

// A text file with the UTF-8 mark read line by line: the later build drops the mark and hands out
// the lines in the session's (Western) code page; the earlier hands out the bytes as stored.
TEST(EarlierBuildFiles, ALineFileWithAUtf8Mark) {
    for (BuildVariant v : kBothBuilds) {
        ScopedBuildVariant variant(v);
        Folder d("lflegacy-lines");
        const std::string path = d.write("utf8.txt", "\xEF\xBB\xBF" "a\xC3\xA7\xC3\xA3o\nn\xC3\xA3o\n");
        const bool earlier = v == BuildVariant::R11572;
        const std::vector<Exchange> x = {
            {req(wire::ZR_NANFOROPEN, {f::String(path)}), nullptr, std::nullopt},
            {req(wire::ZR_NANFORREADLN), "String",
             {{f::String(earlier ? "\xEF\xBB\xBF" "a\xC3\xA7\xC3\xA3o" : "a\xE7\xE3o")}}},
            {req(wire::ZR_NANFORSKIP, {f::Int(1)}), nullptr, std::nullopt},
            {req(wire::ZR_NANFORREADLN), "String", {{f::String(earlier ? "n\xC3\xA3o" : "n\xE3o")}}},
            {req(wire::ZR_NANFORCLOSE), nullptr, std::nullopt},
        };
        run(x, v);
    }
}

}  // namespace

}  // namespace legacy_files_session_test
