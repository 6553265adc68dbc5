/*
 * An editable text field drawn in a bitmap font and bound to one processor parameter. Keys and
 * mouse change only the text, the caret and the selection; commitText alone hands the text to the
 * parameter and puts the parameter's own wording back. Positions count characters, from 0 to the
 * text's length, and anchor holds the fixed end of a selection while the caret moves. Layout, hit
 * testing and painting all start from getTextOrigin, so caret, mouse and glyphs agree. The focus
 * callbacks switch the caret and its blink timer on and off.
 */
#include "editor/framework/KaEditText.h"

#include "engine/base/KaLog.h"
#include "plugin/framework/KaParameter.h"

#include <cstdio>
#include <cwchar>

namespace
{
constexpr const char* tag = "KaComponents";

/** The UTF-8 bytes of one character, zero-terminated. */
struct Utf8Char
{
    explicit Utf8Char(juce::juce_wchar c)
    {
        juce::CharPointer_UTF8 p(bytes);
        p.write(c);
        p.writeNull();
    }
    char bytes[8] = {};
};

/** The parameter's text of the normalised value v, as the field shows it. */
juce::String ValueText(juce::AudioProcessorParameter& param, float v)
{
    if (auto* kp = dynamic_cast<KaParameter*>(&param))
        return kp->getTextWithUnits(v);
    return param.getText(v, 1024);
}

// Null without a processor or for an index outside its parameters, which leaves the field unbound
// but still editable.
juce::AudioProcessorParameter* BoundParameter(juce::AudioProcessor* processor, int index)
{
    if (processor == nullptr)
        return nullptr;
    const auto& params = processor->getParameters();
    return index >= 0 && index < params.size() ? params[index] : nullptr;
}
} // namespace

KaEditText::KaEditText(KaBitmapFont* f, KaBitmapFont* selFont, juce::AudioProcessor* owner, int index)
    : KaStaticText(f),
      processor(owner),
      paramIndex(index),
      selStart(0),
      selEnd(0),
      caretPos(0),
      caretPhase(1),
      hasFocus(false),
      anchor(0),
      selectionFont(selFont)
{
    // A shortened text would put the glyphs elsewhere than the caret and the
    // mouse look for them.
    useEllipsis = false;
    setWantsKeyboardFocus(true);
    // mouseDown places the caret first and then takes the focus itself.
    setMouseClickGrabsKeyboardFocus(false);
    if (auto* param = BoundParameter(processor, paramIndex))
        text = ValueText(*param, param->getValue());
}

KaEditText::~KaEditText()
{
    stopTimer();
}

// Shortening the text pulls positions beyond it back to the new end; a caret and selection inside
// it stay put. With the caret at 5, a text of 3 characters gives caret 3.
void KaEditText::setEditText(const juce::String& newText)
{
    setText(newText);
    const int length = text.length();
    if (caretPos > length)
        caretPos = length;
    if (selEnd > length)
        selEnd = length;
    if (selStart > length)
        selStart = length;
}

// Any position out of range means the end, so (0, -1) selects everything: in a text of 4
// characters the selection is 0..4 with the caret at 4. Equal positions leave no selection.
void KaEditText::setSelection(int anchorPos, int caret)
{
    const int length = text.length();
    if (anchorPos < 0 || anchorPos > length)
        anchorPos = length;
    if (caret < 0 || caret > length)
        caret = length;
    // Stored before the early return, because code that writes caretPos directly can leave the old
    // anchor behind.
    anchor = anchorPos;
    const int lo = juce::jmin(anchorPos, caret), hi = juce::jmax(anchorPos, caret);
    if (lo == selStart && hi == selEnd && caret == caretPos)
        return;
    selStart = lo;
    selEnd = hi;
    caretPos = caret;
    repaint();
}

int32_t KaEditText::charAdvance(juce::juce_wchar c) const
{
    if (font == nullptr)
        return 0;
    const Utf8Char u(c);
    return font->getTextWidth(u.bytes);
}

int32_t KaEditText::widthOfChars(int count) const
{
    int32_t w = 0;
    auto p = text.getCharPointer();
    for (int i = 0; i < count && !p.isEmpty(); ++i)
        w += charAdvance(p.getAndAdvance());
    return w;
}

// A click goes to the nearer side of a character: with two digits 6 wide starting at x 0, x up to
// 2 gives 0, 3 to 8 gives 1 and more gives 2, the text's length.
int KaEditText::getCharIndexAt(int x) const
{
    const int x0 = getTextOrigin().x;
    int32_t sum = 0;
    int i = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++i)
    {
        const int32_t advance = charAdvance(p.getAndAdvance());
        if (x < x0 + sum + advance / 2)
            return i;
        sum += advance;
    }
    return i;
}

