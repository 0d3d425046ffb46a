#include "lib_base/assertion.h"
#include "lib_base/localefunc.h"
#include "lib_base/qvariantconv.h"
#include "lib_base/stringz.h"
#include "lib_base/tvalue.h"
#include "lib_base/variant.h"
#include "test_seam.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QSize>
#include <QString>
#include <cstring>
#include <functional>

namespace {

TEST(Variant, SetTypeGivesAnEmptyValueOfTheType) {
    struct Case {
        char set;
        char type;
    };
    for (Case c : {Case{'I', 'C'}, Case{'C', 'C'}, Case{'A', 'A'}, Case{'D', 'D'}, Case{'N', 'N'}, Case{'L', 'L'},
                   Case{'U', 'U'}, Case{'X', 'X'}}) {
        tVariant v;
        v.SetString("old text");
        v.SetType(c.set);
        EXPECT_EQ(v.Type(), c.type) << c.set;
        if (c.type == 'C') EXPECT_EQ(v.String().Length(), 0);
        if (c.type == 'A') EXPECT_EQ(v.List().Count(), 0);
        EXPECT_EQ(v.Double(), 0.0);
        EXPECT_FALSE(v.Logical());
    }
    // A new list replaces the old one and its items (the sanitizer sees any leak).
    tVariant a;
    a.SetType('A');
    a.List().Add(new tVariant);
    a.List()[0]->SetString("x");
    a.SetType('A');
    EXPECT_EQ(a.List().Count(), 0);
    try {
        (void)a.String();
        ADD_FAILURE() << "no assertion";
    } catch (const tAssertException&) {
    }
}

TEST(Variant, CopiesAreDeep) {
    tVariant v;
    v.SetType('A');
    auto* inner = new tVariant;
    inner->SetType('A');
    inner->List().Add(new tVariant);
    inner->List()[0]->SetString("deep");
    v.List().Add(inner);
    v.List().Add(new tVariant);
    v.List()[1]->SetNumber(2.5);

    tVariant copy(v);
    v.List()[0]->List()[0]->SetString("changed");
    EXPECT_STREQ(copy.List()[0]->List()[0]->String().c_str(), "deep");
    EXPECT_EQ(copy.List()[1]->Double(), 2.5);
    // Assigning a variant its own element.
    v = *v.List()[1];
    EXPECT_EQ(v.Type(), 'N');
    EXPECT_EQ(v.Double(), 2.5);
}

TEST(Variant, ToQVariant) {
    TestSeam app;
    tVariant text, logical, date, number, undefined;
    text.SetString("caf\xE9");
    logical.SetLogical(true);
    date.SetDate(2);
    number.SetNumber(-1.25);
    QVariant q;
    tVariantToQVariant(text, q);
    EXPECT_EQ(q, QVariant(QString::fromUtf8("caf\xC3\xA9")));
    tVariantToQVariant(logical, q);
    EXPECT_EQ(q, QVariant(true));
    tVariantToQVariant(date, q);
    EXPECT_EQ(q, QVariant(QDate(1900, 1, 1)));
    app.language = 2;
    tVariantToQVariant(date, q);
    EXPECT_EQ(q, QVariant(QDate(1900, 1, 2)));
    tVariantToQVariant(number, q);
    EXPECT_EQ(q, QVariant(-1.25));
    tVariantToQVariant(undefined, q);
    EXPECT_EQ(q, QVariant(-1.25)); // unchanged
}

TEST(Variant, FromQVariant) {
    TestSeam app;
    struct Case {
        QVariant value;
        char type;
        double number;
        const char* text;
    };
    const Case cases[] = {
        {QVariant(true), 'L', 0, nullptr},
        {QVariant(42), 'N', 42, nullptr},
        {QVariant(qlonglong(1) << 40), 'N', 1099511627776.0, nullptr},
        {QVariant(0.5), 'N', 0.5, nullptr},
        {QVariant(QString::fromUtf8("\xC3\xA9t\xC3\xA9")), 'C', 0, "\xE9t\xE9"},
        {QVariant(QDate(1900, 1, 1)), 'D', 2, nullptr},
        {QVariant(QSize(1, 2)), 'U', 0, nullptr},
    };
    for (const Case& c : cases) {
        tVariant v;
        qVariantToTVariant(c.value, v);
        EXPECT_EQ(v.Type(), c.type) << c.value.typeName();
        if (c.type == 'N' || c.type == 'D') EXPECT_EQ(v.Double(), c.number);
        if (c.type == 'L') EXPECT_TRUE(v.Logical());
        if (c.text) EXPECT_EQ(v.String(), c.text);
    }
    app.language = 2;
    tVariant v;
    qVariantToTVariant(QVariant(QDate(1900, 1, 1)), v);
    EXPECT_EQ(v.Double(), 1.0);
}

void expectRemote(const std::function<void()>& f, const char* text, int line) {
    try {
        f();
        ADD_FAILURE() << "no exception: " << text;
    } catch (const TRemoteException& e) {
        EXPECT_STREQ(e.text(), text);
        EXPECT_STREQ(e.file(), "tvalue");
        EXPECT_EQ(e.line(), line);
    }
}

TEST(Value, WrongTypeReadsRaiseNumberedErrors) {
    TValue number, text, undefined;
    number.setNumeric(1);
    text.setString("x");
    expectRemote([&] { (void)text.asNumeric(); }, "ERR0021: Invalid TValue::asNumeric()", 73);
    expectRemote([&] { (void)number.asDate(); }, "ERR0022: Invalid TValue::asDate()", 81);
    expectRemote([&] { (void)number.asBoolean(); }, "ERR0023: Invalid TValue::asBoolean()", 89);
    expectRemote([&] { (void)undefined.asString(); }, "ERR0024: Invalid TValue::asString()", 109);
    EXPECT_EQ(number.asNumeric(), 1.0);
    EXPECT_STREQ(text.asString(), "x");
}

TEST(Value, TextsMaximumLengthAndSizes) {
    TValue v;
    v.setMaxLength(5);
    v.setString("abcdefgh");
    EXPECT_STREQ(v.asString(), "abcde");
    EXPECT_EQ(v.size(), 5);
    EXPECT_STREQ(static_cast<const char*>(v.data()), "abcde");
    v.setString(v.asString() + 1); // from its own text
    EXPECT_STREQ(v.asString(), "bcde");
    v.setString(QString::fromUtf8("\xC3\xA0\xC3\xA9\xC3\xAD\xC3\xB3\xC3\xBA\xC3\xA7"));
    EXPECT_STREQ(v.asString(), "\xE0\xE9\xED\xF3\xFA");
    v.setString("");
    EXPECT_EQ(v.type(), 'C');
    EXPECT_EQ(v.asString(), nullptr);
    EXPECT_EQ(v.size(), 0);

    struct Case {
        std::function<void(TValue&)> set;
        char type;
        int size;
        bool hasData;
    };
    const Case cases[] = {
        {[](TValue&) {}, 'U', 0, false},
        {[](TValue& t) { t.setNumeric(3.5); }, 'N', 8, true},
        {[](TValue& t) { t.setDate(2); }, 'D', 8, true},
        {[](TValue& t) { t.setBoolean(1); }, 'L', 1, true},
        {[](TValue& t) { t.setString("abc"); }, 'C', 3, true},
    };
    for (const Case& c : cases) {
        TValue t;
        c.set(t);
        EXPECT_EQ(t.type(), c.type);
        EXPECT_EQ(t.size(), c.size) << c.type;
        EXPECT_EQ(t.data() != nullptr, c.hasData) << c.type;
    }
}

// A text of a megabyte or more is cut to what a value holds (a string's capacity less its NUL), a
// character beyond the code page or in UTF-8 never split; a value's own maximum length still cuts
// first.
TEST(Value, ATextBeyondWhatAValueHoldsIsCutNotOverflowed) {
    const std::string held(1048575, 'a');
    struct Case {
        const char* name;
        QString text;
        int page;
        std::string expected;
    } cases[] = {
        {"a megabyte", QString(1048576, QLatin1Char('a')), CodePageWestern, held},
        {"ten megabytes", QString(10 * 1048576, QLatin1Char('a')), CodePageWestern, held},
        {"just held", QString(1048575, QLatin1Char('a')), CodePageWestern, held},
        // two-byte characters of UTF-8: the last one that does not fit whole is left out
        {"UTF-8", QString(600000, QChar(0xE9)), CodePageUtf8, [] {
             std::string s;
             while (s.size() + 2 <= 1048575) s += "\xC3\xA9";
             return s;
         }()},
    };
    for (const Case& c : cases) {
        setThreadCodePage(c.page);
        TValue v;
        v.setString(c.text);
        EXPECT_EQ(v.type(), 'C') << c.name;
        EXPECT_EQ(std::string(v.asString()), c.expected) << c.name;
    }
    setThreadCodePage(CodePageWestern);
    TValue limited;
    limited.setMaxLength(3);
    limited.setString(QString(2000000, QLatin1Char('b')));
    EXPECT_STREQ(limited.asString(), "bbb");
}

// Appending to a value: to a text, to an empty text, to a value of another type (it becomes the
// text appended), past the maximum length and past what a value holds (cut), up to a NUL, from the
// value's own text.
TEST(Value, AppendingAddsAfterTheTextAndKeepsItsBounds) {
    struct Case {
        const char* name;
        std::function<void(TValue&)> before;
        std::string added;
        int n;  // bytes of `added` given (-1: all)
        std::string expected;
    };
    const std::string nearlyFull(1048570, 'a');
    const Case cases[] = {
        {"to a text", [](TValue& v) { v.setString("abc"); }, "def", -1, "abcdef"},
        {"to an empty text", [](TValue& v) { v.setString(""); }, "def", -1, "def"},
        {"to nothing", [](TValue&) {}, "def", -1, "def"},
        {"to a number", [](TValue& v) { v.setNumeric(4); }, "def", -1, "def"},
        {"nothing to a number", [](TValue& v) { v.setNumeric(4); }, "", -1, ""},
        {"part of it", [](TValue& v) { v.setString("abc"); }, "defgh", 2, "abcde"},
        {"up to a NUL", [](TValue& v) { v.setString("abc"); }, std::string("de\0fg", 5), 5, "abcde"},
        {"past the maximum length",
         [](TValue& v) {
             v.setMaxLength(5);
             v.setString("abc");
         },
         "defgh", -1, "abcde"},
        {"past what a value holds", [&](TValue& v) { v.setString(nearlyFull.c_str()); }, "bbbbbbbbbb", -1,
         nearlyFull + "bbbbb"},
    };
    for (const Case& c : cases) {
        TValue v;
        c.before(v);
        v.appendString(c.added.c_str(), c.n < 0 ? int(c.added.size()) : c.n);
        EXPECT_EQ(v.type(), 'C') << c.name;
        EXPECT_EQ(std::string(v.asString() ? v.asString() : ""), c.expected) << c.name;
        EXPECT_EQ(v.size(), int(c.expected.size())) << c.name;
    }
    // Many appends, some of the value's own text, hold what a text made at once holds.
    TValue v;
    std::string expected;
    for (int i = 0; i < 2000; ++i) {
        const std::string line = "linha " + std::to_string(i) + "\r\n";
        v.appendString(line.c_str(), int(line.size()));
        expected += line;
        if (i % 500 == 499) {
            v.appendString(v.asString(), 8);
            expected += expected.substr(0, 8);
        }
    }
    EXPECT_EQ(std::string(v.asString()), expected);
    EXPECT_EQ(v.size(), int(expected.size()));
    TValue copy;
    copy = v;
    EXPECT_EQ(std::string(copy.asString()), expected);
    v.setString("x");
    EXPECT_STREQ(v.asString(), "x");
    EXPECT_EQ(v.size(), 1);
}

TEST(Value, ValidityAndCopies) {
    TestSeam app;
    TValue d;
    d.setDate(-3);
    EXPECT_FALSE(d.isValid());
    d.setDate(0);
    EXPECT_TRUE(d.isValid());
    TValue n;
    n.setNumeric(-3);
    EXPECT_TRUE(n.isValid());

    TValue copy;
    copy = d;
    EXPECT_EQ(copy.asDate(), 0.0);
    app.language = 2;
    copy = d;
    EXPECT_EQ(copy.asDate(), -1.0); // no date in the other date base

    TValue text;
    text.setString("hello");
    TValue shortCopy;
    shortCopy.setMaxLength(3);
    shortCopy = text;
    EXPECT_STREQ(shortCopy.asString(), "hel");
    TValue full(text);
    text.setString("other");
    EXPECT_STREQ(full.asString(), "hello");
    const TValue& same = full;
    full = same;
    EXPECT_STREQ(full.asString(), "hello");

    TValue undefined;
    full = undefined; // an undefined value leaves the target as it was
    EXPECT_STREQ(full.asString(), "hello");
    full = n;
    EXPECT_EQ(full.asNumeric(), -3.0);
}

} // namespace
