/*
 * Checks that presets survive the way through their text form, and that the reader and writer cope
 * with bad input and failing allocations. Memory streams feed texts to ReadPresets and collect
 * what WritePreset puts out; the chain that was read is taken apart into plain Record values,
 * which are compared with the expected ones. The fixture routes allocations through counting
 * hooks, shared as static state, and after each test expects no live block, so a test has to free
 * the presets it makes. Only the random test goes through a real file.
 */
#include "engine/base/Alloc.h"
#include "plugin/presets/Preset.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
// Allocation hooks that count live blocks, remember the largest request and
// can refuse every allocation from a given one on.
struct AllocWatch
{
    // Blocks handed out and not yet released. A value above zero at the end is a leak, one below
    // zero a block released twice.
    static inline int64_t live = 0;
    // Counts granted requests only. A refusal leaves it where it is, so once failFrom is reached
    // every later request is refused as well.
    static inline int64_t count = 0;
    // Updated before a request can be refused, so even an oversized request that got no memory
    // shows up here.
    static inline size_t largest = 0;
    static inline int64_t failFrom = -1; // index of the first refused allocation; -1: none

    static void* Malloc(size_t size)
    {
        if (size > largest)
            largest = size;
        // With failFrom 1 the first request sees count 0 and passes; the second sees 1 and is
        // refused, and so is the third, since count stays at 1.
        if (failFrom >= 0 && count >= failFrom)
            return nullptr;
        ++count;
        void* block = malloc(size);
        if (block != nullptr)
            ++live;
        return block;
    }
    // Counts without looking at the pointer, so a null block passed to the hook would upset live.
    static void Free(void* block)
    {
        --live;
        free(block);
    }
};

class PresetTest : public ::testing::Test
{
protected:
    // The counters are static and outlive a test, so they are reset before the hooks go in. A test
    // that ended early may also have left failFrom set.
    void SetUp() override
    {
        AllocWatch::live = 0;
        AllocWatch::count = 0;
        AllocWatch::largest = 0;
        AllocWatch::failFrom = -1;
        KaMallocHook = AllocWatch::Malloc;
        KaFreeHook = AllocWatch::Free;
    }
    // The hooks are taken out first, so nothing allocated after this point is counted. Records
    // still held by a test at this moment are reported as leaks.
    void TearDown() override
    {
        KaMallocHook = nullptr;
        KaFreeHook = nullptr;
        EXPECT_EQ(AllocWatch::live, 0) << "blocks not released";
    }
};

// A record as plain values, for comparing.
struct Record
{
    std::string name;
    std::string plug;
    int32_t version;
    std::vector<float> values;
};

// Result 1 means the whole text was read and 0 that an error stopped the reader. The records are
// those completed up to that point, so they can be present with a result of 0.
struct ReadOutcome
{
    int32_t result;
    std::string message;
    std::vector<Record> records;
};

// The stream reads straight from the string's memory, so the string must outlive the FILE.
// Dropping const is harmless here because the stream is opened for reading only.
FILE* OpenText(const std::string& text)
{
    // fmemopen reads the bytes as they are: a text holding CR LF keeps its CR.
    FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    EXPECT_NE(file, nullptr);
    return file;
}

// Takes the chain apart into plain records, checking its links, and releases it.
std::vector<Record> TakeChain(Preset* first, Preset* last)
{
    std::vector<Record> records;
    Preset* previous = nullptr;
    for (Preset* p = first; p != nullptr;)
    {
        EXPECT_NE(p->name, nullptr);
        EXPECT_NE(p->plug, nullptr);
        // The values pointer is null exactly when the count is 0; neither a null array with a
        // count nor an allocated empty one is allowed. Building the vector from two null pointers
        // then gives an empty one.
        EXPECT_EQ(p->values == nullptr, p->numparam == 0);
        records.push_back({ p->name, p->plug, p->version, std::vector<float>(p->values, p->values + p->numparam) });
        previous = p;
        // The step to the next record has to come before the release, which makes the link
        // unreadable.
        p = p->next;
        FreePreset(previous);
    }
    // Compares the address only, as the record itself has been released. The caller's last pointer
    // must name the final record, or be null if the chain is empty.
    EXPECT_EQ(previous, last);
    return records;
}

