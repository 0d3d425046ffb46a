#include "lib_base/assertion.h"
#include "lib_base/critsec.h"
#include "lib_base/memory.h"
#include "test_seam.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

// Allocation failures are part of what these tests check: the sanitizer's allocator must answer null
// instead of stopping the program.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}

namespace {

// A seam with trace and client log on: what ThrowAssert logs lands in the file.
struct TracedLog {
    TestSeam app;
    TLogFile* log;
    TracedLog() {
        app.flagsA = appflags::Trace | appflags::ClientLog;
        log = &app.openLog();
    }
    std::string text() const { return readFile(log->FilePath()); }
};

std::string autoCharFault(const std::function<void()>& action) {
    try {
        action();
    } catch (const tAssertException& e) {
        EXPECT_STREQ(e.file(), "caller.cpp");
        EXPECT_EQ(e.line(), 77);
        return e.what();
    }
    return "";
}

} // namespace

TEST(ThrowAssert, LogsFatalLineAndThrows) {
    struct Case {
        const char* file;
        const char* text;
        int extra;
        const char* logged; // "" when nothing may be logged
    } cases[] = {
        {"stringz", "boom", 0, "[FATAL][SERVER] [Thread %u] [THROW] boom at file stringz line 12\n"},
        {"stringz", nullptr, 0, "[FATAL][SERVER] [Thread %u] [THROW] Assert at file stringz line 12\n"},
        {nullptr, "boom", 0, "[FATAL][SERVER] [Thread %u] [THROW] boom at file NULL line 12\n"},
        {"quiet", "expected", 1, ""},
        {"quiet", "expected", 0x101, ""},
    };
    for (const auto& c : cases) {
        TracedLog traced;
        try {
            ThrowAssert(c.file, 12, c.text, c.extra);
            ADD_FAILURE() << "no exception";
        } catch (const tAssertException& e) {
            EXPECT_EQ(e.extra(), c.extra);
            EXPECT_EQ(e.line(), 12);
            EXPECT_STREQ(e.what(), c.text ? c.text : "Assert");
            if (c.file) EXPECT_STREQ(e.file(), c.file); else EXPECT_EQ(e.file(), nullptr);
            if (c.text) EXPECT_STREQ(e.text(), c.text); else EXPECT_EQ(e.text(), nullptr);
        }
        std::string log = traced.text();
        if (*c.logged) {
            char expected[200];
            std::snprintf(expected, sizeof expected, c.logged, platform::currentThreadId());
            EXPECT_NE(log.find(std::string("\n") + expected), std::string::npos) << log;
        } else {
            EXPECT_EQ(log.find("[THROW]"), std::string::npos) << log;
        }
    }
}

TEST(ThrowAssert, SilentWithoutTrace) {
    TestSeam app;
    app.flagsA = appflags::ClientLog;
    TLogFile& log = app.openLog();
    EXPECT_THROW(ThrowAssert("f", 1, "t"), tAssertException);
    EXPECT_EQ(readFile(log.FilePath()).find("[THROW]"), std::string::npos);
}

TEST(RemoteException, KeepsTextFileAndLine) {
    TRemoteException withLine("ERR0021: Invalid TValue::asNumeric()", "tvalue", 40);
    EXPECT_STREQ(withLine.text(), "ERR0021: Invalid TValue::asNumeric()");
    EXPECT_STREQ(withLine.file(), "tvalue");
    EXPECT_EQ(withLine.line(), 40);
    TRemoteException noLine("ERR0001: x", "ignored", 0);
    EXPECT_STREQ(noLine.file(), "");
    std::string longText(600, 'a'), longFile(300, 'f');
    TRemoteException clipped(longText.c_str(), longFile.c_str(), 1);
    EXPECT_EQ(std::strlen(clipped.text()), 511u);
    EXPECT_EQ(std::strlen(clipped.file()), 259u);
    TRemoteException none(nullptr);
    EXPECT_STREQ(none.what(), "");
}

TEST(Allocation, FailureRaisesLoggedAssertion) {
    TracedLog traced;
    size_t huge = SIZE_MAX / 2;
    const std::vector<std::function<void()>> actions = {
        [&] { release(allocate(huge)); },
        [&] { release(allocZeroed(huge)); },
    };
    for (const auto& action : actions) {
        try {
            action();
            ADD_FAILURE() << "no exception";
        } catch (const tAssertException& e) {
            EXPECT_STREQ(e.what(), ("Memory Allocation Failure ( " + std::to_string(static_cast<unsigned>(huge)) +
                                    " bytes )").c_str());
        }
    }
    EXPECT_NE(traced.text().find("[THROW] Memory Allocation Failure"), std::string::npos);
    EXPECT_THROW(countedAllocate(SIZE_MAX / 4), tAssertException);
    release(nullptr);
    void* z = allocZeroed(64);
    EXPECT_EQ(static_cast<char*>(z)[63], 0);
    release(z);
}

