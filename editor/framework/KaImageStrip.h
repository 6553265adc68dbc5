#pragma once
// One image that holds every look of a control as equal frames, stacked in
// one column in this product (frame 0 at the top), and the arithmetic that
// finds a frame in it. The editor and the menu bar own their strips and lend
// pointers to the widgets that draw from them, so a strip outlives every
// widget using it. A strip whose image failed to load has a 1 x 1 layout
// with a 0 x 0 frame: everything drawn from it shows nothing.

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

struct KaImageStrip
{
    /** An empty strip: no image, one frame of 0 x 0. */
    KaImageStrip();

    /** Starts from the empty strip, loads the file and lays it out as one
        column of numFrames frames; when no image can be decoded, logs the
        file's full path and keeps the empty 1 x 1 layout. */
    void load(const juce::File& file, int32_t numFrames);
    /** Loads the file again with the same layout rule as load, without
        resetting the record first. */
    void reload(const juce::File& file, int32_t numFrames);
    /** Replaces the image with what the file decodes to; logs "image load
        failed: <full path>" at level 1 when nothing was decoded. */
    bool loadImage(const juce::File& file);
    /** Frames of the image in columns x rows. A count of 0 is derived from
        the other for square frames; both 0 (or a derived count of 0) give
        the 1 x 1 layout with the frame size unchanged. */
    void setLayout(int32_t columns, int32_t rows);

    /** firstFrame + index, limited to the frames in use. */
    int32_t getFrameIndex(int32_t index) const;
    /** Origin of a frame in the image. */
    int32_t getFrameX(int32_t index) const;
    int32_t getFrameY(int32_t index) const;

    const juce::Image& getImage() const { return image; }
    int32_t getFrameWidth() const { return frameWidth; }
    int32_t getFrameHeight() const { return frameHeight; }
    int32_t getNumFrames() const { return numFrames; }

    /** Frame index drawn scaled into the destination rectangle (JUCE
        rescales when the sizes differ). */
    void drawFrame(juce::Graphics& g, int32_t index, int32_t x, int32_t y, int32_t w, int32_t h) const;

    int32_t frameWidth;   // width of one frame, in pixels
    int32_t frameHeight;  // height of one frame, in pixels
    int32_t numColumns;   // frames side by side
    int32_t numRows;      // frames one above the other
    int32_t totalFrames;  // numColumns x numRows
    int32_t firstFrame;   // the frame index 0 addresses
    int32_t numFrames;    // frames in use, counted from firstFrame
    bool rowMajor;        // false: down each column first; true: along each row first
    juce::Image image;    // the decoded strip; null when loading failed

private:
    void setSingleFrameLayout();
};
