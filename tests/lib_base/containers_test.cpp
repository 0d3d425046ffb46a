#include "lib_base/assertion.h"
#include "lib_base/cstringhashmap.h"
#include "lib_base/list.h"
#include "lib_base/memory.h"
#include "lib_base/memstream.h"
#include "lib_base/stringlist.h"
#include "lib_base/stringz.h"
#include "test_seam.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

template <class F>
void expectListAssert(F f) {
    try {
        f();
        ADD_FAILURE() << "no assertion";
    } catch (const tAssertException& e) {
        EXPECT_STREQ(e.file(), "list");
    }
}

// An element of the size of a variant (what the message lists hold).
struct tVariantLike {
    void* vtable;
    char type;
    double value;
};

struct Counted {
    static int alive;
    Counted() { ++alive; }
    virtual ~Counted() { --alive; }
};
int Counted::alive = 0;

TEST(Array, GrowthSequence) {
    int dummy = 0;
    tArray<int> a;
    std::vector<int> capacities;
    for (int i = 0; i < 40; ++i) {
        a.Add(&dummy);
        if (capacities.empty() || capacities.back() != a.Capacity()) capacities.push_back(a.Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<int>{2, 4, 6, 8, 10, 26, 42}));

    struct Case {
        int from;
        int to;
    };
    // c + 16 up to 64, then a quarter.
    for (Case c : {Case{64, 80}, Case{80, 100}, Case{1000, 1250}}) {
        tArray<int> b;
        b.SetCapacity(c.from);
        for (int i = 0; i < c.from; ++i) b.Add(&dummy);
        ASSERT_EQ(b.Capacity(), c.from);
        b.Add(&dummy);
        EXPECT_EQ(b.Capacity(), c.to) << c.from;
        EXPECT_EQ(b.Count(), c.from + 1);
    }
}

// However large the items and the array, a growth adds a quarter: each growth copies every pointer.
TEST(Array, GrowthStaysAQuarterWhateverTheSize) {
    struct Big {
        char b[160];
    };
    struct Huge {
        char b[200000];
    };
    tArray<Big> big;
    for (int from : {58976, 58977, 2000000}) {
        big.SetCapacity(from);
        big.Grow();
        EXPECT_EQ(big.Capacity(), from + from / 4) << from;
    }
    tArray<Huge> huge;
    huge.SetCapacity(65);
    huge.Grow();
    EXPECT_EQ(huge.Capacity(), 81);
}

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// An add costs the same in a list of a quarter of a million and in one of sixteen million (a variant
// list read from a message): the processor time of the larger fill stays in proportion to its
// entries. (A growth by 1 % beyond 9 MB of items copied the whole array at every 1 %: the larger fill
// cost about a thousand times the smaller, for sixty-four times the entries.)
TEST(Array, AddsCostTheSameInALargeArray) {
    int dummy = 0;
    auto fill = [&](int n) {
        tArray<tVariantLike> a;
        const double begin = threadCpuSeconds();
        for (int i = 0; i < n; ++i) a.Add(reinterpret_cast<tVariantLike*>(&dummy));
        return threadCpuSeconds() - begin;
    };
    fill(1 << 18);  // warm the allocator
    const double small = fill(1 << 18), large = fill(1 << 24);
    std::printf("256 Ki adds %.3f s, 16 Mi adds %.3f s (%.1f times for 64 times the adds)\n", small, large,
                large / small);
    EXPECT_LT(large, 64 * 3 * small + 0.1);
}

TEST(Array, BoundsRemoveAndCapacity) {
    int x = 1, y = 2, z = 3;
    tArray<int> a;
    expectListAssert([&] { (void)a[0]; });
    a.Add(&x);
    a.Add(&y);
    a.Add(&x);
    for (int bad : {-1, 3, 100}) expectListAssert([&] { (void)a[bad]; });
    EXPECT_EQ(a[1], &y);

    EXPECT_EQ(a.Remove(&z), -1);
    EXPECT_EQ(a.Count(), 3);
    EXPECT_EQ(a.IndexOf(&x), 0);
    EXPECT_EQ(a.IndexOf(&x, true), 2);
    EXPECT_EQ(a.Remove(&x, true), 2); // the later of two equal pointers
    ASSERT_EQ(a.Count(), 2);
    EXPECT_EQ(a[0], &x);
    EXPECT_EQ(a[1], &y);
    EXPECT_EQ(a.Remove(&x), 0);
    EXPECT_EQ(a[0], &y);

    expectListAssert([&] { a.SetCapacity(0); }); // below the count
    a.Clear();
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Capacity(), 0);
    EXPECT_EQ(x + y + z, 6); // a plain array deleted nothing
}

