// One editor's change of its user presets applied to the file as another
// process left it: each side's additions, changes, deletions and moves, by
// the presets' texts. A preset here is a name; "b'" is "b" with other values
// (a Save over it), so it is another text under the same name.

#include "plugin/presets/PresetMerge.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
using Names = std::vector<std::string>;

// Owns every record a case makes. The merge returns pointers from the two lists it was given, so
// freeing its result as well would release records twice; the destructor does it once for all.
struct Records
{
    std::map<std::string, int> made;
    std::vector<Preset*> all;

    ~Records()
    {
        for (Preset* p : all)
            FreePreset(p);
    }

    /** A record per name; "x'" is x's name with other values. */
    juce::Array<Preset*> of(const Names& names)
    {
        juce::Array<Preset*> records;
        for (const std::string& name : names)
        {
            // A trailing apostrophe is taken off the name and kept as a mark in values[1]. "b" and
            // "b'" thus become records with the same name but different texts.
            const bool changed = !name.empty() && name.back() == '\'';
            const std::string shown = changed ? name.substr(0, name.size() - 1) : name;
            Preset* p = NewPreset(shown.c_str(), "Orvessa", 106, 2);
            p->values[0] = (float) shown.size();
            p->values[1] = changed ? 1.0f : 0.0f;
            all.push_back(p);
            records.add(p);
        }
        return records;
    }

    // Makes separate records just for their texts. What was known is therefore matched with mine
    // and onDisk by content, never by pointer.
    std::vector<std::string> texts(const Names& names)
    {
        std::vector<std::string> t;
        for (const Preset* p : of(names))
            t.push_back(PresetText(p));
        return t;
    }
};

// Turns records back into the notation of the cases, so a merge result can be compared as a list
// of names.
Names namesOf(const juce::Array<Preset*>& records)
{
    Names names;
    for (const Preset* p : records)
        names.push_back(std::string(p->name) + (p->values[1] != 0.0f ? "'" : ""));
    return names;
}
} // namespace

TEST(PresetMerge, EachSidesChangesStay)
{
    struct Case
    {
        const char* what;
        Names known, mine, onDisk;
        // False when the file was missing or read only in part. A preset that is not in onDisk
        // then does not count as deleted by the other side.
        bool whole;
        Names merged;
    };
    // Equal texts are paired off one by one. With x known and two of them on each side, one on
    // each side is the known one and each side has added one, which gives three. A preset added by
    // the other side keeps its neighbour: "theirs" stood after "a" in the file and still does once
    // "c" has moved to the front.
    const Case cases[] = {
        { "no change on either side", { "a", "b" }, { "a", "b" }, { "a", "b" }, true, { "a", "b" } },
        { "both added one", { "a", "b" }, { "a", "b", "mine" }, { "a", "b", "theirs" }, true,
          { "a", "b", "mine", "theirs" } },
        { "this one saved over b, the other added one", { "a", "b" }, { "a", "b'" }, { "a", "b", "theirs" }, true,
          { "a", "b'", "theirs" } },
        { "the other saved over a: its version in its place", { "a", "b" }, { "a", "b", "mine" }, { "a'", "b" },
          true, { "a'", "b", "mine" } },
        { "the other deleted one this one kept", { "a", "b", "c" }, { "a", "b", "c" }, { "a", "c" }, true,
          { "a", "c" } },
        { "this one deleted one the other kept", { "a", "b", "c" }, { "a", "c" }, { "a", "b", "c" }, true,
          { "a", "c" } },
        { "the other deleted one this one changed: the change stays", { "a", "b" }, { "a", "b'" }, { "a" }, true,
          { "a", "b'" } },
        { "both changed the same one: both stay", { "a", "b" }, { "a", "b'" }, { "a", "b'" }, true,
          { "a", "b'", "b'" } },
        { "this one moved c first, the other added one after a", { "a", "b", "c" }, { "c", "a", "b" },
          { "a", "theirs", "b", "c" }, true, { "c", "a", "theirs", "b" } },
        { "equal texts count as often as they occur", { "x" }, { "x", "x" }, { "x", "x" }, true,
          { "x", "x", "x" } },
        { "nothing known: the file's first", {}, { "mine" }, { "t1", "t2" }, true, { "t1", "t2", "mine" } },
        { "a file read part-way deletes nothing", { "a", "b", "c" }, { "a", "b", "c", "mine" }, { "a" }, false,
          { "a", "b", "c", "mine" } },
        { "no file: nothing is deleted", { "a", "b" }, { "a", "b" }, {}, false, { "a", "b" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Records records;
        const juce::Array<Preset*> mine = records.of(c.mine);
        const juce::Array<Preset*> onDisk = records.of(c.onDisk);
        // The order of the arguments matters: the texts both sides started from, then this
        // editor's list, then the file's. Swapping the last two would change which side's order
        // and changes win.
        const juce::Array<Preset*> merged = MergeUserPresets(records.texts(c.known), mine, onDisk, c.whole);
        EXPECT_EQ(namesOf(merged), c.merged);
        // Records of the two sides, never copies.
        for (Preset* p : merged)
            EXPECT_TRUE(mine.contains(p) || onDisk.contains(p));
    }
}