ReadOutcome ReadText(const std::string& text)
{
    FILE* file = OpenText(text);
    Preset* first = nullptr;
    Preset* last = nullptr;
    char message[kaPresetMessageSize];
    // Leaves old text in the buffer, so a reader that did not clear the message on success would
    // fail the cases expecting an empty one.
    strcpy(message, "stale");
    ReadOutcome outcome;
    outcome.result = ReadPresets(file, &first, &last, message);
    fclose(file);
    outcome.message = message;
    // Done whatever the result was: after an error the chain still holds the records read before
    // it, and they have to be released too.
    outcome.records = TakeChain(first, last);
    return outcome;
}

std::string WriteText(const std::vector<const Preset*>& presets)
{
    char* text = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&text, &size);
    for (const Preset* p : presets)
        EXPECT_EQ(WritePreset(file, p), 1);
    // Closing flushes the stream and settles text and size; reading them earlier could give an
    // incomplete text.
    fclose(file);
    std::string result(text, size);
    // open_memstream allocates with the C library and not through the hooks, so plain free() is
    // right and AllocWatch never sees this block.
    free(text);
    return result;
}

// The caller owns the record and must release it with FreePreset. An empty value list gives a
// record with count 0, for which there is nothing to copy.
Preset* MakePreset(const char* name, const char* plug, int32_t version, const std::vector<float>& values)
{
    Preset* p = NewPreset(name, plug, version, (int32_t) values.size());
    EXPECT_NE(p, nullptr);
    SetPresetValues(values.data(), p);
    return p;
}

void ExpectRecords(const std::vector<Record>& actual, const std::vector<Record>& expected)
{
    // A failed ASSERT leaves only this helper, and the calling test goes on. It is needed because
    // the loop below would otherwise index past the shorter list.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE("record " + std::to_string(i));
        EXPECT_EQ(actual[i].name, expected[i].name);
        EXPECT_EQ(actual[i].plug, expected[i].plug);
        EXPECT_EQ(actual[i].version, expected[i].version);
        ASSERT_EQ(actual[i].values.size(), expected[i].values.size());
        for (size_t k = 0; k < expected[i].values.size(); ++k)
        {
            // FLOAT_EQ alone would take infinity for the largest float.
            EXPECT_FLOAT_EQ(actual[i].values[k], expected[i].values[k]) << "value " << k;
            EXPECT_EQ(std::isfinite(actual[i].values[k]), std::isfinite(expected[i].values[k])) << "value " << k;
        }
    }
}

// Measures lines without their line feed and counts a last line that has none. For "ab\ncde" it
// looks at 0 to 2 and then 3 to 6, and returns "cde". The first of several equally long lines is
// kept.
std::string LongestLine(const std::string& text)
{
    std::string longest;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end - start > longest.size())
            longest = text.substr(start, end - start);
        start = end + 1;
    }
    return longest;
}

// Announces eight values, so a text built on it has to supply eight value tokens.
const char* const defaultHeader = "preset name = \"Default\", plug = Orvessa, version = 106, numparam = 8\n";

struct ReadCase
{
    const char* what;
    std::string text;
    int32_t result;
    const char* message;
    std::vector<Record> records;
};
} // namespace

