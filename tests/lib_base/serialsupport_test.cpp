#include "lib_base/assertion.h"
#include "lib_base/serialsupport.h"
#include "lib_base/stringlist.h"
#include "platform/dynlib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> lines(const tStringList& list) {
    std::vector<std::string> out;
    for (const char* s : list) out.push_back(s);
    return out;
}

// The test's own handle on the stand-in library (the same loaded copy as the client's).
struct FakeLibrary {
    platform::DynamicLibrary lib;
    FakeLibrary() {
        EXPECT_TRUE(lib.load("vurur32ore")) << lib.error();
        reinterpret_cast<void (*)()>(lib.symbol("fakeserial_reset"))();
    }
    std::string log() const { return reinterpret_cast<const char* (*)()>(lib.symbol("fakeserial_log"))(); }
};

std::string remoteError(SerialSupportLibrary& serial, int procedure, const char* input) {
    tStringList out;
    try {
        serial.call(procedure, input, input ? static_cast<int>(std::string(input).size()) : 0, out);
    } catch (const TRemoteException& e) {
        return e.text();
    }
    return "no exception";
}

TEST(SerialSupportLibrary, FoundInTheApplicationFolderAndCalledInOrder) {
    SerialSupportLibrary serial; // the default name
    FakeLibrary fake;
    EXPECT_EQ(fake.lib.path(), platform::applicationFolder() + "libvurur32ore.so");

    tStringList out;
    out.Add("kept");
    ASSERT_TRUE(serial.call(1, "a,bb,ccc", 8, out));
    EXPECT_EQ(lines(out), (std::vector<std::string>{"kept", "a", "bb", "ccc"}));
    EXPECT_EQ(fake.log(), "in(a,bb,ccc);do(1);out;out;out;");
    EXPECT_TRUE(serial.load()); // already loaded

    // Without input the input call is skipped; no output line at all leaves the list alone.
    tStringList none;
    ASSERT_TRUE(serial.call(3, nullptr, 0, none));
    EXPECT_EQ(none.Count(), 0);
    EXPECT_EQ(fake.log(), "in(a,bb,ccc);do(1);out;out;out;do(3);out;");

    // A full 1024-byte line without terminator ends at the buffer.
    tStringList full;
    ASSERT_TRUE(serial.call(5, nullptr, 0, full));
    EXPECT_EQ(lines(full), std::vector<std::string>{std::string(1024, 'x')});
}

TEST(SerialSupportLibrary, LibraryExceptionsNameProcedureAndStep) {
    SerialSupportLibrary serial;
    FakeLibrary fake;
    EXPECT_EQ(remoteError(serial, 7, "throw"), "Error in serial comunication, procedure 7, step 2.");
    EXPECT_EQ(remoteError(serial, 2, "x"), "Error in serial comunication, procedure 2, step 3.");
    EXPECT_EQ(remoteError(serial, 4, nullptr), "Error in serial comunication, procedure 4, step 4.");
    // The library stays usable afterwards.
    tStringList out;
    EXPECT_TRUE(serial.call(1, "ok", 2, out));
    EXPECT_EQ(lines(out), std::vector<std::string>{"ok"});
}

TEST(SerialSupportLibrary, MissingEntryPointOrLibrary) {
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"serialsupport_nodoit", "Error in serial comunication (1). Invalid library version."},
        {"serialsupport_noinput.dll", "Error in serial comunication (2). Invalid library version."},
        {"serialsupport_nooutput", "Error in serial comunication (3). Invalid library version."},
    };
    for (const Case& c : cases) {
        SerialSupportLibrary serial(c.name);
        // Every attempt checks again: a half-resolved library is never called.
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_EQ(remoteError(serial, 1, "a"), c.text) << c.name;
            EXPECT_FALSE(serial.isLoaded());
        }
    }
    SerialSupportLibrary absent("serialsupport_absent");
    tStringList out;
    out.Add("kept");
    EXPECT_FALSE(absent.load());
    EXPECT_FALSE(absent.call(1, "a", 1, out));
    EXPECT_EQ(lines(out), std::vector<std::string>{"kept"});
}

} // namespace
