#pragma once
// A one-line text field in a bitmap font: static text with a caret, a
// selection drawn in a second font, mouse and keyboard editing and a blinking
// caret, committed to one parameter of the processor through the parameter's
// own text parser.
//
// Positions (caret, selection, anchor) count the characters of the text. The
// font draws one glyph per character (a character outside it as the
// replacement glyph); measuring, hit-testing and drawing all go character by
// character, and the caret never stands inside a character.
//
// The field takes the keyboard focus when clicked (or by Tab, or
// grabKeyboardFocus); while it has it, the caret blinks every blinkPeriodMs.
// Tab commits and moves on to the next or previous sibling; Return and Escape
// alike commit and leave the field to no component; losing the focus any
// other way keeps the edited text uncommitted.
//
// Message thread only. Log lines carry the tag "KaComponents".

#include "editor/framework/KaStaticText.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

class KaEditText : public KaStaticText, public juce::Timer
{
public:
    /** How long the caret stays in each of its two colours while focused. */
    static constexpr int blinkPeriodMs = 500;

    /** Caret colours: light and dark phase. */
    static constexpr juce::uint32 caretLight = 0xFFD3D3D3;
    static constexpr juce::uint32 caretDark = 0xFF555555;

    /** A field over parameter paramIndex of processor (either may be
        missing: the commit then does nothing), drawn in font with selected
        characters in selectionFont (font when null). It shows the
        parameter's current text, with the caret at 0 and no selection, and
        never shortens its text with "...": every character stays where the
        caret and the mouse find it. */
    KaEditText(KaBitmapFont* font, KaBitmapFont* selectionFont, juce::AudioProcessor* processor, int paramIndex);
    ~KaEditText() override;

    /** setText, then a caret or selection beyond the new end moves back to
        it. */
    virtual void setEditText(const juce::String& newText);

    /** Anchor and caret; a value below 0 or above the length stands for the
        end. Repaints when the selection or the caret changes. */
    void setSelection(int anchorPos, int caret);
    bool hasSelection() const { return selStart != selEnd; }
    bool isInSelection(int index) const { return selStart <= index && index < selEnd; }
    /** The caret index nearest to x (component pixels). */
    int getCharIndexAt(int x) const;
    /** Where the first glyph is drawn. */
    juce::Point<int> getTextOrigin() const;

    void moveCaretLeft();
    void moveCaretRight();
    void showCaret() { caretPhase = 1; }
    void setHasFocus(bool focused);

    // Edits of the text member itself; keyPressed repaints after them.
    void insertCharacter(juce::juce_wchar c);
    void deleteBackward();
    void deleteForward();
    void deleteSelection();

    /** A key code from 32 to 126, or a digit, minus sign or full stop. */
    static bool isEditKey(const juce::KeyPress& key);
    /** The key's name for the log, written into buffer. */
    static const char* getKeyName(const juce::KeyPress& key, char (&buffer)[16]);

    /** Writes the text into the bound parameter through the parameter's
        parser, whatever the parser makes of it (for a text without a number,
        what the parser gives for that), and shows the value as the
        parameter formats it. No gesture, no listener. */
    void commitText();

    void centreVertically();
    void centreHorizontally();

    int getCaretPos() const { return caretPos; }
    int getSelStart() const { return selStart; }
    int getSelEnd() const { return selEnd; }
    int getAnchor() const { return anchor; }
    int getCaretPhase() const { return caretPhase; }
    bool getHasFocus() const { return hasFocus; }

    //==========================================================================
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    /** Every key press is consumed. */
    bool keyPressed(const juce::KeyPress& key) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;
    /** Toggles the caret's phase. */
    void timerCallback() override;

protected:
    /** Width of character c: its glyph's. */
    int32_t charAdvance(juce::juce_wchar c) const;
    /** Width of the first count characters. */
    int32_t widthOfChars(int count) const;

    juce::AudioProcessor* processor;  // whose parameter the text commits to; not owned, may be null
    int paramIndex;                   // that parameter's index in the processor's list
    int selStart;                     // first selected character
    int selEnd;                       // one past the last selected one; equal to selStart: none
    int caretPos;                     // 0..length, before the character of that index
    int caretPhase;                   // 1 light, 0 dark
    bool hasFocus;                    // the caret is drawn, and blinks, only then
    int anchor;                       // the fixed end of a selection made by shift, drag
    KaBitmapFont* selectionFont;      // selected characters; not owned

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KaEditText)
};