TEST_F(PresetTest, ReaderFollowsTheFormatsRulesAndStopsAtTheFirstError)
{
    // Long enough that the closing quote does not fit on the reader's first line. What is left of
    // the header is then never reached, and the error is an unterminated string.
    const std::string longName(120, 'n');
    const ReadCase cases[] = {
        { "empty file", "", 1, "", {} },
        { "the written form", std::string(defaultHeader) + "0 0.24 6.6 1 0.5 -3\n1 0\n", 1, "",
          { { "Default", "Orvessa", 106, { 0, 0.24f, 6.6f, 1, 0.5f, -3, 1, 0 } } } },
        { "quoted name holds a comma and a blank",
          "preset name = \"A, B\", plug = Orvessa, version = 106, numparam = 2\n1.5 -3\n", 1, "",
          { { "A, B", "Orvessa", 106, { 1.5f, -3.0f } } } },
        { "CR LF line ends", "preset name = \"A\", plug = Orvessa, version = 106, numparam = 3\r\n1 2\r\n3\r\n", 1, "",
          { { "A", "Orvessa", 106, { 1, 2, 3 } } } },
        { "comments in the first column, blank and CR LF lines are skipped",
          ";comment\n\n   \n\t\n\r\n;preset\npreset name = \"x\", numparam = 1\n;1\n2\n", 1, "",
          { { "x", "", 0, { 2 } } } },
        { "a semicolon after blanks is a command", "preset\n  ; not a comment\n", 0, "unknown command ';', line 2",
          { { "", "", 0, {} } } },
        { "the word is case-sensitive", "Preset name = \"x\"\n", 0, "unknown command 'Preset', line 1", {} },
        { "another word after a preset", "preset numparam = 1\n5\nend of file\n", 0, "unknown command 'end', line 3",
          { { "", "", 0, { 5 } } } },
        { "key written against its equals sign", "preset name= \"x\", plug = Orvessa, version = 106, numparam = 0\n", 0,
          "expected '=', line 1", {} },
        { "key at the end of the line", "preset name = \"a\"\npreset name = \"b\", plug\n", 0, "expected '=', line 2",
          { { "a", "", 0, {} } } },
        { "unterminated string", "preset name = \"x, plug = Orvessa\n", 0, "unterminated string, line 1", {} },
        { "header longer than a line is read as two lines",
          "preset name = \"" + longName + "\", plug = Orvessa, version = 106, numparam = 0\n", 0,
          "unterminated string, line 1", {} },
        { "values over several lines with blank lines between", "preset numparam = 4\n1\n\n2 3\n   \n4\n", 1, "",
          { { "", "", 0, { 1, 2, 3, 4 } } } },
        { "a line's values end at the first non-number", "preset numparam = 4\n1 2 x 3\n4 5\n", 1, "",
          { { "", "", 0, { 1, 2, 4, 5 } } } },
        { "an exponent without digits ends the line", "preset numparam = 2\n1 2e 9\n3\n", 1, "",
          { { "", "", 0, { 1, 3 } } } },
        { "the number grammar and atof", "preset numparam = 5\n1e-3 -2.5E+2 .5 --5 7.\n", 1, "",
          { { "", "", 0, { 0.001f, -250, 0.5f, 0, 7 } } } },
        { "values beyond the float range take the largest float", "preset numparam = 2\n1e39 -1e999\n", 1, "",
          { { "", "", 0, { FLT_MAX, -FLT_MAX } } } },
        { "extra values on the last value line are ignored",
          "preset name = \"a\", numparam = 2\n1 2 3\npreset name = \"b\", numparam = 1\n4\n", 1, "",
          { { "a", "", 0, { 1, 2 } }, { "b", "", 0, { 4 } } } },
        { "an extra value line is an unknown command", "preset numparam = 2\n1 2\n3 4\n", 0,
          "unknown command '3', line 3", { { "", "", 0, { 1, 2 } } } },
        { "count 0 without value lines, then the next header",
          "preset name = \"a\", numparam = 0\npreset name = \"b\", numparam = 1\n7\n", 1, "",
          { { "a", "", 0, {} }, { "b", "", 0, { 7 } } } },
        { "a count that is no number reads as 0", "preset name = \"a\", numparam = many\n1.5\n", 0,
          "unknown command '1.5', line 2", { { "a", "", 0, {} } } },
        { "the file ends inside the third preset",
          "preset name = \"1\", numparam = 1\n1\npreset name = \"2\", numparam = 2\n2\n\n2\n"
          "preset name = \"3\", numparam = 3\n3 3\n\n",
          0, "unexpected EOF, line 9", { { "1", "", 0, { 1 } }, { "2", "", 0, { 2, 2 } } } },
        { "the file ends right after the header", "preset numparam = 1\n", 0, "unexpected EOF, line 1", {} },
        { "missing keys give empty texts and 0", "preset\n", 1, "", { { "", "", 0, {} } } },
        { "unknown keys ignored, the last of a repeated key kept, keys case-sensitive",
          "preset name = \"a\", colour = red, Name = \"b\", name = \"c\", version = 1, version = 2\n", 1, "",
          { { "c", "", 2, {} } } },
        { "plain values keep inner and trailing blanks", "preset plug = Orv essa , name = x y\n", 1, "",
          { { "x y", "Orv essa ", 0, {} } } },
        { "an empty quoted name", "preset name = \"\", plug = Orvessa\n", 1, "", { { "", "Orvessa", 0, {} } } },
        { "tabs between the words", "\tpreset\tname\t=\t\"t\",\tversion =\t7\n", 1, "", { { "t", "", 7, {} } } },
        { "numbers read as atoi reads them", "preset version = 12abc, numparam = +2\n1 2\n", 1, "",
          { { "", "", 12, { 1, 2 } } } },
        // A count that cannot be held: the record is kept without values.
        { "a negative count", "preset name = \"n\", numparam = -5\npreset name = \"m\", numparam = 1\n3\n", 1, "",
          { { "n", "", 0, {} }, { "m", "", 0, { 3 } } } },
        { "a huge count", "preset name = \"h\", numparam = 2000000000\n1 2\n", 0, "unknown command '1', line 2",
          { { "h", "", 0, {} } } },
        { "a count beyond 32 bits", "preset name = \"h\", numparam = 99999999999\n1 2\n", 0,
          "unknown command '1', line 2", { { "h", "", 0, {} } } },
        { "a count just above the largest", "preset name = \"h\", numparam = 65537\n1 2\n", 0,
          "unknown command '1', line 2", { { "h", "", 0, {} } } },
        // Text editors that save UTF-8 may put a byte-order mark first.
        { "a byte-order mark before the first line is skipped",
          "\xEF\xBB\xBF" + std::string(defaultHeader) + "0 0.24 6.6 1 0.5 -3\n1 0\n", 1, "",
          { { "Default", "Orvessa", 106, { 0, 0.24f, 6.6f, 1, 0.5f, -3, 1, 0 } } } },
        { "a first line that is a comment after the mark",
          "\xEF\xBB\xBF; saved by an editor\npreset name = \"a\", numparam = 1\n2\n", 1, "", { { "a", "", 0, { 2 } } } },
        { "the mark anywhere else is text", "preset name = \"a\"\n\xEF\xBB\xBFpreset name = \"b\"\n", 0,
          "unknown command '\xEF\xBB\xBFpreset', line 2", { { "a", "", 0, {} } } },
    };
    for (const ReadCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ReadOutcome outcome = ReadText(c.text);
        // Result, message and records are checked independently, so one wrong case shows all its
        // differences at once.
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.message, c.message);
        ExpectRecords(outcome.records, c.records);
    }
    // No case asked for a value array beyond the largest count.
    EXPECT_LE(AllocWatch::largest, (size_t) kaPresetMaxValues * sizeof(float));
}

