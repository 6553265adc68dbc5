// Image strips: the layout of frames in the image, where each frame lies,
// and what loading gives, with or without a decodable file.

#include "editor/framework/KaImageStrip.h"
#include "tests/editor/StripImages.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
// Puts a blank image straight into the strip without load, so the layout can be tested for any
// size without a file. The caller still has to call setLayout.
KaImageStrip stripOfSize(int w, int h)
{
    KaImageStrip s;
    s.image = juce::Image(juce::Image::ARGB, w, h, true);
    return s;
}
} // namespace

TEST(KaImageStrip, LayoutDividesTheImageIntoFrames)
{
    struct Case
    {
        const char* what;
        int w, h, columns, rows;
        int wantColumns, wantRows, wantFrameW, wantFrameH;
    };
    // A count of 0 is derived from the other one by assuming square frames: 40 x 200 in one column
    // has frames 40 wide, so 200 / 40 gives 5 rows. Sizes are divided as whole numbers: 130 / 3 is
    // 43, and the last pixel row belongs to no frame.
    const Case cases[] = {
        { "one column of 64 knob frames", 64, 4032, 1, 64, 1, 64, 64, 63 },
        { "one column of 131 meter faces", 182, 12576, 1, 131, 1, 131, 182, 96 },
        { "a grid", 300, 200, 3, 4, 3, 4, 100, 50 },
        { "rows derived for square frames", 40, 200, 1, 0, 1, 5, 40, 40 },
        { "columns derived for square frames", 200, 40, 0, 1, 5, 1, 40, 40 },
        { "a remainder is cut off", 65, 130, 1, 3, 1, 3, 65, 43 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        KaImageStrip s = stripOfSize(c.w, c.h);
        // A value other than 0, so the check below shows that setLayout resets it.
        s.firstFrame = 5;
        s.setLayout(c.columns, c.rows);
        EXPECT_EQ(s.numColumns, c.wantColumns);
        EXPECT_EQ(s.numRows, c.wantRows);
        EXPECT_EQ(s.getFrameWidth(), c.wantFrameW);
        EXPECT_EQ(s.getFrameHeight(), c.wantFrameH);
        EXPECT_EQ(s.totalFrames, c.wantColumns * c.wantRows);
        EXPECT_EQ(s.getNumFrames(), c.wantColumns * c.wantRows);
        EXPECT_EQ(s.firstFrame, 0);
    }
}

TEST(KaImageStrip, LayoutWithoutCountsOrWithADerivedZeroIsOneFrame)
{
    struct Case
    {
        const char* what;
        int w, h, columns, rows;
    };
    // In the second row the frame would be 64 square, and 32 / 64 gives no rows; the third is the
    // same case turned on its side. Without an image the division has nothing to work on.
    const Case cases[] = {
        { "both counts 0", 64, 128, 0, 0 },
        { "image lower than one square frame", 64, 32, 1, 0 },
        { "image narrower than one square frame", 32, 64, 0, 1 },
        { "no image", 0, 0, 1, 0 },
        { "negative counts", 64, 128, -1, 2 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        KaImageStrip s = c.w > 0 ? stripOfSize(c.w, c.h) : KaImageStrip();
        // Sizes that no image here would produce, so they can only survive if setLayout leaves
        // them alone.
        s.frameWidth = 7;
        s.frameHeight = 9;
        s.setLayout(c.columns, c.rows);
        EXPECT_EQ(s.numColumns, 1);
        EXPECT_EQ(s.numRows, 1);
        EXPECT_EQ(s.totalFrames, 1);
        EXPECT_EQ(s.getNumFrames(), 1);
        EXPECT_EQ(s.firstFrame, 0);
        // The frame size stays as it was.
        EXPECT_EQ(s.getFrameWidth(), 7);
        EXPECT_EQ(s.getFrameHeight(), 9);
    }
}

TEST(KaImageStrip, FrameOriginsRunDownColumnsOrAlongRowsAndStayInTheFramesInUse)
{
    KaImageStrip s = stripOfSize(300, 200);
    s.setLayout(3, 4);  // frames of 100 x 50
    struct Case
    {
        bool rowMajor;
        int first, index;
        int wantIndex, wantX, wantY;
    };
    // Down the columns, index 4 of four rows is column 1, row 0, so 100, 0; along the rows of
    // three it is column 1, row 1, so 100, 50. With first 2, index 20 is held at 2 + 12 - 1 = 13,
    // which is column 3, row 1, so 300, 50. Index -5 gives -3 and is held at 0.
    const Case cases[] = {
        { false, 0, 0, 0, 0, 0 },       { false, 0, 1, 1, 0, 50 },      { false, 0, 4, 4, 100, 0 },
        { false, 0, 11, 11, 200, 150 }, { false, 0, 12, 11, 200, 150 }, { false, 0, -3, 0, 0, 0 },
        { true, 0, 1, 1, 100, 0 },      { true, 0, 4, 4, 100, 50 },     { true, 0, 99, 11, 200, 150 },
        // firstFrame shifts index 0; the frames in use end at first + numFrames - 1.
        { false, 2, 0, 2, 0, 100 },     { false, 2, 20, 13, 300, 50 },  { false, 2, -5, 0, 0, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "rowMajor " << c.rowMajor << " first " << c.first << " index " << c.index);
        s.rowMajor = c.rowMajor;
        s.firstFrame = c.first;
        EXPECT_EQ(s.getFrameIndex(c.index), c.wantIndex);
        EXPECT_EQ(s.getFrameX(c.index), c.wantX);
        EXPECT_EQ(s.getFrameY(c.index), c.wantY);
    }
}

TEST(KaImageStrip, LoadLaysTheImageOutAsOneColumn)
{
    striptest::TempFolder temp;
    const juce::File file = temp.writeStrip("knob.png", 64, 64, 63);
    // Starts with another image and with rowMajor set, so the checks show that load replaces both.
    KaImageStrip s = stripOfSize(10, 10);
    s.rowMajor = true;
    s.load(file, 64);
    ASSERT_TRUE(s.getImage().isValid());
    EXPECT_EQ(s.numColumns, 1);
    EXPECT_EQ(s.numRows, 64);
    EXPECT_EQ(s.getNumFrames(), 64);
    EXPECT_EQ(s.getFrameWidth(), 64);
    EXPECT_EQ(s.getFrameHeight(), 63);
    EXPECT_FALSE(s.rowMajor);
    // Frame 32 lies 32 whole frames of 63 pixels down the single column, at 2016.
    EXPECT_EQ(s.getFrameY(32), 32 * 63);
}

TEST(KaImageStrip, AFileThatGivesNoImageLogsItsPathAndDrawsNothing)
{
    striptest::TempFolder temp;
    // The two ways to get no image: a path that does not exist, and a file that exists but does
    // not decode.
    const juce::File missing = temp.folder.getChildFile("gone/KNOB65F.png");
    const juce::File notAnImage = temp.folder.getChildFile("text.png");
    notAnImage.replaceWithText("not a picture");

    for (const juce::File& file : { missing, notAnImage })
    {
        SCOPED_TRACE(file.getFullPathName());
        LogCapture log;
        KaImageStrip s;
        // A good load comes first, so the failing one has a valid record to clear; otherwise the
        // checks below would hold for a new strip as well.
        s.load(temp.writeStrip("good.png", 4, 8, 8), 4);
        s.load(file, 64);
        EXPECT_FALSE(s.getImage().isValid());
        EXPECT_EQ(s.getNumFrames(), 1);
        EXPECT_EQ(s.numColumns, 1);
        EXPECT_EQ(s.numRows, 1);
        // setLayout alone keeps an old frame size when it falls back to one frame, so the zeros
        // mean that load cleared the 8 x 8 of the good strip.
        EXPECT_EQ(s.getFrameWidth(), 0);
        EXPECT_EQ(s.getFrameHeight(), 0);
        // Exactly one line at level 1, although two loads ran: the good one logs nothing.
        EXPECT_EQ(log.Lines(),
                  std::vector<std::string>{ "KaComponents image load failed: " + file.getFullPathName().toStdString()
                                            + "\n" });
        EXPECT_EQ(log.Levels(), std::vector<int>{ 1 });

        juce::Image canvas(juce::Image::ARGB, 20, 20, true);
        juce::Graphics g(canvas);
        s.drawFrame(g, 0, 0, 0, 20, 20);
        EXPECT_TRUE(striptest::isBlank(canvas));
    }
}

TEST(KaImageStrip, ReloadKeepsTheRecordUntilTheNewImageIsLaidOut)
{
    striptest::TempFolder temp;
    KaImageStrip s;
    s.load(temp.writeStrip("a.png", 2, 10, 10), 2);
    // Count and size both change, so nothing of the first layout can be left over unnoticed.
    s.reload(temp.writeStrip("b.png", 8, 12, 5), 8);
    EXPECT_EQ(s.getNumFrames(), 8);
    EXPECT_EQ(s.getFrameWidth(), 12);
    EXPECT_EQ(s.getFrameHeight(), 5);

    LogCapture log;
    s.reload(temp.folder.getChildFile("none.png"), 8);
    // A failed reload does not keep the eight frames from before; it ends in the same single frame
    // as a failed load.
    EXPECT_EQ(s.getNumFrames(), 1);
    EXPECT_EQ(log.Lines().size(), 1u);
}