TEST(AutoArray, OwnsItemsAndIgnoresSecondDelete) {
    TestSeam app;
    app.flagsA = appflags::Trace | appflags::ClientLog;
    TLogFile& log = app.openLog();
    {
        tAutoArray<Counted> a;
        for (int i = 0; i < 5; ++i) a.Add(new Counted);
        a.Clear();
        EXPECT_EQ(Counted::alive, 0);
        a.Add(new Counted);
    }
    EXPECT_EQ(Counted::alive, 0);

    // A member destroyed explicitly and again by its owner: the owner's destruction of the member is
    // a direct (non-virtual) call of the same destructor.
    alignas(tAutoArray<Counted>) unsigned char storage[sizeof(tAutoArray<Counted>)];
    auto* a = new (storage) tAutoArray<Counted>;
    for (int i = 0; i < 3; ++i) a->Add(new Counted);
    a->~tAutoArray();
    EXPECT_EQ(Counted::alive, 0);
    a->tAutoArray<Counted>::~tAutoArray();
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(countOf(readFile(log.FilePath()), "\n[WARN ][SERVER] Double delete on tAutoArray - Ignored\n"), 1);
}

TEST(TokList, SplitsAtRunsOfDelimiters) {
    struct Case {
        const char* text;
        const char* delimiters;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"a,,b", ",", {"a", "b"}},
        {" x  y\tz ", " \t", {"x", "y", "z"}},
        {",,,", ",", {}},
        {"", ",", {}},
        {"one", ";", {"one"}},
    };
    for (const Case& c : cases) {
        tTokList list(c.text, c.delimiters);
        std::vector<std::string> got;
        for (tIterator<tString> it(list); it.Valid(); it.Next()) got.push_back(it.Get()->c_str());
        EXPECT_EQ(got, c.tokens) << c.text;
        EXPECT_EQ(list.Count(), static_cast<int>(c.tokens.size()));
    }
    expectListAssert([] { tIterator<tString> it(static_cast<const tBaseList<tString>*>(nullptr)); });
}

TEST(List, AddRemoveAndOwnership) {
    tList<Counted> list;
    Counted kept;
    list.Add(&kept, false);
    auto* second = list.Add(new Counted);
    list.Add(new Counted);
    EXPECT_EQ(Counted::alive, 3);
    list.Remove(second);
    EXPECT_EQ(Counted::alive, 2);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Get(0), &kept);
    EXPECT_EQ(list.Get(2), nullptr);
    list.Clear();
    EXPECT_EQ(Counted::alive, 1); // the node that did not own its item left it alone
}

std::vector<std::string> texts(const tStringList& l) {
    std::vector<std::string> out;
    for (int i = 0; i < l.Count(); ++i) out.push_back(l.Get(i));
    return out;
}

TEST(StringList, AddGetCopyAndAssign) {
    tStringList a;
    a.Add("one");
    a.Add(tString("two"));
    a.Add(static_cast<const char*>(nullptr));
    EXPECT_EQ(a.Count(), 3);
    EXPECT_EQ(texts(a), (std::vector<std::string>{"one", "two", ""}));
    EXPECT_EQ(a.Get(5), nullptr);
    EXPECT_EQ(a.Get(-1), nullptr);
    EXPECT_STREQ(a.Get(0), "one"); // backwards after a forward read

    tStringList copy(a);
    EXPECT_EQ(texts(copy), texts(a));

    // Assignment copies and leaves the source whole; each list frees only its own texts.
    tStringList b;
    b.Add("old");
    b = a;
    a.Clear();
    a.Add("new");
    EXPECT_EQ(texts(b), (std::vector<std::string>{"one", "two", ""}));
    tStringList& same = b;
    b = same;
    EXPECT_EQ(b.Count(), 3);
    b = tStringList();
    EXPECT_EQ(b.Count(), 0);
}

TEST(StringList, LargeListInOrder) {
    tStringList l;
    const int n = 100000;
    for (int i = 0; i < n; ++i) l.Add(std::to_string(i).c_str());
    ASSERT_EQ(l.Count(), n);
    int i = 0;
    for (const char* t : l) ASSERT_EQ(std::to_string(i++), t);
    for (int k = 0; k < n; k += 997) ASSERT_EQ(std::to_string(k), l.Get(k));
    for (int k = n - 1; k >= 0; k -= 1009) ASSERT_EQ(std::to_string(k), l.Get(k));
}