TEST_F(PresetTest, ReaderAppendsToTheCallersChain)
{
    // Both pointers are carried from one read to the next without a reset. The second read must
    // add to the chain and not replace it.
    Preset* first = nullptr;
    Preset* last = nullptr;
    char message[kaPresetMessageSize];
    for (const char* text : { "preset name = \"a\"\npreset name = \"b\"\n", "preset name = \"c\"\n" })
    {
        // The stream reads this string's memory, so it has to live until fclose.
        const std::string copy = text;
        FILE* file = OpenText(copy);
        EXPECT_EQ(ReadPresets(file, &first, &last, message), 1);
        fclose(file);
    }
    // A caller that only keeps the first record still gets an appended chain.
    const std::string copy = "preset name = \"d\"\n";
    FILE* file = OpenText(copy);
    // A null last next to a chain that is not empty: the reader has to walk from first to find the
    // end, then set noLast to the record it added.
    Preset* noLast = nullptr;
    EXPECT_EQ(ReadPresets(file, &first, &noLast, message), 1);
    fclose(file);
    ASSERT_NE(noLast, nullptr);
    // Checks the links through all four records and that noLast is the final one, then releases
    // the chain.
    const std::vector<Record> records = TakeChain(first, noLast);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].name + records[1].name + records[2].name + records[3].name, "abcd");
}

TEST_F(PresetTest, ReaderReportsRunningOutOfMemoryAndReleasesEverything)
{
    const std::string text = "preset name = \"a\", plug = Orvessa, numparam = 2\n1 2\n"
                             "preset name = \"b\", plug = Orvessa, numparam = 2\n3 4\n";
    // Refuse the first, second, ... allocation until the read needs no more.
    for (int64_t failFrom = 0;; ++failFrom)
    {
        SCOPED_TRACE("refusing allocation " + std::to_string(failFrom));
        // Reset in each round so that failFrom counts from the start of this read.
        AllocWatch::count = 0;
        AllocWatch::failFrom = failFrom;
        const ReadOutcome outcome = ReadText(text);
        AllocWatch::failFrom = -1;
        // ReadText has already released the records it got back. A block still alive was lost by
        // the reader itself, for instance its token buffer or part of a record it gave up.
        EXPECT_EQ(AllocWatch::live, 0);
        if (outcome.result == 1)
        {
            EXPECT_EQ(outcome.records.size(), 2u);
            // The read needs nine blocks: one for the tokens and four for each of the two records,
            // with indexes 0 to 8. It can first succeed when index 9 is the one refused.
            EXPECT_GT(failFrom, 8);
            break;
        }
        // Token buffer (line 0), then the first record's four blocks (line 1), then the second's (line 3).
        const char* expected = failFrom == 0 ? "out of memory, line 0"
                               : failFrom <= 4 ? "out of memory, line 1"
                                               : "out of memory, line 3";
        EXPECT_EQ(outcome.message, expected);
        // Up to index 4 the first record is not complete, so nothing is kept. From 5 to 8 the
        // first one stays and the unfinished second is dropped.
        EXPECT_EQ(outcome.records.size(), failFrom <= 4 ? 0u : 1u);
    }
}