juce::Point<int> KaEditText::getTextOrigin() const
{
    if (font == nullptr)
        return {};
    const int32_t w = getWidth(), h = getHeight();
    const int32_t tw = font->getTextWidth(text.toRawUTF8());
    const int32_t gh = font->getHeight();
    // Negative when centred or end-aligned text is wider than the field: width 100 and text 120
    // give -10 centred and -20 at the end.
    const int32_t x = hJustify == justifyCentre ? (w - tw) / 2 : (hJustify == justifyEnd ? w - tw : 0);
    const int32_t y = vJustify == justifyCentre ? (h - gh) / 2 : (vJustify == justifyEnd ? h - gh : 0);
    return { x, y };
}

void KaEditText::moveCaretLeft()
{
    if (caretPos > 0)
    {
        --caretPos;
        caretPhase = 1;
    }
}

void KaEditText::moveCaretRight()
{
    if (caretPos < text.length())
    {
        ++caretPos;
        caretPhase = 1;
    }
}

// Changes the drawn caret only: neither the keyboard focus nor the blink timer is touched.
void KaEditText::setHasFocus(bool focused)
{
    if (focused == hasFocus)
        return;
    hasFocus = focused;
    repaint();
}

void KaEditText::insertCharacter(juce::juce_wchar c)
{
    // A key without a character (0) has nothing to insert; counting it would
    // put the caret beyond the end.
    if (c == 0)
        return;
    // The caret splits the text, so it must lie in 0..length; a selection is not replaced here,
    // keyPressed removes it first.
    text = text.substring(0, caretPos) + juce::String::charToString(c) + text.substring(caretPos);
    ++caretPos;
}

void KaEditText::deleteBackward()
{
    if (caretPos <= 0)
        return;
    text = text.substring(0, caretPos - 1) + text.substring(caretPos);
    --caretPos;
}

void KaEditText::deleteForward()
{
    if (caretPos >= text.length())
        return;
    text = text.substring(0, caretPos) + text.substring(caretPos + 1);
}

// Callers check hasSelection first; without a selection the caret would still jump to selStart.
void KaEditText::deleteSelection()
{
    const int oldStart = selStart;
    text = text.substring(0, selStart) + text.substring(selEnd);
    // Resets the caret to 0 as well, so the place of the cut is put back after it.
    setSelection(0, 0);
    caretPos = oldStart;
}

// The first test goes by key code; the second lets in digits, minus and dot from keys with other
// codes, such as a numeric keypad's.
bool KaEditText::isEditKey(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code >= 32 && code <= 126)
        return true;
    const juce::juce_wchar c = key.getTextCharacter();
    return (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Returns buffer, so the name lives only as long as the caller's array.
const char* KaEditText::getKeyName(const juce::KeyPress& key, char (&buffer)[16])
{
    const int code = key.getKeyCode();
    const char* name = nullptr;
    if (code == juce::KeyPress::escapeKey)
        name = "escape";
    else if (code == juce::KeyPress::backspaceKey)
        name = "backspace";
    else if (code == juce::KeyPress::deleteKey)
        name = "delete";
    else if (code == juce::KeyPress::tabKey)
        name = "tab";
    else if (code == juce::KeyPress::returnKey)
        name = "return";
    else if (code == juce::KeyPress::leftKey)
        name = "left";
    else if (code == juce::KeyPress::rightKey)
        name = "right";
    if (name != nullptr)
    {
        snprintf(buffer, sizeof buffer, "%s", name);
        return buffer;
    }
    // A character the locale cannot encode gives an empty name.
    if (snprintf(buffer, sizeof buffer, "%lc", (wint_t) key.getTextCharacter()) < 0)
        buffer[0] = '\0';
    return buffer;
}

void KaEditText::commitText()
{
    juce::AudioProcessorParameter* param = BoundParameter(processor, paramIndex);
    if (param == nullptr)
        return;
    // Whatever the parser makes of the text is committed, a text without a
    // number included.
    const float v = param->getValueForText(text);
    param->setValue(v);
    // The field then shows the parameter's text for v, not what was typed; setEditText keeps caret
    // and selection within it.
    setEditText(ValueText(*param, v));
}

void KaEditText::centreVertically()
{
    setVJustify(justifyCentre);
}

void KaEditText::centreHorizontally()
{
    setHJustify(justifyCentre);
}

//==============================================================================
void KaEditText::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    if (e.getNumberOfClicks() == 2)
    {
        setSelection(0, -1);
    }
    else
    {
        const int i = getCharIndexAt(juce::roundToInt(e.position.x));
        if (e.mods.isShiftDown())
        {
            setSelection(anchor, i);
        }
        else
        {
            // Clears the old selection, then sets caret and anchor to the click, because
            // setSelection(0, 0) leaves both at 0; mouseDrag extends from this anchor.
            setSelection(0, 0);
            caretPos = i;
            anchor = i;
        }
    }
    grabKeyboardFocus();
}

