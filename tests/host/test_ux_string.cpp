// Edge cases of the host string type: clamped positions, ASCII case rules,
// aliasing in format and substring, and replace without rescanning.
#include "UxString.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// Both positions count from 0 and are inclusive: 1 to 3 of "abcdef" is 3 - 1 + 1 = 3 characters,
// "bcd".
struct SubstringCase {
    const char* text;
    int first;
    int last;
    const char* expected;
};

// A first below 0 counts as 0 and a last past the end as the last character, so 4 to 100 becomes 4
// to 5, "ef". If first is then past last, the result is empty, as for -5 to -1. Clamping has to
// come before the length is worked out, since last - first + 1 overflows for INT_MIN to INT_MAX.
TEST(UxStringTest, SubstringClampsPositions) {
    const SubstringCase cases[] = {
        {"abcdef", 1, 3, "bcd"},
        {"abcdef", 0, 5, "abcdef"},
        {"abcdef", -1, 2, "abc"},
        {"abcdef", 4, 100, "ef"},
        {"abcdef", 3, 2, ""},
        {"abcdef", 6, 9, ""},
        {"abcdef", INT_MIN, INT_MAX, "abcdef"},
        {"abcdef", INT_MAX, INT_MAX, ""},
        {"", 0, 0, ""},
        {"abcdef", -5, -1, ""},
    };
    for (const SubstringCase& c : cases) {
        UxString s(c.text);
        UxString out("junk");
        s.substring(c.first, c.last, &out);
        EXPECT_EQ(out.str(), c.expected) << c.text << " " << c.first << ".." << c.last;
        // The output may be the string itself.
        s.substring(c.first, c.last, &s);
        EXPECT_EQ(s.str(), c.expected) << "in place " << c.first << ".." << c.last;
    }
}

TEST(UxStringTest, LeftClampsCount) {
    const struct {
        int n;
        const char* expected;
    } cases[] = {{0, ""}, {-1, ""}, {INT_MIN, ""}, {2, "ab"}, {3, "abc"}, {INT_MAX, "abc"}};
    for (const auto& c : cases) {
        UxString s("abc");
        UxString out("junk");
        s.left(c.n, &out);
        EXPECT_EQ(out.str(), c.expected) << c.n;
        s.left(c.n, &s);
        EXPECT_EQ(s.str(), c.expected) << "in place " << c.n;
    }
}

TEST(UxStringTest, FindAndReverseFind) {
    const struct {
        const char* text;
        const char* what;
        bool ignoreCase;
        // Matches may overlap: "aa" in "aaa" is found at 0 from the front and at 1 from the back.
        // A pattern that is absent or longer than the text gives -1.
        int first;
        int last;
    } cases[] = {
        {"a<1>b<2>", "<", false, 1, 5}, {"abc", "x", false, -1, -1},
        {"ABCabc", "bc", false, 4, 4},  {"ABCabc", "bc", true, 1, 4},
        {"", "a", false, -1, -1},       {"ab", "abc", true, -1, -1},
        {"aaa", "aa", false, 0, 1},     {"Vector", "VECTOR", true, 0, 0},
    };
    for (const auto& c : cases) {
        UxString s(c.text);
        EXPECT_EQ(s.find(c.what, c.ignoreCase), c.first) << c.text << " / " << c.what;
        EXPECT_EQ(s.reverseFind(c.what, c.ignoreCase), c.last) << c.text << " / " << c.what;
    }
    EXPECT_EQ(UxString("abc").find(nullptr, false), -1);
}

// Only the sign of the result matters. When one text is the start of the other, the shorter one is
// less, so "ab" comes before "abc".
TEST(UxStringTest, CompareNoCaseIsAsciiOnly) {
    EXPECT_EQ(UxString("Power_Pins").compareNoCase("POWER_PINS", false), 0);
    EXPECT_NE(UxString("abc").compareNoCase("abd", false), 0);
    EXPECT_LT(UxString("ab").compareNoCase("abc", false), 0);
    EXPECT_GT(UxString("abc").compareNoCase("AB", false), 0);
    // Only the first strlen(other) bytes count with prefixOnly.
    EXPECT_EQ(UxString("VECTOR_A").compareNoCase("vector_", true), 0);
    // The text ends before the prefix does, so this is no match although all three of its letters
    // agree.
    EXPECT_NE(UxString("VEC").compareNoCase("vector_", true), 0);
    // Bytes above 127 are compared as they are, not folded.
    EXPECT_NE(UxString("\xc3\xa4").compareNoCase("\xc3\x84", false), 0);
    const UxString other("r1");
    EXPECT_EQ(UxString("R1").compareNoCase(&other, false), 0);
    EXPECT_EQ(UxString("a").compare("a"), 0);
    EXPECT_LT(UxString("a").compare("b"), 0);
}

TEST(UxStringTest, StartsWithAndEndsWith) {
    const UxString s("NC_QMV_VRTO_1");
    EXPECT_TRUE(s.startsWith("NC_", false, false));
    EXPECT_FALSE(s.startsWith("nc_", false, false));
    EXPECT_TRUE(s.startsWith("nc_", true, false));
    // An empty prefix matches only if the third argument allows it. endsWith has no such switch
    // and accepts an empty suffix.
    EXPECT_FALSE(s.startsWith("", false, false));
    EXPECT_TRUE(s.startsWith("", false, true));
    EXPECT_FALSE(UxString("NC").startsWith("NC_", false, false));
    EXPECT_TRUE(s.endsWith("_1"));
    EXPECT_TRUE(s.endsWith(""));
    EXPECT_FALSE(UxString("1").endsWith("_1"));
}