TEST_F(PresetTest, WriterProducesTheHeaderAndSixValuesToALine)
{
    struct WriteCase
    {
        std::vector<float> values;
        const char* lines;
    };
    // Six values must not be followed by an empty line, and a seventh starts a new one. The
    // numbers have the "%g" form with six significant digits: 123456.7 becomes 123457 and 1000000
    // becomes 1e+06, while 100000 is still written out.
    const WriteCase cases[] = {
        { { 0, 0.24f, 6.6f, 1, 0.5f, -3, 1, 0 }, "0 0.24 6.6 1 0.5 -3\n1 0\n" },
        { {}, "" },
        { { 2 }, "2\n" },
        { { 1, 2, 3, 4, 5, 6 }, "1 2 3 4 5 6\n" },
        { { 1, 2, 3, 4, 5, 6, 7 }, "1 2 3 4 5 6\n7\n" },
        { { 1e-7f, 123456.7f, -0.0f, 1e30f, 100000, 1000000, 1, 2, 3, 4, 5, 6, 7 },
          "1e-07 123457 -0 1e+30 100000 1e+06\n1 2 3 4 5 6\n7\n" },
    };
    for (const WriteCase& c : cases)
    {
        Preset* p = MakePreset("Default", "Orvessa", 106, c.values);
        // The count in the header is that of the values, so a record without values still says
        // numparam = 0.
        const std::string expected = "preset name = \"Default\", plug = Orvessa, version = 106, numparam = "
                                     + std::to_string(c.values.size()) + "\n" + c.lines;
        EXPECT_EQ(WriteText({ p }), expected);
        FreePreset(p);
    }
}