void KaEditText::mouseDrag(const juce::MouseEvent& e)
{
    if (isEnabled())
        setSelection(anchor, getCharIndexAt(e.x));
}

void KaEditText::mouseUp(const juce::MouseEvent&) {}

void KaEditText::paint(juce::Graphics& g)
{
    if (font == nullptr)
        return;
    const juce::Point<int> origin = getTextOrigin();
    if (hasSelection())
    {
        int32_t x = origin.x;
        int i = 0;
        for (auto p = text.getCharPointer(); !p.isEmpty(); ++i)
        {
            const KaBitmapFont* f = isInSelection(i) && selectionFont != nullptr ? selectionFont : font;
            const auto code = (int32_t) p.getAndAdvance();
            f->drawChar(g, x, origin.y, code);
            // Advances by the normal font even for selected glyphs, so they stay where
            // widthOfChars and getCharIndexAt expect them.
            x += font->getCharWidth(code);
        }
    }
    else
    {
        KaStaticText::paint(g);
    }
    if (hasFocus)
    {
        g.setColour(juce::Colour(caretPhase != 0 ? caretLight : caretDark));
        g.fillRect(origin.x + widthOfChars(caretPos), 0, 2, font->getHeight());
    }
}

bool KaEditText::keyPressed(const juce::KeyPress& key)
{
    if (KaLogOn(kaLogInfo))
    {
        char name[16];
        KaLogInfo(tag, "keyPressed: %d (%s)", key.getKeyCode(), getKeyName(key, name));
    }
    // Still reports the key as used, so a disabled field passes none on to its parents.
    if (!isEnabled())
        return true;

    const int code = key.getKeyCode();
    const bool shift = key.getModifiers().isShiftDown();
    if (isEditKey(key))
    {
        if (hasSelection())
            deleteSelection();
        insertCharacter(key.getTextCharacter());
    }
    else if (code == juce::KeyPress::backspaceKey)
    {
        if (hasSelection())
            deleteSelection();
        else
            deleteBackward();
    }
    else if (code == juce::KeyPress::deleteKey)
    {
        if (hasSelection())
            deleteSelection();
        else
            deleteForward();
    }
    else if (code == juce::KeyPress::tabKey)
    {
        // Committed before the focus moves, as focusLost commits nothing; Shift+Tab goes
        // backwards.
        commitText();
        moveKeyboardFocusToSibling(!shift);
    }
    else if (code == juce::KeyPress::returnKey || code == juce::KeyPress::escapeKey)
    {
        commitText();
        juce::Component::unfocusAllComponents();
    }
    else if (code == juce::KeyPress::leftKey)
    {
        if (shift)
        {
            // A new selection starts at the caret; an existing one keeps its anchor. From caret 3,
            // Shift+Left twice selects 2..3, then 1..3.
            if (!hasSelection())
                anchor = caretPos;
            moveCaretLeft();
            setSelection(anchor, caretPos);
        }
        else if (hasSelection())
        {
            const int oldStart = selStart;
            setSelection(0, 0);
            caretPos = oldStart;
        }
        else
        {
            moveCaretLeft();
        }
    }
    else if (code == juce::KeyPress::rightKey)
    {
        if (shift)
        {
            if (!hasSelection())
                anchor = caretPos;
            moveCaretRight();
            setSelection(anchor, caretPos);
        }
        else if (hasSelection())
        {
            // Without Shift the selection collapses to its end, and to its start for Left: 2..5
            // gives 5 here and 2 there.
            const int oldEnd = selEnd;
            setSelection(0, 0);
            caretPos = oldEnd;
        }
        else
        {
            moveCaretRight();
        }
    }
    repaint();
    return true;
}

void KaEditText::focusGained(FocusChangeType cause)
{
    if (KaLogOn(kaLogInfo))
        KaLogInfo(tag, "focusGained cause %d this %p", (int) cause, (void*) this);
    // Only Tab selects the whole text; after a click the caret stays where mouseDown put it.
    if (cause == focusChangedByTabKey)
        setSelection(0, -1);
    if (!hasFocus)
        repaint();
    hasFocus = true;
    caretPhase = 1;
    // Restarted so that the caret shows light for a whole period first.
    startTimer(blinkPeriodMs);
}

void KaEditText::focusLost(FocusChangeType cause)
{
    if (KaLogOn(kaLogInfo))
        KaLogInfo(tag, "focusLost cause %d this %p", (int) cause, (void*) this);
    stopTimer();
    // Sends the caret to 0 as well as dropping the selection.
    setSelection(0, 0);
    if (hasFocus)
        repaint();
    hasFocus = false;
    repaint();
}

void KaEditText::timerCallback()
{
    caretPhase = caretPhase == 0 ? 1 : 0;
    if (hasFocus)
        repaint();
}