// This tests the bytes and does not parse a number: signs, blanks and bytes above 127 make it
// false, and leading zeros are fine.
TEST(UxStringTest, IsDigitNeedsAtLeastOneDigit) {
    const struct {
        const char* text;
        bool digits;
    } cases[] = {{"0", true},   {"0123", true}, {"", false},   {"12a", false},
                 {"-1", false}, {" 1", false},  {"1 ", false}, {"\xd9\xa1", false}};
    for (const auto& c : cases)
        EXPECT_EQ(UxString(c.text).isDigit(), c.digits) << '"' << c.text << '"';
}

TEST(UxStringTest, TrimAndIsEmpty) {
    const struct {
        const char* text;
        const char* trimmed;
    } cases[] = {{"  E \r", "E"}, {"\t\n", ""}, {"", ""}, {"a b", "a b"}, {" \va\f ", "a"}};
    for (const auto& c : cases) {
        UxString s(c.text);
        // With true, a text of nothing but white space is empty, which is the same as being empty
        // after trim. It is checked first because trim changes s.
        EXPECT_EQ(s.isEmpty(true), std::string(c.trimmed).empty()) << '"' << c.text << '"';
        s.trim();
        EXPECT_EQ(s.str(), c.trimmed) << '"' << c.text << '"';
    }
    EXPECT_FALSE(UxString(" ").isEmpty(false));
}

// The search goes on behind the inserted text. In "aaaa" two matches of "aa" each become "a",
// giving "aa"; rescanning would shrink that to "a", and would never finish on "." to "..". An
// empty pattern matches nowhere and leaves the text as it is.
TEST(UxStringTest, ReplaceEveryOccurrenceWithoutRescanning) {
    const struct {
        const char* text;
        const char* from;
        const char* to;
        bool ignoreCase;
        const char* expected;
    } cases[] = {
        {"a.b.c", ".", "..", false, "a..b..c"}, // the replacement holds the pattern
        {"aaaa", "aa", "a", false, "aa"},       // left to right, no rescanning
        {"xAx", "a", "b", false, "xAx"},
        {"xAx", "a", "b", true, "xbx"},
        {"abc", "", "z", false, "abc"},
        {"abc", "abc", "", false, ""},
        {"", "a", "b", false, ""},
    };
    for (const auto& c : cases) {
        UxString s(c.text);
        s.replace(c.from, c.to, c.ignoreCase);
        EXPECT_EQ(s.str(), c.expected) << c.text << " " << c.from << "->" << c.to;
    }
}

// The arguments point into the string's own buffer, so the result has to be complete before that
// buffer is changed or freed. The return value is the new length, 5 for "l abc".
TEST(UxStringTest, FormatMayUseItsOwnText) {
    UxString s("abc");
    EXPECT_EQ(s.format("l %s", s.getChar()), 5);
    EXPECT_EQ(s.str(), "l abc");
    s.format("%s%s", s.getChar(), s.getChar());
    EXPECT_EQ(s.str(), "l abcl abc");
}

TEST(UxStringTest, FormatLongerThanAnyFixedBuffer) {
    const std::string big(100000, 'x');
    UxString s;
    // The 100000 characters plus two brackets give 100002, so the result must be sized from the
    // formatted length.
    EXPECT_EQ(s.format("[%s]", big.c_str()), 100002);
    EXPECT_EQ(s.str(), "[" + big + "]");
    // Written as a subtraction because 2147483648 does not fit a 32-bit int, so its negation would
    // not have the int type that %d needs.
    s.format("%d", -2147483647 - 1);
    EXPECT_EQ(s.str(), "-2147483648");
}

TEST(UxStringTest, SetAtUpperCaseAndNulBytes) {
    UxString s("abc");
    s.setAt(-1, 'x');
    // Position 3 is just past the last character; writing there neither changes the string nor
    // makes it longer.
    s.setAt(3, 'x');
    s.setAt(INT_MAX, 'x');
    s.setAt(1, 'B');
    EXPECT_EQ(s.str(), "aBc");
    // The view carries its length of 4, so the bytes behind the NUL are kept. upperCase has to go
    // by that length too, as the B behind the NUL shows, and it leaves \xe4 alone.
    UxString t(std::string_view("a\0b\xe4", 4));
    t.upperCase();
    EXPECT_EQ(t.str(), std::string("A\0B\xe4", 4));
    EXPECT_EQ(t.getLength(), 4);
    EXPECT_STREQ(t.getChar(), "A"); // the C string stops at the NUL
    t.append('c');
    // The source grows along with the target, so its length has to be taken first: 5 bytes become
    // 10.
    t.append(t); // appending itself
    // The literal is split after \xe4 because a hex escape takes in all hex digits that follow,
    // and the c would become part of it.
    EXPECT_EQ(t.str(), std::string("A\0B\xe4"
                                   "cA\0B\xe4"
                                   "c",
                                   10));
}

TEST(UxStringTest, NullTextIsEmpty) {
    // The cast picks the overload that takes C text.
    UxString s(static_cast<const char*>(nullptr));
    EXPECT_TRUE(s.isEmpty(false));
    s = static_cast<const char*>(nullptr);
    s.append(static_cast<const char*>(nullptr));
    EXPECT_EQ(s.getLength(), 0);
    EXPECT_TRUE(s.isKindOf("UxString"));
    EXPECT_TRUE(s.isKindOf("UxObject"));
    EXPECT_FALSE(s.isKindOf("uxstring"));
    EXPECT_FALSE(s.isKindOf(nullptr));
    // This compares pointers: both objects return the same name object, so it belongs to the class
    // and not to one string.
    EXPECT_EQ(s.getClassName(), UxString("x").getClassName());
    EXPECT_EQ(s.getClassName()->str(), "UxString");
}

} // namespace
