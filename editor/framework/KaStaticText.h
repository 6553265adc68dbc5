#pragma once
// One line of text in a bitmap font, justified in the component's bounds and,
// when it is too wide, optionally shortened with "...". Nothing else is
// drawn: the artwork behind shows through. The tooltip is JUCE's.

#include "editor/framework/KaBitmapFont.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <string>

class KaStaticText : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** Justification values: 0 start (left or top), 1 centre, 2 end (right or
        bottom); any other value counts as 0. */
    enum Justification : int32_t
    {
        justifyStart = 0,
        justifyCentre = 1,
        justifyEnd = 2
    };

    explicit KaStaticText(KaBitmapFont* font);
    ~KaStaticText() override;

    /** Stores the text and repaints when it differs from the current one. */
    void setText(const juce::String& newText);
    juce::String getText() const { return text; }

    void setHJustify(int32_t justify);
    void setVJustify(int32_t justify);
    int32_t getHJustify() const { return hJustify; }
    int32_t getVJustify() const { return vJustify; }

    /** Whether a text wider than the component is cut and ended with "...".
        On by default, so a long preset name stays readable from its start. */
    void setUseEllipsis(bool use);
    bool getUseEllipsis() const { return useEllipsis; }

    /** The UTF-8 text that paint draws for a component of width w: the text,
        or its shortened form. A cut never falls inside a character. */
    std::string getShownText(int32_t w) const;

    void paint(juce::Graphics& g) override;

protected:
    KaBitmapFont* font;   // not owned
    juce::String text;    // the text shown
    int32_t hJustify;     // 0 left, 1 centred, 2 right
    int32_t vJustify;     // 0 top, 1 centred, 2 bottom
    bool useEllipsis;     // shorten a text that is too wide with "..."

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KaStaticText)
};