TEST_F(PresetTest, RandomRecordsSurviveAWriteAndARead)
{
    // A fixed seed: the same 200 records are made on each run, so a failure can be repeated.
    std::mt19937 rng(20240611);
    // Gives 0 to n - 1. n must not be 0, as the remainder would be undefined.
    auto below = [&](uint32_t n) { return (int32_t) (rng() % n); };
    auto randomText = [&](int32_t maxLength, const char* alphabet) {
        std::string text;
        // The added 1 makes maxLength itself possible, so some names fill their room completely.
        // An empty text is possible too.
        const int32_t length = below((uint32_t) maxLength + 1);
        const size_t size = strlen(alphabet);
        for (int32_t i = 0; i < length; ++i)
            text += alphabet[(size_t) below((uint32_t) size)];
        return text;
    };
    // Leaves out the double quote, because the writer replaces it with an apostrophe and the name
    // read back would differ from the one written.
    std::string printable;
    for (char c = ' '; c <= '~'; ++c)
        if (c != '"')
            printable += c;

    std::vector<Preset*> presets;
    for (int32_t i = 0; i < 200; ++i)
    {
        // The plug text is written without quotes, so its alphabet has no comma, quote or blank
        // that the reader could take for something else.
        const std::string plug = i % 3 == 0 ? "Orvessa" : randomText(20, "abcdefXYZ0123456789_-");
        const int32_t version = (int32_t) rng();
        // Each tenth record may have up to 199 values, which spreads them over many lines; the
        // others have at most 19.
        const int32_t numparam = i % 10 == 0 ? below(200) : below(20);
        // The room for a name depends on how long the other header fields are in print, so it is
        // asked for each record. A name within it is not cut and must come back whole.
        const int32_t room = PresetNameRoom(plug.c_str(), version, numparam);
        ASSERT_GE(room, 0);
        std::string name = randomText(room, printable.c_str());
        // The letter takes two bytes, and both have to fit, or the writer would cut it off again.
        if (i % 7 == 0 && (int32_t) name.size() + 2 <= room)
            name += "\xc3\xa9"; // a UTF-8 letter
        Preset* p = NewPreset(name.c_str(), plug.c_str(), version, numparam);
        ASSERT_NE(p, nullptr);
        for (int32_t k = 0; k < numparam; ++k)
        {
            // Every finite float is as likely as any other: all magnitudes, subnormals too.
            float v;
            do
            {
                // Random bits rather than a random number in some range: that spreads the values
                // over all exponents. NaN and infinity are drawn again, since the writer changes
                // them.
                const uint32_t bits = (uint32_t) rng();
                memcpy(&v, &bits, sizeof v);
            } while (!std::isfinite(v));
            p->values[k] = v;
        }
        presets.push_back(p);
    }

    // As the product does: a file in a folder of our own, "w" to write, "r" to read.
    std::string folder = testing::TempDir() + "presetXXXXXX";
    // mkdtemp replaces the six X in place, inside folder's own memory, so path can only be built
    // after it.
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string path = folder + "/Orvessa Presets.txt";
    FILE* file = fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    for (const Preset* p : presets)
        EXPECT_EQ(WritePreset(file, p), 1);
    // Closing writes out what is still buffered. The file is opened for reading only after this.
    fclose(file);

    file = fopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    Preset* first = nullptr;
    Preset* last = nullptr;
    char message[kaPresetMessageSize];
    EXPECT_EQ(ReadPresets(file, &first, &last, message), 1) << message;
    fclose(file);
    // The file goes first, because rmdir removes only an empty folder.
    unlink(path.c_str());
    rmdir(folder.c_str());

    // The read records write the same text again.
    std::vector<const Preset*> read;
    for (const Preset* p = first; p != nullptr; p = p->next)
        read.push_back(p);
    // Rounding happens once, at the first write. A value read back from six digits prints as the
    // same six digits, so the second text must be equal and not just close.
    EXPECT_EQ(WriteText(read), WriteText(std::vector<const Preset*>(presets.begin(), presets.end())));
    // PresetText is that text, record by record: a preset read back is known
    // by the same text as the record written.
    ASSERT_EQ(read.size(), presets.size());
    for (size_t i = 0; i < presets.size(); ++i)
    {
        EXPECT_EQ(PresetText(presets[i]), WriteText({ presets[i] })) << i;
        EXPECT_EQ(PresetText(read[i]), PresetText(presets[i])) << i;
    }

    const std::vector<Record> records = TakeChain(first, last);
    ASSERT_EQ(records.size(), presets.size());
    for (size_t i = 0; i < presets.size(); ++i)
    {
        const Preset* p = presets[i];
        const Record& r = records[i];
        SCOPED_TRACE("record " + std::to_string(i));
        EXPECT_EQ(r.name, p->name);
        EXPECT_EQ(r.plug, p->plug);
        EXPECT_EQ(r.version, p->version);
        ASSERT_EQ((int32_t) r.values.size(), p->numparam);
        for (int32_t k = 0; k < p->numparam; ++k)
        {
            // "%g" keeps six significant digits.
            char text[32];
            snprintf(text, sizeof text, "%g", (double) p->values[k]);
            // The expected value is what the printed text stands for, not the original float, and
            // so it can be compared exactly.
            EXPECT_EQ(r.values[k], (float) atof(text)) << text;
            // Six significant digits are off by at most 5 parts in a million, the worst case being
            // a number that starts with 1. The added 1e-44 covers the smallest subnormals, where
            // the gap between two floats is large compared with their value.
            EXPECT_LE(std::fabs(r.values[k] - p->values[k]), 5e-6 * std::fabs(p->values[k]) + 1e-44) << text;
        }
        FreePreset(presets[i]);
    }
}