// A list entry costs its text and its NUL and little more, whether it is added one by one or read from
// a message (where the list is one block of the texts' size); every text is still found from the
// front, from the back and in any order, across the blocks. (A node and an allocation per entry took
// about fifty bytes for an empty text: twenty million of them, a gigabyte.)
TEST(StringList, AnEntryCostsItsTextAndLittleMore) {
    struct Case {
        const char* name;
        std::string (*text)(int);
    };
    const Case cases[] = {
        {"empty texts", [](int) { return std::string(); }},
        {"short texts", [](int i) { return "Op\xE7\xE3o " + std::to_string(i); }},
        {"texts of every length", [](int i) { return std::string(size_t(i % 300), char('a' + i % 26)); }},
    };
    constexpr int n = 100000;
    std::mt19937 random(7);
    for (const Case& c : cases) {
        size_t textBytes = 0;
        tStringList added;
        TMemoryStream wire;
        wire.WriteZRInt(n);
        for (int i = 0; i < n; ++i) {
            const std::string t = c.text(i);
            textBytes += t.size() + 1;
            added.Add(t.c_str());
            wire.WriteZRCString(t.c_str());
        }
        wire.Seek(0);
        tStringList read;
        wire.ReadStringList(read);
        ASSERT_EQ(read.Count(), n) << c.name;
        // Blocks that grow geometrically hold at most about twice the texts; the list read from a
        // message holds the texts alone.
        EXPECT_LE(added.HeldBytes(), 2 * textBytes + 4096) << c.name;
        EXPECT_LE(read.HeldBytes(), textBytes + 64) << c.name;
        for (const tStringList* l : {&added, &read}) {
            int i = 0;
            for (const char* t : *l) ASSERT_EQ(c.text(i++), t) << c.name;
            for (int k = n - 1; k >= 0; k -= 9973) ASSERT_EQ(c.text(k), l->Get(k)) << c.name;
            for (int k = 0; k < 20; ++k) {
                const int at = int(random() % n);
                ASSERT_EQ(c.text(at), l->Get(at)) << c.name << " " << at;
            }
        }
        const tStringList copy(read);
        EXPECT_LE(copy.HeldBytes(), textBytes + 64) << c.name;
        EXPECT_EQ(c.text(n - 1), copy.Get(n - 1)) << c.name;
    }
}

TEST(CStringHashMap, PartowHash) {
    PartowHash h;
    EXPECT_EQ(h(""), 0u);
    EXPECT_EQ(h("a"), 97u);
    EXPECT_EQ(h("ab"), 97u * 16 + 98);
    // Bytes from 0x80 enter as negative numbers.
    EXPECT_EQ(h("\x80"), 0x0FFFFF70u);
    // Long keys keep the top nibble clear.
    EXPECT_EQ(h("a long key that shifts the top nibble out several times") & 0xF0000000u, 0u);
}

TEST(CStringHashMap, ModelCheckAndCountedStorage) {
    const long before = countedBytes();
    {
        tCStringHashMap<unsigned char> map;
        EXPECT_EQ(map.BucketCount(), 32u);
        EXPECT_GT(countedBytes(), before);

        std::mt19937 rng(7);
        std::map<std::string, unsigned char> model;
        std::vector<std::string> keys;
        for (int i = 0; i < 600; ++i) keys.push_back("host" + std::to_string(i) + ".example");
        // The map keeps pointers: give it stable copies separate from the lookup texts.
        std::vector<std::string> stored = keys;
        for (int step = 0; step < 20000; ++step) {
            const size_t k = rng() % keys.size();
            const std::string lookup = keys[k]; // another pointer to an equal text
            switch (rng() % 3) {
            case 0: {
                const auto v = static_cast<unsigned char>(rng());
                const bool fresh = model.count(keys[k]) == 0;
                EXPECT_EQ(map.Insert(stored[k].c_str(), v), fresh);
                if (fresh) model[keys[k]] = v;
                else *map.Find(lookup.c_str()) = model[keys[k]] = v;
                break;
            }
            case 1: EXPECT_EQ(map.Erase(lookup.c_str()), model.erase(keys[k]) == 1); break;
            default: {
                const unsigned char* v = map.Find(lookup.c_str());
                auto it = model.find(keys[k]);
                ASSERT_EQ(v != nullptr, it != model.end());
                if (v) EXPECT_EQ(*v, it->second);
            }
            }
        }
        EXPECT_EQ(map.Size(), static_cast<int>(model.size()));
        EXPECT_EQ(map.Find(nullptr), nullptr);
        EXPECT_FALSE(map.Insert(nullptr, 1));
        map.Clear();
        EXPECT_EQ(map.Size(), 0);
    }
    EXPECT_EQ(countedBytes(), before);
}

} // namespace
