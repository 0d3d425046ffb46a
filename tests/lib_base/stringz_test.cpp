#include "lib_base/assertion.h"
#include "lib_base/stringz.h"
#include "test_seam.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs the action and answers the assertion text it raised ("" when none).
std::string raised(const std::function<void()>& action) {
    try {
        action();
    } catch (const tAssertException& e) {
        EXPECT_STREQ(e.file(), "stringz");
        return e.what();
    }
    return "";
}

} // namespace

TEST(Stringz, CapacityRules) {
    struct Case {
        const char* what;
        std::function<tString()> make;
        int capacity, length;
    } cases[] = {
        {"default", [] { return tString(); }, 1, 0},
        {"sized 0", [] { return tString(0, 'x'); }, 1, 0},
        {"sized -5", [] { return tString(-5, 'x'); }, 1, 0},
        {"sized 1 fill", [] { return tString(1, 'x'); }, 16, 0},
        {"sized 20 fill", [] { return tString(20, 'x'); }, 32, 19},
        {"sized 20 no fill", [] { return tString(20, 0); }, 32, 0},
        {"sized 15", [] { return tString(15, 'x'); }, 32, 14},
        {"text 15", [] { return tString("123456789012345"); }, 16, 15},
        {"text 16", [] { return tString("1234567890123456"); }, 32, 16},
        {"text null", [] { return tString(static_cast<const char*>(nullptr)); }, 1, 0},
        {"text+size clips", [] { return tString("abcdef", 4); }, 16, 3},
        {"null+size", [] { return tString(nullptr, 17); }, 32, 0},
        {"reserve 1", [] { tString s; s.Reserve(1); return s; }, 16, 0},
        {"reserve 17", [] { tString s("ab"); s.Reserve(17); return s; }, 32, 2},
        {"reserve never shrinks", [] { tString s(40, 'x'); s.Reserve(3); return s; }, 48, 39},
        {"reserve max", [] { tString s; s.Reserve(1048576); return s; }, 1048576, 0},
    };
    for (const auto& c : cases) {
        tString s = c.make();
        EXPECT_EQ(s.Capacity(), c.capacity) << c.what;
        EXPECT_EQ(s.Length(), c.length) << c.what;
        EXPECT_EQ(s.c_str()[s.Length()], 0) << c.what;
    }
    tString x(20, 'x');
    EXPECT_EQ(x, std::string(19, 'x').c_str());
}

TEST(Stringz, EmptyStringsShareOneRepresentation) {
    tString a, b(0, 'x'), c("");
    tString d("abc");
    d = "";
    EXPECT_EQ(a.Rep(), b.Rep());
    EXPECT_EQ(a.Rep(), d.Rep());
    EXPECT_EQ(a.RefCount(), 0);
}

TEST(Stringz, CopyOnWrite) {
    tString a("hello");
    tString b(a);
    EXPECT_EQ(a.Rep(), b.Rep());
    EXPECT_EQ(a.RefCount(), 2);
    b.Upper();
    EXPECT_EQ(a, "hello");
    EXPECT_EQ(b, "HELLO");
    EXPECT_EQ(a.RefCount(), 1);

    // Writing through the indexer gives the writer its own text.
    tString c(a);
    c[0] = 'J';
    EXPECT_EQ(a, "hello");
    EXPECT_EQ(c, "Jello");

    // A shared text reserved below its length keeps all of it.
    tString d(a);
    d.Reserve(2);
    EXPECT_EQ(d, "hello");
    EXPECT_NE(d.Rep(), a.Rep());

    // Each edit on a copy leaves the original alone.
    const std::vector<std::function<void(tString&)>> edits = {
        [](tString& s) { s.Append("x"); },      [](tString& s) { s += 'x'; },
        [](tString& s) { s.Insert(1, "x"); },   [](tString& s) { s.Delete(1, 1); },
        [](tString& s) { s.LTrim(); s.RTrim(); s.Lower(); s.Upper(); },
        [](tString& s) { s.ReplaceChar('l', 'L'); }, [](tString& s) { s.Fill('-'); },
        [](tString& s) { s.SetLength(2); },     [](tString& s) { s.sprintf("%d", 5); },
        [](tString& s) { s = "other"; },
    };
    for (size_t i = 0; i < edits.size(); ++i) {
        tString copy(a);
        edits[i](copy);
        EXPECT_EQ(a, "hello") << "edit " << i;
    }
}

TEST(Stringz, SizeLimits) {
    EXPECT_EQ(raised([] { tString s; s.Reserve(1048577); }), "String size overflow!");
    EXPECT_EQ(raised([] { tString s; s.Reserve(-1); }), "String size overflow!");
    EXPECT_EQ(raised([] { tString s("a"); tString t(s); t.Reserve(1048577); }), "String size overflow!");
    EXPECT_EQ(raised([] { tString s(1048576, 'x'); }), "String size overflow!");
    EXPECT_EQ(raised([] { tString s(std::string(1048576, 'x').c_str()); }), "String size overflow!");
    EXPECT_EQ(raised([] { tString s("abc", 0); }), "String size overflow!");
    EXPECT_EQ(raised([] { tString s; s.SetLength(-3); }), "String size overflow!");
    EXPECT_EQ(raised([] {
                  tString s(1048570, 'x');
                  s.Append("0123456789");
              }),
              "String size overflow!");
    EXPECT_EQ(raised([] {
                  tString s(1048575, 'x');
                  s += 'y';
              }),
              "String size overflow!");
    // The largest text fits exactly.
    tString big(1048574, 'x');
    big += 'y';
    EXPECT_EQ(big.Length(), 1048574);
}