// A name the reader could not take back must not cost the presets after it.
TEST_F(PresetTest, EveryWrittenNameReadsBackAndKeepsTheFollowingPresetsReadable)
{
    const std::string room(66, 'a');
    // The header has 15 characters before the name and 46 after it for this plug, version and
    // count. With 66 for the name that makes 127, the longest header line this test allows to be
    // written.
    ASSERT_EQ(PresetNameRoom("Orvessa", 106, 8), 66);
    // name is what goes into the record, written what must stand between the quotes in the file
    // and come back from the reader.
    struct NameCase
    {
        const char* what;
        std::string name;
        std::string written;
    };
    // In the UTF-8 case 65 letters and a two-byte letter make 67 bytes. Cutting at 66 would leave
    // half of the last letter, so it goes entirely and 65 bytes remain. Quotes and line feeds are
    // exchanged one for one, which keeps the length and makes the cut at 66 hold for the mended
    // name too.
    const NameCase cases[] = {
        { "an ordinary name is written unchanged", "Warm Vocal, take 2", "Warm Vocal, take 2" },
        { "the longest name that fits is written unchanged", room, room },
        { "a name one character too long is cut", room + "b", room },
        { "a very long name is cut", std::string(300, 'c'), std::string(66, 'c') },
        { "the cut does not split a UTF-8 letter", std::string(65, 'a') + "\xc3\xa9", std::string(65, 'a') },
        { "double quotes become apostrophes", "The \"Big\" One", "The 'Big' One" },
        { "a quote at the end", "x\"", "x'" },
        { "line feeds become blanks", "two\nlines\n", "two lines " },
        { "a long name with a quote is mended and cut", std::string(70, '"'), std::string(66, '\'') },
    };
    // Eight values, matching the count the room of 66 was computed for; a count with more digits
    // would leave less room for the name.
    const std::vector<float> values = { 0, 0.24f, 6.6f, 1, 0.5f, -3, 1, 0 };
    Preset* after = MakePreset("After", "Orvessa", 106, values);
    for (const NameCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Preset* p = MakePreset(c.name.c_str(), "Orvessa", 106, values);
        // The second preset is the real check: a header that ran over its line or broke off in a
        // string would stop the reader before reaching it.
        const std::string text = WriteText({ p, after });
        FreePreset(p);
        EXPECT_EQ(text.substr(0, text.find('\n')),
                  "preset name = \"" + c.written + "\", plug = Orvessa, version = 106, numparam = 8");
        // A longer line would be read in two pieces, and the second piece would be taken for a
        // line of its own.
        EXPECT_LE(LongestLine(text).size(), (size_t) kaPresetLineSize - 1);
        const ReadOutcome outcome = ReadText(text);
        EXPECT_EQ(outcome.result, 1) << outcome.message;
        ExpectRecords(outcome.records, { { c.written, "Orvessa", 106, values }, { "After", "Orvessa", 106, values } });
    }
    FreePreset(after);
}

TEST_F(PresetTest, WriterNeverWritesAValueTheReaderCannotTakeBack)
{
    Preset* p = MakePreset("n", "Orvessa", 106, { 1, NAN, INFINITY, -INFINITY, 2 });
    const std::string text = WriteText({ p });
    FreePreset(p);
    // NaN is written as 0 and the infinities as the largest float with their sign. Words such as
    // "nan" or "inf" would not read as numbers, end the line early and leave the record short of
    // values.
    EXPECT_EQ(text, "preset name = \"n\", plug = Orvessa, version = 106, numparam = 5\n"
                    "1 0 3.40282e+38 -3.40282e+38 2\n");
    const ReadOutcome outcome = ReadText(text);
    EXPECT_EQ(outcome.result, 1);
    // The expected number is 3.40282e+38 and not FLT_MAX, because six digits round it slightly
    // down. That also keeps it within the float range when it is read.
    ExpectRecords(outcome.records, { { "n", "Orvessa", 106, { 1, 0, 3.40282e+38f, -3.40282e+38f, 2 } } });
}

TEST_F(PresetTest, TheLargestCountIsReadInFullAndNothingLargerIsAllocated)
{
    std::string text = "preset name = \"big\", numparam = " + std::to_string(kaPresetMaxValues) + "\n";
    // A line feed after each sixth value, as the writer does it. The extra one after the loop ends
    // a last line with fewer than six; if there is none, it is just a blank line.
    for (int32_t i = 0; i < kaPresetMaxValues; ++i)
        text += std::to_string(i % 1000) + (i % 6 == 5 ? "\n" : " ");
    text += "\n";
    ReadOutcome outcome = ReadText(text);
    EXPECT_EQ(outcome.result, 1) << outcome.message;
    ASSERT_EQ(outcome.records.size(), 1u);
    ASSERT_EQ(outcome.records[0].values.size(), (size_t) kaPresetMaxValues);
    // The last value proves that the array was filled to its end and not just allocated.
    EXPECT_EQ(outcome.records[0].values[kaPresetMaxValues - 1], (float) ((kaPresetMaxValues - 1) % 1000));

    // Counts just outside the range and at the ends of the integer type are refused with a null
    // record. The check on the largest request shows that no array was even asked for with such a
    // count.
    EXPECT_EQ(NewPreset("x", "Orvessa", 106, -1), nullptr);
    EXPECT_EQ(NewPreset("x", "Orvessa", 106, kaPresetMaxValues + 1), nullptr);
    EXPECT_EQ(NewPreset("x", "Orvessa", 106, INT32_MAX), nullptr);
    EXPECT_EQ(NewPreset("x", "Orvessa", 106, INT32_MIN), nullptr);
    EXPECT_LE(AllocWatch::largest, (size_t) kaPresetMaxValues * sizeof(float));
}

