#include <gtest/gtest.h>

#include "platform/CommaText.h"

using platform::FromCommaText;
using platform::ToCommaText;
using V = std::vector<std::string>;

TEST(CommaText, WritesAndReadsBack) {
    struct Case {
        V values;
        std::string text;
    } cases[] = {
        {{"a", "b c"}, "a,\"b c\""},
        {{}, ""},
        {{""}, "\"\""},
        {{"ソ", "x\"y", "", ""}, "ソ,\"x\"\"y\",,"},
        {{"", ""}, ","},
        {{"", "a"}, ",a"},
        {{"a,b", "1"}, "\"a,b\",1"},
        {{"line1\r\nline2"}, "\"line1\r\nline2\""},
        {{"tab\there"}, "\"tab\there\""},
        {{"表示", "ソース"}, "表示,ソース"},
        {{"\"", " "}, "\"\"\"\",\" \""},
        {{"20240401", "093000", "1", "0.5", "ABCDEF"}, "20240401,093000,1,0.5,ABCDEF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ToCommaText(c.values), c.text);
        EXPECT_EQ(FromCommaText(c.text), c.values);
    }
}

TEST(CommaText, ReadsLooseText) {
    struct Case {
        std::string text;
        V values;
    } cases[] = {
        {"  a , b", {"a", "b"}},  // blanks around values are skipped
        {"a b", {"a", "b"}},      // an unquoted blank separates values
        {"a, ", {"a"}},           // a comma followed by blanks adds nothing
        {"\"open", {"open"}},     // unclosed quote runs to the end
        {"\"ab\"cd", {"ab", "cd"}},
        {"a,,b", {"a", "", "b"}},
        {std::string("a,b\0c", 5), {"a", "b"}},  // a NUL ends the text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FromCommaText(c.text), c.values);
    }
}
