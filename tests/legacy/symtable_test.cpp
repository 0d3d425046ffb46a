// The earlier build's symbol table and the stream's symbol read.
#include "legacy/symtable.h"

#include "lib_base/assertion.h"
#include "lib_base/memstream.h"
#include "platform/thread.h"
#include "tests/lib_base/test_seam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <thread>

namespace {

// The text a call raises as a fatal error, "" when it raises none.
std::string failure(const std::function<void()>& call) {
    try {
        call();
    } catch (const tAssertException& e) {
        return e.what();
    }
    return "";
}

TEST(SymbolTable, EqualTextsShareOneSymbolAndFoldingIsAsAsked) {
    tSymbolTable table;
    const char* a = table.lookup("cliente", false);
    EXPECT_STREQ(a, "cliente");
    EXPECT_EQ(table.lookup("cliente", false), a);
    EXPECT_EQ(table.getSymTabRef("clientes", 7, false), a);  // only the given length counts
    EXPECT_NE(table.lookup("CLIENTE", false), a);
    // with folding, both cases give the upper-case symbol
    const char* upper = table.lookup("CLIENTE", false);
    EXPECT_EQ(table.lookup("Cliente", true), upper);
    EXPECT_EQ(table.lookup("cliente", true), upper);
    EXPECT_EQ(table.symbols(), 2u);
    EXPECT_EQ(table.characters(), 14u);
    EXPECT_EQ(table.lookups(), 7u);
}

TEST(SymbolTable, EmptyAndNullTexts) {
    tSymbolTable table;
    EXPECT_EQ(table.lookup(nullptr, false), nullptr);
    EXPECT_EQ(table.getSymTabRef(nullptr, 3, false), nullptr);
    const char* empty = table.lookup("", false);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    EXPECT_EQ(table.getSymTabRef("abc", 0, true), empty);
    EXPECT_EQ(table.symbols(), 0u);
    EXPECT_EQ(table.blocks(), 0);  // nothing stored
}

TEST(SymbolTable, ManySymbolsInAnyOrderAreFoundAgainAndStaySorted) {
    tSymbolTable table;
    std::vector<std::string> texts;
    for (int i = 0; i < 3000; ++i) texts.push_back("s" + std::to_string(i * 7919 % 3001));
    texts.push_back("\xE9t\xE9");  // a byte above 127 sorts after the ASCII ones
    std::shuffle(texts.begin(), texts.end(), std::mt19937(7));
    std::vector<const char*> first;
    for (const std::string& t : texts) first.push_back(table.lookup(t.c_str(), false));
    for (size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(table.lookup(texts[i].c_str(), false), first[i]) << texts[i];
    EXPECT_EQ(table.symbols(), texts.size());
}

TEST(SymbolTable, TheLargestTextABlockTakesAndOneByteMore) {
    TestSeam app;
    tSymbolTable table;
    const std::string largest(tSymbolTable::BlockSize - tSymbolTable::BlockReserve - 2, 'x');
    ASSERT_EQ(largest.size(), 524276u);
    table.lookup("a", false);  // the first block, no longer empty
    const char* big = table.lookup(largest.c_str(), false);
    EXPECT_EQ(std::string(big), largest);
    EXPECT_EQ(table.blocks(), 2);  // a fresh block for it
    const std::string tooLarge = largest + "y";
    EXPECT_EQ(failure([&] { table.lookup(tooLarge.c_str(), false); }), "invalid symbol");
    EXPECT_EQ(table.blocks(), 2);  // no block spent on it
    // the table goes on
    EXPECT_EQ(table.lookup(largest.c_str(), false), big);
    EXPECT_STREQ(table.lookup("b", false), "b");
    EXPECT_EQ(table.blocks(), 3);
}

// A table whose case folding looks up again in the same table: a collision.
class ReenteringTable : public tSymbolTable {
protected:
    void foldCase(tString& work) override {
        lookup("outro", false);
        tSymbolTable::foldCase(work);
    }
};

TEST(SymbolTable, ALookupStartedAgainOnTheSameThreadIsCaughtAndLogged) {
    TestSeam app;
    app.flagsA = appflags::Trace | appflags::ClientLog;
    TLogFile& log = app.openLog();
    ReenteringTable table;
    EXPECT_EQ(failure([&] { table.lookup("nome", true); }), "*** GETSYMTABREF COLLISION ***");
    const std::string id = std::to_string(platform::currentThreadId());
    const std::string text = readFile(log.FilePath());
    EXPECT_NE(text.find("\n[FATAL][SERVER] getSymTabRef Collision at " + id + " Owner " + id + "\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("[THROW] *** GETSYMTABREF COLLISION ***"), std::string::npos) << text;
    // the failed lookup left nothing running: the next one without folding works
    EXPECT_STREQ(table.lookup("nome", false), "nome");
}

TEST(SymbolTable, ThreadsLookingUpAtOnceWaitForEachOther) {
    tSymbolTable table;
    std::atomic<int> failures{0};
    auto work = [&](int offset) {
        for (int i = 0; i < 20000; ++i) {
            const std::string t = "t" + std::to_string((i + offset) % 5000);
            try {
                if (std::string(table.lookup(t.c_str(), false)) != t) ++failures;
            } catch (const tAssertException&) {
                ++failures;
            }
        }
    };
    std::thread one(work, 0), two(work, 2500);
    one.join();
    two.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(table.symbols(), 5000u);
}

TEST(SymbolTable, TheArrayGrowsLikeTheListsOfOneByteItems) {
    tSymbolTable table;
    std::vector<int> seen{table.arrayCapacity()};
    for (int i = 0; i < 200; ++i) {
        table.lookup(("k" + std::to_string(i)).c_str(), false);
        if (table.arrayCapacity() != seen.back()) seen.push_back(table.arrayCapacity());
    }
    // by 2 up to 8, by 16 up to 64, then by a quarter
    EXPECT_EQ(seen, (std::vector<int>{0, 2, 4, 6, 8, 10, 26, 42, 58, 74, 92, 115, 143, 178, 222}));
}

TEST(SymbolTable, TheStreamReadTakesTheTerminatedStringAtThePosition) {
    tSymbolTable table;
    TMemoryStream s;
    s.Write("nome\0Nome\0", 10);
    s.Seek(0);
    const char* first = readSymbol(s, table, true);
    EXPECT_STREQ(first, "NOME");
    EXPECT_EQ(s.Tell(), 5u);
    EXPECT_EQ(readSymbol(s, table, true), first);
    EXPECT_EQ(s.Tell(), 10u);
    // at the end of the data
    EXPECT_EQ(failure([&] { readSymbol(s, table, false); }), "Invalid TMemoryStream::ReadMSString");
    // an empty string is the empty symbol and moves past its terminator
    TMemoryStream e;
    e.Write("\0x", 2);
    e.Seek(0);
    EXPECT_EQ(readSymbol(e, table, false), table.lookup("", false));
    EXPECT_EQ(e.Tell(), 1u);
}

TEST(SymbolTable, TheStreamReadOfAStringWithoutItsTerminator) {
    tSymbolTable table;
    struct Case {
        const char* what;
        std::string bytes;
        uint32_t at;
    } cases[] = {
        {"no terminator at all", "abc", 0},
        {"a string running past the end of the data", std::string("ok\0longer", 9), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMemoryStream s;
        s.Write(c.bytes.data(), int(c.bytes.size()));
        s.Seek(c.at);
        const uint32_t symbols = table.symbols();
        EXPECT_EQ(readSymbol(s, table, false), nullptr);
        EXPECT_EQ(s.Tell(), c.at);  // the position stays
        EXPECT_EQ(table.symbols(), symbols);
    }
}

} // namespace
