#pragma once
// Small drawing helpers the pictures share.

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace artwork
{
/** A transparent ARGB image of frames frames, each w x h, in one column. */
juce::Image newStrip(int w, int h, int frames);

/** Calls draw(g, index) for every frame of strip with the origin at the
    frame's top-left corner and drawing clipped to the frame. */
void drawFrames(juce::Image& strip, int w, int h, int frames,
                const std::function<void(juce::Graphics&, int)>& draw);

/** Draws frame index of a one-column strip at (x, y), 1:1. */
void drawFrame(juce::Graphics& g, const juce::Image& strip, int frameHeight, int index, int x, int y,
               float opacity = 1.0f);

/** The outline of a line of text, pen starting at x 0 on baseline y 0;
    tracking adds that many pixels between letters. */
juce::Path textOutline(const juce::Font& font, const juce::String& text, float tracking = 0.0f);

enum class Align
{
    left,
    centre,
    right
};

/** Fills text with its ink's left edge, centre or right edge at x and its
    baseline at y. */
void fillText(juce::Graphics& g, const juce::Font& font, const juce::String& text, float x, float y, Align align,
              float tracking = 0.0f);

/** A point at radius r from (cx, cy), angle in degrees clockwise from
    straight up. */
juce::Point<float> polar(float cx, float cy, float r, float degrees);

/** A soft shadow of shape: blurred by radius, moved by offset. */
void fillShadow(juce::Graphics& g, const juce::Path& shape, juce::Colour colour, int radius,
                juce::Point<int> offset);

/** A slotted screw head of radius r centred on (cx, cy). */
void drawScrew(juce::Graphics& g, float cx, float cy, float r, float slotDegrees);
} // namespace artwork
