/*
 * Checks how TokenBuffer takes numbers and runs of characters from a text while moving the
 * caller's cursor forward. The fixture gives each test a new buffer of the default capacity and
 * frees it afterwards. Tokens are built in that one buffer, so a token has to be used before the
 * next scan replaces it.
 */
#include "engine/base/Alloc.h"
#include "engine/base/TokenBuffer.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct ScanCase
{
    const char* text;
    bool found;
    const char* token; // when found
    size_t cursorAt;   // offset of the text cursor afterwards
};

class TokenBufferTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(TokenBuffer::Init(&tb, TokenBuffer::defaultCapacity, 0)); }
    void TearDown() override { TokenBuffer::Free(&tb); }
    TokenBuffer tb {};
};
} // namespace

TEST_F(TokenBufferTest, ScanNumberGrammar)
{
    // The cursor keeps what was consumed even when no number is found: "5e" fails at 2 for want of
    // an exponent digit and "-" at 1, while "+5" fails at 0 because a leading plus is not
    // accepted.
    const ScanCase cases[] = {
        { "  -12.5e+3x", true, "-12.5e+3", 10 },
        { ".5", true, ".5", 2 },
        { "5e", false, nullptr, 2 },
        { "-", false, nullptr, 1 },
        { "1.2.3", true, "1.2", 3 },
        { "--5", true, "--5", 3 },
        { "+5", false, nullptr, 0 },
        { "\t\r\n7 ", true, "7", 4 },
        { "3E-2", true, "3E-2", 4 },
        { "", false, nullptr, 0 },
    };
    for (const ScanCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        const char* cursor = c.text;
        char* token = nullptr;
        const bool found = TokenBuffer::ScanNumber(&tb, cursor, &token);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ((size_t) (cursor - c.text), c.cursorAt);
        if (c.found)
        {
            ASSERT_NE(token, nullptr);
            EXPECT_STREQ(token, c.token);
            // The token points into the buffer itself, so the caller has nothing to free.
            EXPECT_EQ(token, tb.buffer);
        }
        else
        {
            EXPECT_EQ(token, nullptr);
        }
    }
}

TEST_F(TokenBufferTest, ReadNumberTakesZeroWithoutNumberAndHonoursStrict)
{
    const char* text = "--5";
    EXPECT_EQ(TokenBuffer::ReadNumber(&tb, text), 0.0); // atof of "--5"
    text = "abc";
    EXPECT_EQ(TokenBuffer::ReadNumber(&tb, text), 0.0);
    text = " 2.5dB";
    EXPECT_EQ(TokenBuffer::ReadNumber(&tb, text), 2.5);

    // In strict mode a number must not run straight into other text: "2.5dB" now gives 0, while
    // the space in "2.5 dB" ends the number properly.
    tb.flags = TokenBuffer::strict;
    text = "2.5dB";
    EXPECT_EQ(TokenBuffer::ReadNumber(&tb, text), 0.0);
    text = "2.5 dB";
    EXPECT_EQ(TokenBuffer::ReadNumber(&tb, text), 2.5);
}

TEST_F(TokenBufferTest, LongTokensAreCutToCapacity)
{
    const std::string digits(300, '7');
    const char* cursor = digits.c_str();
    char* token = nullptr;
    ASSERT_TRUE(TokenBuffer::ScanNumber(&tb, cursor, &token));
    // The capacity of 128 includes the terminator, which leaves 127 characters. The cursor still
    // passes all 300 digits, so the surplus is dropped and not read as another number.
    EXPECT_EQ(std::string(token), std::string(127, '7'));
    EXPECT_EQ(cursor, digits.c_str() + 300);

    const std::string span = std::string(200, 'a') + "b";
    cursor = span.c_str();
    EXPECT_EQ(std::string(TokenBuffer::SpanChars(&tb, cursor, "a")), std::string(127, 'a'));
    EXPECT_EQ(*cursor, 'b');
}

TEST_F(TokenBufferTest, SpanCharsStartsAFreshTokenEachTime)
{
    const char* cursor = "  \tword";
    EXPECT_STREQ(TokenBuffer::SpanChars(&tb, cursor, " \t"), "  \t");
    EXPECT_STREQ(cursor, "word");
    // An empty set matches no character, so the token is empty and the cursor stays.
    EXPECT_STREQ(TokenBuffer::SpanChars(&tb, cursor, ""), "");
    EXPECT_STREQ(cursor, "word");
    EXPECT_STREQ(TokenBuffer::SpanChars(&tb, cursor, "dorw"), "word");
    EXPECT_STREQ(cursor, "");
}