TEST(Allocation, CountedAllocatorTracksUsableBytes) {
    long start = countedBytes();
    void* a = countedAllocate(4);
    long afterAlloc = countedBytes();
    EXPECT_GE(afterAlloc - start, 32);
    a = countedReallocate(a, 400);
    EXPECT_GE(countedBytes() - start, 3200);
    countedDeallocate(a);
    EXPECT_EQ(countedBytes(), start);

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            std::vector<uint64_t, tCountedAllocator<uint64_t>> v;
            for (int i = 0; i < 5000; ++i) v.push_back(i);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(countedBytes(), start);
}

TEST(AutoCharTest, BoundsAndGuards) {
    struct Case {
        const char* what;
        std::function<void(AutoChar&)> action;
        const char* text; // "" when it must succeed
    } cases[] = {
        {"memset full", [](AutoChar& a) { a.memset('x', 16); }, ""},
        {"memset 17", [](AutoChar& a) { a.memset('x', 17); }, "AutoChar memset"},
        {"memset 0", [](AutoChar& a) { a.memset('x', 0); }, "AutoChar memset"},
        {"index 15", [](AutoChar& a) { a[15] = 'x'; }, ""},
        {"index 16", [](AutoChar& a) { a[16] = 'x'; }, "AutoChar operator[]"},
        {"index -1", [](AutoChar& a) { a[-1] = 'x'; }, "AutoChar operator[]"},
        {"memcpy 16", [](AutoChar& a) { a.memcpy("0123456789abcdef", 16); }, ""},
        {"memcpy 17", [](AutoChar& a) { a.memcpy("0123456789abcdefg", 17); }, "AutoChar memcpy"},
        {"memcpy2 fits", [](AutoChar& a) { a.memcpy(12, "abcd", 4); }, ""},
        {"memcpy2 over", [](AutoChar& a) { a.memcpy(13, "abcd", 4); }, "AutoChar memcpy2"},
        {"memcpy2 negative", [](AutoChar& a) { a.memcpy(-1, "ab", 2); }, "AutoChar memcpy2"},
        {"resize 0", [](AutoChar& a) { a.Resize(0); }, "invalid AutoChar size"},
        {"overrun found by resize", [](AutoChar& a) { a.data()[16] = 'x'; a.Resize(32); }, "AutoChar overrun"},
        {"underrun found by free", [](AutoChar& a) { a.data()[-1] = 'x'; a.Free(); }, "AutoChar overrun"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(autoCharFault([&] {
                      AutoChar a(16, "caller.cpp", 77);
                      c.action(a);
                  }),
                  c.text)
            << c.what;
    }
    EXPECT_EQ(autoCharFault([] { AutoChar a(-4, "caller.cpp", 77); }), "invalid AutoChar size");
}

TEST(AutoCharTest, OverrunThrowsFromDestructorButNotDuringUnwinding) {
    EXPECT_EQ(autoCharFault([] {
                  AutoChar a(16, "caller.cpp", 77);
                  std::memset(a.data(), 'x', 17);
              }),
              "AutoChar overrun");
    // While another exception unwinds, the overrun must not end the program.
    try {
        AutoChar a(16, "caller.cpp", 77);
        std::memset(a.data(), 'x', 17);
        throw std::runtime_error("first");
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "first");
    }
}

TEST(AutoCharTest, ResizeKeepsContent) {
    AutoChar a(16, "caller.cpp", 77);
    EXPECT_EQ(a[0], 0);
    a.memcpy("0123456789abcdef", 16);
    a.Resize(8);
    EXPECT_EQ(std::string(a.data(), 8), "01234567");
    a.Resize(16);
    EXPECT_EQ(std::string(a.data(), 8), "01234567");
    EXPECT_EQ(a.size(), 16);
}

TEST(CriticalSection, RecursiveAndLeftOnException) {
    tCriticalSection section;
    {
        tWaiting outer(&section);
        tWaiting inner(&section); // same thread enters again
    }
    try {
        tWaiting guard(&section);
        throw 1;
    } catch (int) {
    }
    bool taken = false;
    std::thread other([&] {
        taken = section.TryEnter();
        if (taken) section.Leave();
    });
    other.join();
    EXPECT_TRUE(taken);
    tWaiting none(nullptr);
}