TEST_F(PresetTest, RecordsAreCreatedCopiedFilledAndReleasedThroughTheHooks)
{
    Preset* p = NewPreset("Default", "Orvessa", 106, 3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(AllocWatch::live, 4); // record, name, plug, values
    EXPECT_EQ(p->next, nullptr);
    EXPECT_STREQ(p->name, "Default");
    EXPECT_STREQ(p->plug, "Orvessa");
    EXPECT_EQ(p->version, 106);
    EXPECT_EQ(p->numparam, 3);
    // The hook hands out memory from malloc, which is not cleared, so the zeros have to come from
    // NewPreset.
    EXPECT_EQ(p->values[0], 0.0f);
    EXPECT_EQ(p->values[2], 0.0f);
    const float values[] = { 1.5f, -2, 3 };
    SetPresetValues(values, p);
    EXPECT_EQ(p->values[2], 3.0f);

    // The destination's old record is released and replaced by an independent copy.
    Preset* copy = NewPreset("old", "Other", 1, 1);
    p->next = p; // a stale link must not be copied
    // Takes the address of the pointer because the destination record is replaced and not filled
    // in: the one with a single value could not hold three.
    ASSERT_EQ(CopyPreset(p, &copy), 1);
    // Undoes the link of the record to itself, which was set only for the copy.
    p->next = nullptr;
    // Four blocks each for p and the copy. The four of the old destination are gone, or the count
    // would be 12.
    EXPECT_EQ(AllocWatch::live, 8);
    EXPECT_NE(copy, p);
    EXPECT_EQ(copy->next, nullptr);
    // The copy has a text of its own. Sharing it would release the same block twice when both
    // records are freed.
    EXPECT_NE(copy->name, p->name);
    EXPECT_STREQ(copy->name, "Default");
    EXPECT_STREQ(copy->plug, "Orvessa");
    EXPECT_EQ(copy->version, 106);
    ASSERT_EQ(copy->numparam, 3);
    EXPECT_EQ(copy->values[0], 1.5f);
    EXPECT_EQ(copy->values[2], 3.0f);
    // Changes the source after the copy was made; the copy keeps 1.5. The 9 also serves to
    // recognise a copy of p further down.
    p->values[0] = 9;
    EXPECT_EQ(copy->values[0], 1.5f);

    // Copying a record onto its own pointer keeps a valid record.
    ASSERT_EQ(CopyPreset(copy, &copy), 1);
    EXPECT_STREQ(copy->name, "Default");
    // Eight again: the self-copy made a new record before releasing the old one, and neither lost
    // nor kept an extra block.
    EXPECT_EQ(AllocWatch::live, 8);

    // Into an empty destination; and a failed copy leaves the destination as it was.
    Preset* fresh = nullptr;
    ASSERT_EQ(CopyPreset(p, &fresh), 1);
    // count has been running since the start of the test. With it reset and failFrom at 0, the
    // very first allocation of the copy is refused.
    AllocWatch::count = 0;
    AllocWatch::failFrom = 0;
    EXPECT_EQ(CopyPreset(copy, &fresh), 0);
    AllocWatch::failFrom = -1;
    // fresh still holds the 9 copied from p. Had the failed copy touched it, the value would be
    // the 1.5 of copy, or the record would be gone.
    EXPECT_EQ(fresh->values[0], 9.0f);

    Preset* empty = NewPreset("", "Orvessa", 106, 0);
    ASSERT_NE(empty, nullptr);
    // A count of 0 allocates no array, and an empty name is an empty string and never a null
    // pointer.
    EXPECT_EQ(empty->values, nullptr);
    EXPECT_STREQ(empty->name, "");

    FreePreset(empty);
    FreePreset(fresh);
    FreePreset(copy);
    FreePreset(p);
    // Releasing null must do nothing. The check after the test would notice if it reached the
    // counting hook.
    FreePreset(nullptr);
}