TEST(Stringz, Sprintf) {
    tString s("old");
    s.sprintf("%s-%d-%.2f", "a", 42, 1.5);
    EXPECT_EQ(s, "a-42-1.50");
    s.sprintf("%s", std::string(10238, 'z').c_str());
    EXPECT_EQ(s.Length(), 10238);
    EXPECT_EQ(raised([&] { s.sprintf("%s", std::string(10239, 'z').c_str()); }),
              "Insufficient Buffer on tString::sprintf()");
    EXPECT_EQ(s.Length(), 10238); // untouched
    EXPECT_EQ(intToStr(-17), "-17");
    EXPECT_EQ(uintToStr(4294967295u), "4294967295");
}

TEST(Stringz, Reading) {
    tString s("abcdef");
    struct Case {
        const char* what;
        int got, expected;
    } cases[] = {
        {"find", s.Find("cd"), 2},
        {"find from", s.Find("c", 3), -1},
        {"find at end", s.Find("a", 6), -1},
        {"find absent", s.Find("x"), -1},
        {"rfind", tString("abcabc").RFind("bc"), 4},
        {"rfind absent", s.RFind("fg"), -1},
        {"nocase lower", tString::compareNoCase("abc", "ABD", 3), -1},
        {"nocase equal", tString::compareNoCase("abc", "ABC", 3), 0},
        {"nocase 0x40/0x60", tString::compareNoCase("\x40", "\x60", 1), 0},
        {"nocase n=0", tString::compareNoCase("a", "b", 0), 0},
        {"nocase stops at NUL", tString::compareNoCase("ab\0x", "AB\0y", 4), 0},
        {"nocase shorter", tString::compareNoCase("ab", "abc", 3), -1},
        {"blank", tString("   ").IsBlank(), 1},
        {"blank empty", tString().IsBlank(), 1},
        {"not blank", tString(" a ").IsBlank(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;

    EXPECT_EQ(s.Copy(2, 100), "cdef");
    EXPECT_EQ(s.Copy(2), "cdef");
    EXPECT_EQ(s.Copy(6), "");
    EXPECT_EQ(s.Copy(1, 2), "bc");
    tString sub;
    sub.GetSubStr(s, 4, 10);
    EXPECT_EQ(sub, "ef");
    EXPECT_EQ(s[5], 'f');
    EXPECT_TRUE(s == tString("abcdef"));
    EXPECT_TRUE(s != "abcde");
}

TEST(Stringz, BadIndexesRaise) {
    const tString s("abcdef");
    struct Case {
        const char* what;
        std::function<void()> action;
        const char* text;
    } cases[] = {
        {"index length", [&] { (void)s[6]; }, "string index out of bounds"},
        {"index negative", [&] { (void)s[-1]; }, "string index out of bounds"},
        {"mutable index", [&] { tString t(s); t[6] = 'x'; }, "string index out of bounds"},
        {"index on empty", [] { tString t; (void)t[0]; }, "string index out of bounds"},
        {"find negative", [&] { (void)s.Find("a", -1); }, "string index out of bounds"},
        {"copy past end", [&] { (void)s.Copy(7); }, "invalid nb on tString::Copy()"},
        {"copy negative", [&] { (void)s.Copy(-1); }, "invalid apos on tString::Copy()"},
        {"copy len negative", [&] { (void)s.Copy(1, -1); }, "invalid len on tString::Copy()"},
        {"copy len past end", [&] { (void)s.Copy(8, 1); }, "invalid len on tString::Copy()"},
        {"copy2 negative", [&] { (void)s.Copy(-2, 1); }, "invalid apos on tString::Copy()"},
        {"substr negative", [&] { tString t; t.GetSubStr(s, -1, 1); }, "invalid pos on tString::GetSubStr()"},
        {"substr past end", [&] { tString t; t.GetSubStr(s, 9, 1); }, "invalid len on tString::GetSubStr()"},
        {"delete negative n", [&] { tString t(s); t.Delete(1, -1); }, "string index out of bounds"},
        {"insert negative n", [&] { tString t(s); t.Insert(1, "x", -1); }, "string index out of bounds"},
        {"assign null rep", [] { tString t; t.Assign(nullptr); }, "Cannot assign from NULL tStrRef&"},
    };
    for (const auto& c : cases) EXPECT_EQ(raised(c.action), c.text) << c.what;
}

TEST(Stringz, Edits) {
    struct Case {
        const char* what;
        std::function<void(tString&)> edit;
        const char* expected;
    } cases[] = {
        {"delete to end", [](tString& s) { s.Delete(2); }, "ab"},
        {"delete at length", [](tString& s) { s.Delete(6, 1); }, "abcdef"},
        {"delete middle", [](tString& s) { s.Delete(1, 2); }, "adef"},
        {"delete past end", [](tString& s) { s.Delete(4, 10); }, "abcd"},
        {"delete bad pos", [](tString& s) { s.Delete(7, 1); }, "abcdef"},
        {"insert at end", [](tString& s) { s.Insert(6, "xy"); }, "abcdefxy"},
        {"insert past end", [](tString& s) { s.Insert(7, "xy"); }, "abcdef"},
        {"insert front", [](tString& s) { s.Insert(0, "xy"); }, "xyabcdef"},
        {"insert n", [](tString& s) { s.Insert(3, "xyz", 1); }, "abcxdef"},
        {"insert string", [](tString& s) { s.Insert(3, tString("-")); }, "abc-def"},
        {"insert own text", [](tString& s) { s.Insert(0, s.c_str() + 4); }, "efabcdef"},
        {"append n", [](tString& s) { s.Append("xyz", 2); }, "abcdefxy"},
        {"append null", [](tString& s) { s.Append(nullptr); }, "abcdef"},
        {"append self", [](tString& s) { s.Append(s); }, "abcdefabcdef"},
        {"append own text", [](tString& s) { s += s.c_str() + 3; }, "abcdefdef"},
        {"append char", [](tString& s) { s += 'g'; }, "abcdefg"},
        {"assign own tail", [](tString& s) { s = s.c_str() + 2; }, "cdef"},
        {"assign null", [](tString& s) { s = static_cast<const char*>(nullptr); }, ""},
        {"upper", [](tString& s) { s.Upper(); }, "ABCDEF"},
        {"lower", [](tString& s) { s = "AbC\xC9"; s.Lower(); }, "abc\xC9"},
        {"replace", [](tString& s) { s = "a.b.c"; s.ReplaceChar('.', '/'); }, "a/b/c"},
        {"trims", [](tString& s) { s = "  a b  "; s.LTrim(); s.RTrim(); }, "a b"},
        {"trim only blanks", [](tString& s) { s = "\t a "; s.LTrim(); }, "\t a "},
        {"fill n", [](tString& s) { s.Fill('-', 3); }, "---"},
        {"fill too long", [](tString& s) { s.Fill('-', 16); }, "abcdef"},
        {"fill zero byte", [](tString& s) { s.Fill(0, 3); }, ""},
        {"set length", [](tString& s) { s.SetLength(3); }, "abc"},
        {"buffer write", [](tString& s) { std::strcpy(s.GetBuffer(40), "a much longer text"); s.RecalcLength(); },
         "a much longer text"},
    };
    for (const auto& c : cases) {
        tString s("abcdef");
        c.edit(s);
        EXPECT_EQ(s, c.expected) << c.what;
        EXPECT_EQ(s.Length(), static_cast<int>(std::strlen(c.expected))) << c.what;
    }
    tString wide(30, 0);
    wide.Fill('-');
    EXPECT_EQ(wide.Capacity(), 32);
    EXPECT_EQ(wide, std::string(31, '-').c_str());
}

TEST(Stringz, ConstantStrings) {
    tString owner("fixed");
    tString c = tString::Constant(*owner.Rep());
    EXPECT_TRUE(c.IsConstant());
    EXPECT_EQ(c, "fixed");
    const std::vector<std::function<void()>> edits = {
        [&] { c.Append("x"); }, [&] { c += 'x'; },       [&] { c = "x"; },
        [&] { c.Upper(); },     [&] { c.Delete(0, 1); }, [&] { c.Insert(0, "x"); },
        [&] { c[0] = 'x'; },    [&] { c.SetLength(1); }, [&] { c.Assign(owner.Rep()); },
    };
    for (size_t i = 0; i < edits.size(); ++i)
        EXPECT_EQ(raised(edits[i]), "Cannot update a constant string") << "edit " << i;
    EXPECT_EQ(owner, "fixed");
    EXPECT_EQ(owner.RefCount(), 1);

    // A copy of a constant string is an ordinary shared string.
    tString copy(c);
    copy += '!';
    EXPECT_EQ(copy, "fixed!");
    EXPECT_EQ(owner, "fixed");

    // Assignment forgets the constant text and makes the string ordinary.
    c = tString("new");
    EXPECT_FALSE(c.IsConstant());
    EXPECT_EQ(c, "new");
    tString d = tString::Constant(*owner.Rep());
    d.Reserve(8);
    EXPECT_FALSE(d.IsConstant());
    EXPECT_EQ(d, "");
    EXPECT_EQ(owner.RefCount(), 1);
}

TEST(Stringz, CopiesTravelBetweenThreads) {
    tString shared("payload");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([shared] {
            for (int i = 0; i < 20000; ++i) {
                tString copy(shared);
                tString other = copy;
                if (i % 100 == 0) other += 'x';
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(shared.RefCount(), 1);
    EXPECT_EQ(shared, "payload");
}
