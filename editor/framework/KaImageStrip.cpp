/*
 * Cuts one decoded image into equal frames and draws a chosen frame from it. Loading decodes the
 * file and then sets the layout, in that order, because the frame size is worked out from the
 * image's pixel size. Drawing limits the index to the frames in use and turns it into a source
 * rectangle through its column and row.
 */
#include "editor/framework/KaImageStrip.h"

#include "engine/base/KaLog.h"

namespace
{
constexpr const char* tag = "KaComponents";
} // namespace

KaImageStrip::KaImageStrip()
    : frameWidth(0), frameHeight(0), numColumns(1), numRows(1), totalFrames(1), firstFrame(0), numFrames(1),
      rowMajor(false)
{
}

void KaImageStrip::load(const juce::File& file, int32_t frames)
{
    frameWidth = 0;
    frameHeight = 0;
    numColumns = 1;
    // Provisional: reload replaces it through either layout branch.
    numRows = frames;
    totalFrames = 1;
    firstFrame = 0;
    numFrames = 1;
    rowMajor = false;
    image = juce::Image();
    reload(file, frames);
}

void KaImageStrip::reload(const juce::File& file, int32_t frames)
{
    if (loadImage(file))
        setLayout(1, frames);
    else
        setSingleFrameLayout();
}

bool KaImageStrip::loadImage(const juce::File& file)
{
    image = juce::ImageFileFormat::loadFrom(file);
    if (image.isValid())
        return true;
    if (KaLogOn(kaLogCritical))
        KaLogCritical(tag, "image load failed: %s", file.getFullPathName().toRawUTF8());
    return false;
}

void KaImageStrip::setSingleFrameLayout()
{
    // The frame size is left alone here: after a failed load it is 0 x 0, after a failed reload
    // still the old one, and drawFrame then stops at the invalid image.
    firstFrame = 0;
    numColumns = numRows = totalFrames = numFrames = 1;
}

void KaImageStrip::setLayout(int32_t columns, int32_t rows)
{
    const int32_t w = image.isValid() ? image.getWidth() : 0;
    const int32_t h = image.isValid() ? image.getHeight() : 0;
    if (columns < 0 || rows < 0 || (columns == 0 && rows == 0))
    {
        setSingleFrameLayout();
        return;
    }
    // A missing count is derived for square frames; an image too small for
    // one square frame (or no image) derives 0, which has no layout.
    if (rows == 0)
        rows = w > 0 ? (int32_t) ((int64_t) h * columns / w) : 0;
    else if (columns == 0)
        columns = h > 0 ? (int32_t) ((int64_t) w * rows / h) : 0;
    // A 100 x 50 image with one column derives 50 * 1 / 100 = 0 rows; going on would divide by
    // zero below.
    if (columns <= 0 || rows <= 0)
    {
        setSingleFrameLayout();
        return;
    }
    numColumns = columns;
    numRows = rows;
    // Whole pixels only: 1000 pixels over 131 rows give frames 7 high, and the last 83 pixels are
    // not used.
    frameWidth = w / columns;
    frameHeight = h / rows;
    totalFrames = numFrames = columns * rows;
    firstFrame = 0;
}

int32_t KaImageStrip::getFrameIndex(int32_t index) const
{
    // Summed in 64 bits so that a large index is clamped instead of overflowing.
    int64_t idx = (int64_t) firstFrame + index;
    if (idx < 0)
        idx = 0;
    else if (idx >= (int64_t) firstFrame + numFrames)
        idx = (int64_t) firstFrame + numFrames - 1;
    return (int32_t) idx;
}

int32_t KaImageStrip::getFrameX(int32_t index) const
{
    const int32_t idx = getFrameIndex(index);
    // Column by column, frame 5 of 2 columns x 4 rows lies in column 5 / 4 = 1 and, in getFrameY,
    // row 5 % 4 = 1.
    const int32_t column = rowMajor ? idx % numColumns : idx / numRows;
    return column * frameWidth;
}

int32_t KaImageStrip::getFrameY(int32_t index) const
{
    const int32_t idx = getFrameIndex(index);
    const int32_t row = rowMajor ? idx / numColumns : idx % numRows;
    return row * frameHeight;
}

void KaImageStrip::drawFrame(juce::Graphics& g, int32_t index, int32_t x, int32_t y, int32_t w, int32_t h) const
{
    if (!image.isValid() || frameWidth <= 0 || frameHeight <= 0)
        return;
    g.drawImage(image, x, y, w, h, getFrameX(index), getFrameY(index), frameWidth, frameHeight);
}
