// The editable value text: the commit to its parameter through the
// parameter's parser (with and without units, texts that hold no number),
// Escape, the caret and selection keys, mouse hit-testing and
// justification, drawing of the selection and the caret, text outside ASCII,
// the focus with its blinking caret, and a disabled field.

#include "editor/framework/KaEditText.h"
#include "editor/framework/KaEditor.h"
#include "engine/base/KaLog.h"
#include "tests/editor/EditorFixture.h"
#include "tests/editor/framework/GlyphRowFont.h"
#include "tests/support/GuiTest.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using editortest::ParameterEar;
using glyphtest::glyphAt;
using glyphtest::glyphHeight;

namespace
{
// The green level of the second glyph row, the one loaded as the selection font. fontAt tells the
// two fonts apart by this value alone, so the glyphs must reach the image unblended and the text
// font's row must have another green.
constexpr juce::uint8 selectionTint = 200;
// Parameters chosen for their different texts: drive shows a bare number and clamps at 0 and 10,
// the output gain adds "dB" and clamps at -12, and the third reads and shows "On" and "Off"
// through its unit type.
constexpr int driveIndex = 1, outGainIndex = 2, fatIndex = 7;

// A key press as a printable key gives it, with the character both as key code and as text
// character. Inserting depends on the text character: a press with the same kind of code but
// character 0 inserts nothing.
juce::KeyPress charKey(juce::juce_wchar c)
{
    return juce::KeyPress((int) c, juce::ModifierKeys(), c);
}

// A key press without a text character, for keys that are known by their code.
juce::KeyPress key(int code, bool shift = false)
{
    return juce::KeyPress(code, shift ? juce::ModifierKeys::shiftModifier : 0, 0);
}

// Decodes the UTF-8 before sending, so "é" arrives as one key press and not as two bytes. The
// characters go in at the caret or replace the selection, so a test that wants the typed text
// alone must select the old text first.
void type(KaEditText& field, const char* utf8)
{
    const juce::String s = juce::String::fromUTF8(utf8);
    for (auto p = s.getCharPointer(); !p.isEmpty();)
        field.keyPressed(charKey(p.getAndAdvance()));
}

// A left-button press at x in the component's own coordinates. The tests hand it straight to the
// mouse methods, so x may lie outside the component, which is how positions beyond either end of
// the text are tried. A click count of 2 makes it a double click.
juce::MouseEvent mouseAt(juce::Component& c, float x, int clicks = 1, bool shift = false)
{
    const juce::Point<float> pos(x, 4.0f);
    const auto mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier |
                                         (shift ? juce::ModifierKeys::shiftModifier : 0));
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), pos, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                            0.0f, &c, &c, now, pos, now, clicks, false);
}

/** Who drew the pixel: -1 nothing, 0 the text font, 1 the selection font. */
int fontAt(const juce::Image& image, int x, int y)
{
    const juce::Colour c = image.getPixelAt(x, y);
    // The alpha test has to come first: an undrawn pixel is transparent with green 0 and would
    // otherwise be reported as the text font.
    if (c.getAlpha() == 0)
        return -1;
    return c.getGreen() == selectionTint ? 1 : 0;
}

// Owns what the fields are given as raw pointers: both fonts and the processor. A field that is
// local to a test is destroyed before the fixture, so those pointers stay valid for its whole
// life.
struct EditTextTest : testing::Test
{
    juce::TemporaryFile folderName;
    // TemporaryFile only picks a unique name; SetUp makes a directory of it and TearDown removes
    // that with the font images in it. The initialiser reads folderName, which therefore has to be
    // declared first.
    juce::File folder = folderName.getFile();
    std::unique_ptr<KaBitmapFont> font, selFont;
    std::unique_ptr<OrvProcessor> processor = editortest::makeProcessor();

    void SetUp() override
    {
        ASSERT_TRUE(folder.createDirectory());
        font = std::make_unique<KaBitmapFont>(glyphtest::writeGlyphRow(folder));
        selFont = std::make_unique<KaBitmapFont>(glyphtest::writeGlyphRow(folder, "selection.png", selectionTint));
    }
    void TearDown() override { folder.deleteRecursively(); }

    /** A field of 120 x 16, left and top justified, over no parameter. */
    std::unique_ptr<KaEditText> makeField(const char* utf8, int paramIndex = -1)
    {
        // With no index the field gets a null processor, so a commit has nothing to write to. Left
        // and top justification puts the text origin at 0, 0, which lets the tests use text
        // offsets directly as pixel positions.
        auto field = std::make_unique<KaEditText>(font.get(), selFont.get(),
                                                  paramIndex >= 0 ? processor.get() : nullptr, paramIndex);
        field->setSize(120, 16);
        field->setHJustify(0);
        field->setVJustify(0);
        // Null and "" differ: null leaves the text that the constructor took from the parameter,
        // "" empties the field.
        if (utf8 != nullptr)
            field->setEditText(juce::String::fromUTF8(utf8));
        return field;
    }

    float plainOf(int index) { return processor->getParameterAt(index)->getPlainValue(); }

    /** Puts the field on a showing window: a click reaches only a field on
        the screen, and takes the keyboard focus for it. */
    void show(KaEditText& field)
    {
        // A test may call this for several fields in turn, as the justification test does, so the
        // window is put on the desktop once and then reused. It does not own the fields; a
        // destroyed field leaves its parent by itself.
        if (!window.isOnDesktop())
        {
            window.setSize(300, 40);
            window.addToDesktop(0);
            window.setVisible(true);
        }
        window.addAndMakeVisible(field);
        EXPECT_TRUE(field.isShowing());
    }

    // Declared last and so destroyed first, while the fonts and the processor still exist.
    juce::Component window;
};

/** A showing window (an editor, whose focus traverser the product uses) with
    two fields side by side. */
struct FocusWindow
{
    FocusWindow(EditTextTest& t) : editor(*t.processor)
    {
        editor.setSize(300, 40);
        for (int i = 0; i < 2; ++i)
        {
            // Both fields edit the same parameter, so one plain value shows which field committed
            // last. Each field holds its own text while it is being edited.
            fields[i] = std::make_unique<KaEditText>(t.font.get(), t.selFont.get(), t.processor.get(), driveIndex);
            // The fields cover x 10 to 129 and 150 to 269, without overlap inside the 300 pixels
            // of the editor.
            fields[i]->setBounds(10 + 140 * i, 10, 120, 16);
            editor.addAndMakeVisible(*fields[i]);
        }
        editor.addToDesktop(0);
        editor.setVisible(true);
        // Focus can be taken only by a component that is showing, so the constructor waits for the
        // native window. The check is an EXPECT because googletest's fatal assertions cannot be
        // used in a constructor.
        EXPECT_TRUE(guitest::pumpUntil([this] { return editor.isShowing() && editor.getPeer() != nullptr; }));
    }
    // The body runs before the members are destroyed, so the editor is off the desktop when first
    // the fields and then the editor itself go.
    ~FocusWindow() { editor.removeFromDesktop(); }

    /** Gives the field the focus as a click would. */
    bool focus(KaEditText& f)
    {
        // 200 lies to the right of the 120 pixel wide field, so the caret lands behind the last
        // character in any justification and nothing is selected. Tests that type afterwards have
        // to select the old text themselves.
        f.mouseDown(mouseAt(f, 200.0f));
        // The focus may arrive only once messages are handled, hence the pumping. The argument
        // false asks about the field itself and leaves its children out.
        return guitest::pumpUntil([&f] { return f.hasKeyboardFocus(false); });
    }

    KaEditor editor;
    std::unique_ptr<KaEditText> fields[2];
};
} // namespace

// Runs the whole commit path for each row: the old text is removed, the new one typed, and Return
// sends it through the parameter's parser and shows the resulting value again. Typing "12" into
// drive, for example, gives the plain value 10 and the text "10.0".
TEST_F(EditTextTest, ReturnCommitsTheTypedTextThroughTheParametersParser)
{
    struct Case
    {
        int index;
        float start;          // the parameter beforehand
        const char* typed;
        float plain;          // the parameter afterwards
        const char* shown;    // the field afterwards
    };
    const Case cases[] = {
        { outGainIndex, 0.0f, "3", 3.0f, "3.0 dB" },          // a parameter with units
        { outGainIndex, 0.0f, "Gain: -4.5 dB", -4.5f, "-4.5 dB" },
        { outGainIndex, 0.0f, "-20", -12.0f, "-12.0 dB" },    // clamped to the range
        { driveIndex, 5.0f, "7.5", 7.5f, "7.5" },             // and one without
        { driveIndex, 5.0f, "12", 10.0f, "10.0" },
        { fatIndex, 0.0f, "on", 1.0f, "On" },                 // the unit type's own parser
        { fatIndex, 1.0f, "xyz", 0.0f, "Off" },               // reads every text
        // No number in the text: what the parser makes of it (0, clamped).
        { driveIndex, 5.0f, "abc", 0.0f, "0.0" },
        { outGainIndex, 2.0f, "+3", 0.0f, "0.0 dB" },
        { driveIndex, 5.0f, "", 0.0f, "0.0" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        processor->setParamValue(c.index, c.start);
        auto field = makeField(nullptr, c.index);
        // Starts listening after the start value has been set, so whatever it records would come
        // from the edit or the commit.
        ParameterEar ear(processor->getParameterAt(c.index));
        // The old text has to be removed with a key of its own: in the row that types nothing, the
        // field would otherwise still hold the parameter's text and the commit would not be given
        // an empty one.
        field->setSelection(0, -1);
        field->keyPressed(key(juce::KeyPress::backspaceKey));
        type(*field, c.typed);
        field->keyPressed(key(juce::KeyPress::returnKey));
        EXPECT_FLOAT_EQ(plainOf(c.index), c.plain);
        EXPECT_EQ(field->getText(), c.shown);
        // The commit writes the value alone: no gesture, no listener.
        EXPECT_TRUE(ear.values.empty());
        EXPECT_TRUE(ear.gestures.empty());
    }
}

TEST_F(EditTextTest, ShowsItsParametersTextAndCommitsNowhereWithoutOne)
{
    processor->setParamValue(outGainIndex, 2.0f);
    EXPECT_EQ(makeField(nullptr, outGainIndex)->getText(), "2.0 dB");

    const auto before = processor->getParameterAt(outGainIndex)->getValue();
    // The processor is there but has no parameter at these indices. Return must then leave "7" as
    // typed; a commit that reached a parameter would show the text formatted anew, as "3" becomes
    // "3.0 dB" in the output gain.
    for (int index : { -1, 8, 1000 })
    {
        KaEditText field(font.get(), selFont.get(), processor.get(), index);
        EXPECT_EQ(field.getText(), "");
        type(field, "7");
        field.keyPressed(key(juce::KeyPress::returnKey));
        EXPECT_EQ(field.getText(), "7");
    }
    // The opposite case: a valid index but no processor. The closing comparison with the value
    // read beforehand shows that the output gain was not written by any of these fields.
    KaEditText unbound(font.get(), selFont.get(), nullptr, outGainIndex);
    type(unbound, "7");
    unbound.commitText();
    EXPECT_EQ(unbound.getText(), "7");
    EXPECT_EQ(processor->getParameterAt(outGainIndex)->getValue(), before);
}

TEST_F(EditTextTest, EscapeCommitsExactlyLikeReturnAndLeavesTheField)
{
    for (int code : { juce::KeyPress::returnKey, juce::KeyPress::escapeKey })
    {
        SCOPED_TRACE(code == juce::KeyPress::escapeKey ? "escape" : "return");
        // Set before the window is built, because the fields take their text from the parameter
        // when they are constructed.
        processor->setParamValue(driveIndex, 5.0f);
        FocusWindow window(*this);
        KaEditText& field = *window.fields[0];
        ASSERT_EQ(field.getText(), "5.0");
        ASSERT_TRUE(window.focus(field));
        ParameterEar ear(processor->getParameterAt(driveIndex));
        field.setSelection(0, -1);
        type(field, "9");
        field.keyPressed(key(code));
        EXPECT_FLOAT_EQ(plainOf(driveIndex), 9.0f);
        EXPECT_EQ(field.getText(), "9.0");
        EXPECT_TRUE(ear.values.empty());
        EXPECT_TRUE(ear.gestures.empty());
        // The field loses the focus to no component.
        EXPECT_FALSE(field.getHasFocus());
        EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), nullptr);
    }
}

TEST_F(EditTextTest, CaretAndSelectionKeys)
{
    enum Op
    {
        Type5,
        Backspace,
        Delete,
        Left,
        Right,
        ShiftLeft,
        ShiftRight,
        Up
    };
    struct Case
    {
        const char* name;
        // The order matters, since the caret is the end that moves: anchor 1 with caret 3 selects
        // the same characters as anchor 3 with caret 1, but Shift+Left would shrink the one and
        // extend the other.
        int anchor, caret;  // the selection beforehand (anchor == caret: none)
        std::vector<Op> ops;
        const char* text;
        int wantCaret, wantStart, wantEnd;  // start = end: no selection
    };
    // The row that goes back over the anchor runs like this: from 1, Shift+Right puts the caret at
    // 2 and selects 1 to 2; the first Shift+Left brings it to 1, where the selection is empty; the
    // second takes it to 0 and selects 0 to 1. The anchor stays at 1 throughout.
    const Case cases[] = {
        { "typing replaces the selection", 0, 2, { Type5 }, "53", 1, 0, 0 },
        { "backspace before the caret", 1, 1, { Backspace }, "23", 0, 0, 0 },
        { "delete after the caret", 1, 1, { Delete }, "13", 1, 0, 0 },
        { "backspace removes the selection", 1, 3, { Backspace }, "1", 1, 0, 0 },
        { "delete removes the selection", 0, 2, { Delete }, "3", 0, 0, 0 },
        { "left ends a selection at its start", 1, 3, { Left }, "123", 1, 0, 0 },
        { "right ends a selection at its end", 1, 3, { Right }, "123", 3, 0, 0 },
        { "shift+right twice from 0", 0, 0, { ShiftRight, ShiftRight }, "123", 2, 0, 2 },
        { "shift+left from the end", 3, 3, { ShiftLeft }, "123", 2, 2, 3 },
        { "shift+left back over the anchor", 1, 1, { ShiftRight, ShiftLeft, ShiftLeft }, "123", 0, 0, 1 },
        { "left and right move the caret", 1, 1, { Right, Right, Left }, "123", 2, 0, 0 },
        // At the ends nothing changes.
        { "backspace at 0", 0, 0, { Backspace }, "123", 0, 0, 0 },
        { "left at 0", 0, 0, { Left }, "123", 0, 0, 0 },
        { "delete at the end", 3, 3, { Delete }, "123", 3, 0, 0 },
        { "right at the end", 3, 3, { Right }, "123", 3, 0, 0 },
        { "another key", 1, 1, { Up }, "123", 1, 0, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto field = makeField("123");
        field->setSelection(c.anchor, c.caret);
        for (Op op : c.ops)
        {
            switch (op)
            {
                case Type5: field->keyPressed(charKey('5')); break;
                case Backspace: field->keyPressed(key(juce::KeyPress::backspaceKey)); break;
                case Delete: field->keyPressed(key(juce::KeyPress::deleteKey)); break;
                case Left: field->keyPressed(key(juce::KeyPress::leftKey)); break;
                case Right: field->keyPressed(key(juce::KeyPress::rightKey)); break;
                case ShiftLeft: field->keyPressed(key(juce::KeyPress::leftKey, true)); break;
                case ShiftRight: field->keyPressed(key(juce::KeyPress::rightKey, true)); break;
                // A key without an effect in the field is still reported as handled, so it does
                // not travel on to the parent component.
                case Up: EXPECT_TRUE(field->keyPressed(key(juce::KeyPress::upKey))); break;
            }
        }
        EXPECT_EQ(field->getText(), c.text);
        EXPECT_EQ(field->getCaretPos(), c.wantCaret);
        EXPECT_EQ(field->hasSelection(), c.wantStart != c.wantEnd);
        // The bounds are compared only where a selection exists. The 0, 0 in the other rows means
        // "none" and says nothing about what getSelStart and getSelEnd return then.
        if (field->hasSelection())
        {
            EXPECT_EQ(field->getSelStart(), c.wantStart);
            EXPECT_EQ(field->getSelEnd(), c.wantEnd);
        }
    }
    // Shift+Right from 0 keeps the anchor at 0.
    auto field = makeField("123");
    field->keyPressed(key(juce::KeyPress::rightKey, true));
    field->keyPressed(key(juce::KeyPress::rightKey, true));
    EXPECT_EQ(field->getAnchor(), 0);
}

TEST_F(EditTextTest, SelectionAndEditKeyRules)
{
    auto field = makeField("12345");
    // -1, or anything beyond the text, stands for its end.
    field->setSelection(0, -1);
    EXPECT_EQ(field->getSelStart(), 0);
    EXPECT_EQ(field->getSelEnd(), 5);
    EXPECT_EQ(field->getCaretPos(), 5);
    // The first argument is the anchor and the second the caret, in either order, while the start
    // and end come back sorted. The end is exclusive: 1 to 4 covers the characters 1, 2 and 3, so
    // 4 is outside.
    field->setSelection(4, 1);
    EXPECT_EQ(field->getSelStart(), 1);
    EXPECT_EQ(field->getSelEnd(), 4);
    EXPECT_EQ(field->getCaretPos(), 1);
    EXPECT_EQ(field->getAnchor(), 4);
    EXPECT_TRUE(field->isInSelection(1));
    EXPECT_FALSE(field->isInSelection(4));
    field->setSelection(9, 2);
    EXPECT_EQ(field->getSelEnd(), 5);
    field->setSelection(0, 0);
    EXPECT_FALSE(field->hasSelection());
    EXPECT_EQ(field->getCaretPos(), 0);

    // A shorter text pulls a caret or selection beyond its end back to it.
    field->setSelection(2, 5);
    // The new text has length 2, so the caret is pulled from 5 to 2. The anchor already is at 2,
    // and the selection becomes empty.
    field->setEditText("12");
    EXPECT_EQ(field->getCaretPos(), 2);
    EXPECT_EQ(field->getSelStart(), 2);
    EXPECT_EQ(field->getSelEnd(), 2);

    struct KeyCase
    {
        juce::KeyPress key;
        bool edit;
        const char* name;
    };
    // Keypad keys have key codes of their own, different from their characters. The digit, the
    // point and the minus count as editing keys, whereas the plus has a name but does not edit. A
    // key the table of names does not know, such as Up, gives an empty name.
    const KeyCase keys[] = {
        { charKey('a'), true, "a" },
        { charKey(' '), true, " " },
        { charKey('~'), true, "~" },
        { juce::KeyPress(juce::KeyPress::numberPad5, 0, '5'), true, "5" },
        { juce::KeyPress(juce::KeyPress::numberPadDecimalPoint, 0, '.'), true, "." },
        { juce::KeyPress(juce::KeyPress::numberPadSubtract, 0, '-'), true, "-" },
        { juce::KeyPress(juce::KeyPress::numberPadAdd, 0, '+'), false, "+" },
        { key(juce::KeyPress::escapeKey), false, "escape" },
        { key(juce::KeyPress::backspaceKey), false, "backspace" },
        { key(juce::KeyPress::deleteKey), false, "delete" },
        { key(juce::KeyPress::tabKey), false, "tab" },
        { key(juce::KeyPress::returnKey), false, "return" },
        { key(juce::KeyPress::leftKey), false, "left" },
        { key(juce::KeyPress::rightKey), false, "right" },
        { key(juce::KeyPress::upKey), false, "" },
    };
    for (const KeyCase& k : keys)
    {
        char buffer[16];
        EXPECT_EQ(KaEditText::isEditKey(k.key), k.edit) << k.name;
        EXPECT_STREQ(KaEditText::getKeyName(k.key, buffer), k.name);
    }

    // A key with a code in the editing range but no character inserts
    // nothing (and the caret stays inside the text).
    field->setEditText("12");
    field->setSelection(2, 2);
    field->keyPressed(juce::KeyPress('a', juce::ModifierKeys::ctrlModifier, 0));
    EXPECT_EQ(field->getText(), "12");
    EXPECT_EQ(field->getCaretPos(), 2);
}

TEST_F(EditTextTest, LogsKeysAtInfoLevel)
{
    // Captures from before the field is built, so the count of two also shows that neither
    // building the field nor handling the keys logs anything else at this level. The number in a
    // line is the key code, 120 for 'x', followed by the name getKeyName gives.
    LogCapture log(kaLogInfo);
    auto field = makeField("1");
    field->keyPressed(key(juce::KeyPress::escapeKey));
    field->keyPressed(charKey('x'));
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "KaComponents keyPressed: 27 (escape)\n");
    EXPECT_EQ(lines[1], "KaComponents keyPressed: 120 (x)\n");
}

TEST_F(EditTextTest, MouseClicksFindTheNearestCaretPositionInEveryJustification)
{
    // "123" is 18 pixels wide: each digit 6, so a click left of a glyph's
    // middle goes before it, from the middle on after it.
    struct Case
    {
        int justify;
        // Where the 18 pixel wide text begins in the 120 pixel wide field: 0 on the left, (120 -
        // 18) / 2 = 51 centred, 120 - 18 = 102 on the right.
        int origin;
    };
    for (const Case j : { Case{ 0, 0 }, Case{ 1, 51 }, Case{ 2, 102 } })
    {
        SCOPED_TRACE(j.justify);
        auto field = makeField("123");
        show(*field);
        field->setHJustify(j.justify);
        EXPECT_EQ(field->getTextOrigin().x, j.origin);
        if (j.justify == 2)
            EXPECT_EQ(field->getTextOrigin().x + font->getTextWidth("123"), field->getWidth());
        // Offsets from the text's origin. The digits' middles are at 3, 9 and 15, and each is
        // tried together with the pixel before it: 8 still gives position 1 and 9 gives 2. The
        // offsets -50 and 500 lie beyond the text and give its first and last position.
        const std::pair<int, int> clicks[] = { { -50, 0 }, { 2, 0 }, { 3, 1 }, { 8, 1 }, { 9, 2 },
                                               { 14, 2 }, { 15, 3 }, { 17, 3 }, { 500, 3 } };
        for (auto [dx, want] : clicks)
        {
            EXPECT_EQ(field->getCharIndexAt(j.origin + dx), want) << dx;
            field->mouseDown(mouseAt(*field, (float) (j.origin + dx)));
            EXPECT_EQ(field->getCaretPos(), want) << dx;
            EXPECT_FALSE(field->hasSelection());
        }
    }
    auto empty = makeField("");
    EXPECT_EQ(empty->getCharIndexAt(40), 0);

    // Vertical origin: (16 - 12) / 2 when centred, 16 - 12 at the end.
    auto field = makeField("1");
    field->centreVertically();
    EXPECT_EQ(field->getTextOrigin().y, 2);
    field->setVJustify(2);
    EXPECT_EQ(field->getTextOrigin().y, 4);
    field->centreHorizontally();
    EXPECT_EQ(field->getHJustify(), 1);
}

TEST_F(EditTextTest, ShiftClickDragAndDoubleClickSelect)
{
    auto field = makeField("12345");
    show(*field);
    field->mouseDown(mouseAt(*field, 7.0f));            // caret 1, anchor 1
    // The digits are 6 wide, so 7 is left of the second digit's middle at 9 and gives position 1,
    // and 22 is past the fourth digit's middle at 21 and gives 4.
    field->mouseDown(mouseAt(*field, 22.0f, 1, true));  // shift: to 4 from the anchor
    EXPECT_EQ(field->getSelStart(), 1);
    EXPECT_EQ(field->getSelEnd(), 4);
    EXPECT_EQ(field->getCaretPos(), 4);
    field->mouseDrag(mouseAt(*field, 0.0f));            // drag back over the anchor
    EXPECT_EQ(field->getSelStart(), 0);
    EXPECT_EQ(field->getSelEnd(), 1);
    EXPECT_EQ(field->getCaretPos(), 0);
    field->mouseUp(mouseAt(*field, 0.0f));
    EXPECT_EQ(field->getSelEnd(), 1);

    // A double click selects the whole text, wherever in it the click falls, and leaves the caret
    // at the end.
    field->mouseDown(mouseAt(*field, 7.0f, 2));
    EXPECT_EQ(field->getSelStart(), 0);
    EXPECT_EQ(field->getSelEnd(), 5);
    EXPECT_EQ(field->getCaretPos(), 5);
}

TEST_F(EditTextTest, TextOutsideAsciiIsEditedByWholeCharacters)
{
    // "é" is two bytes, drawn as one replacement glyph (7 wide), and the
    // caret goes before or after it, never between its bytes.
    auto field = makeField("a\xc3\xa9" "b");
    // The length counts characters, 3 here for 4 bytes. Caret and selection positions use the same
    // count.
    ASSERT_EQ(field->getText().length(), 3);
    // "a" covers 0 to 5, the replacement glyph 6 to 12 and "b" 13 to 18. Half of the 7 pixel glyph
    // is rounded down to 3, so its switch comes at 6 + 3 = 9, and that of "b" at 13 + 3 = 16.
    const std::pair<int, int> clicks[] = { { 2, 0 }, { 3, 1 }, { 8, 1 }, { 9, 2 }, { 15, 2 }, { 16, 3 } };
    for (auto [x, want] : clicks)
        EXPECT_EQ(field->getCharIndexAt(x), want) << x;

    field->setSelection(1, 1);
    field->keyPressed(key(juce::KeyPress::deleteKey));
    EXPECT_EQ(field->getText(), "ab");

    field->setEditText(juce::String::fromUTF8("a\xc3\xa9" "b"));
    field->setSelection(0, 0);
    field->keyPressed(key(juce::KeyPress::rightKey));
    field->keyPressed(key(juce::KeyPress::rightKey));
    EXPECT_EQ(field->getCaretPos(), 2);
    type(*field, "x");
    EXPECT_EQ(field->getText(), juce::String::fromUTF8("a\xc3\xa9" "xb"));
    // The first Backspace removes the "x", the second the "é" with both its bytes, which leaves
    // the caret at 1.
    field->keyPressed(key(juce::KeyPress::backspaceKey));
    field->keyPressed(key(juce::KeyPress::backspaceKey));
    EXPECT_EQ(field->getText(), "ab");
    EXPECT_EQ(field->getCaretPos(), 1);

    // A key that brings a character outside ASCII inserts it whole.
    field->keyPressed(juce::KeyPress('e', 0, 0xe9));
    EXPECT_EQ(field->getText(), juce::String::fromUTF8("a\xc3\xa9" "b"));
    EXPECT_EQ(field->getCaretPos(), 2);
    field->setSelection(1, 2);
    type(*field, "z");
    EXPECT_EQ(field->getText(), "azb");

    // Drawn, the selection is the one replacement glyph of "é", and the
    // caret after it stands at 6 + 7.
    field->setEditText(juce::String::fromUTF8("a\xc3\xa9" "b"));
    field->setSelection(1, 2);
    // Sets the focus state directly, so the caret is drawn without a window on the screen.
    field->setHasFocus(true);
    const juce::Image shot = guitest::snapshot(*field);
    EXPECT_EQ(fontAt(shot, 5, 6), 0);
    for (int x : { 6, 12 })
    {
        EXPECT_EQ(fontAt(shot, x, 6), 1) << x;
        EXPECT_EQ(glyphAt(shot, x, 6), '?' - 32) << x;
    }
    // The caret is two pixels wide and covers 13 and 14, the first columns of "b", so the glyph is
    // looked for at 15.
    EXPECT_EQ(glyphAt(shot, 15, 6), 'b' - 32);
    EXPECT_EQ(shot.getPixelAt(13, 0).getARGB(), KaEditText::caretLight);
    EXPECT_EQ(shot.getPixelAt(14, glyphHeight - 1).getARGB(), KaEditText::caretLight);
}

TEST_F(EditTextTest, PaintsTheSelectionInItsFontAndTheCaretWhileFocused)
{
    auto field = makeField("1234");
    field->setHJustify(2);  // text at 96..119
    field->setSelection(1, 3);
    field->setHasFocus(false);
    juce::Image shot = guitest::snapshot(*field);
    const int x0 = 96;
    // The text is 24 wide and starts at 120 - 24 = 96. The selection of characters 1 and 2 covers
    // the offsets 6 to 17; the checks take its first and last column and the neighbour at 18,
    // which is the "4" in the text font again.
    EXPECT_EQ(fontAt(shot, x0 + 0, 3), 0);
    EXPECT_EQ(fontAt(shot, x0 + 6, 3), 1);
    EXPECT_EQ(fontAt(shot, x0 + 17, 3), 1);
    EXPECT_EQ(fontAt(shot, x0 + 18, 3), 0);
    EXPECT_EQ(glyphAt(shot, x0 + 6, 3), '2' - 32);
    EXPECT_EQ(glyphAt(shot, x0 + 12, 3), '3' - 32);
    EXPECT_EQ(fontAt(shot, x0 - 1, 3), -1);  // no caret while unfocused

    // Focused: the caret (at 3, after "123") in the phase's colour, the
    // text without selection in the text font.
    field->setSelection(3, 3);
    field->setHasFocus(true);
    shot = guitest::snapshot(*field);
    EXPECT_EQ(shot.getPixelAt(x0 + 18, 0).getARGB(), KaEditText::caretLight);
    EXPECT_EQ(shot.getPixelAt(x0 + 19, 11).getARGB(), KaEditText::caretLight);
    EXPECT_EQ(fontAt(shot, x0 + 6, 3), 0);
    // Calls the timer's method by hand, so the phase changes at a known point without waiting.
    // Phase 1 is the light caret and 0 the dark one.
    field->timerCallback();
    EXPECT_EQ(field->getCaretPhase(), 0);
    shot = guitest::snapshot(*field);
    EXPECT_EQ(shot.getPixelAt(x0 + 18, 5).getARGB(), KaEditText::caretDark);
    field->timerCallback();
    EXPECT_EQ(field->getCaretPhase(), 1);
    // Moving the caret shows it light at once.
    field->timerCallback();
    field->keyPressed(key(juce::KeyPress::leftKey));
    EXPECT_EQ(field->getCaretPhase(), 1);
}

TEST_F(EditTextTest, FocusBlinksTheCaretAndTabCommitsAndMovesOn)
{
    FocusWindow window(*this);
    KaEditText& first = *window.fields[0];
    KaEditText& second = *window.fields[1];
    EXPECT_FALSE(first.isTimerRunning());

    // A click focuses at the clicked place and selects nothing.
    first.mouseDown(mouseAt(first, (float) (first.getTextOrigin().x + 4)));
    ASSERT_TRUE(guitest::pumpUntil([&] { return first.hasKeyboardFocus(false); }));
    EXPECT_TRUE(first.getHasFocus());
    EXPECT_EQ(first.getCaretPos(), 1);
    EXPECT_FALSE(first.hasSelection());
    EXPECT_TRUE(first.isTimerRunning());
    EXPECT_EQ(first.getTimerInterval(), KaEditText::blinkPeriodMs);
    EXPECT_EQ(first.getCaretPhase(), 1);
    ASSERT_TRUE(guitest::pumpUntil([&] { return first.getCaretPhase() == 0; }, 2000));
    ASSERT_TRUE(guitest::pumpUntil([&] { return first.getCaretPhase() == 1; }, 2000));

    // Tab commits and hands the focus on; arriving by Tab selects all.
    first.setSelection(0, -1);
    type(first, "2");
    first.keyPressed(key(juce::KeyPress::tabKey));
    EXPECT_FLOAT_EQ(plainOf(driveIndex), 2.0f);
    EXPECT_EQ(first.getText(), "2.0");
    ASSERT_TRUE(guitest::pumpUntil([&] { return second.hasKeyboardFocus(false); }));
    EXPECT_FALSE(first.getHasFocus());
    EXPECT_FALSE(first.isTimerRunning());
    EXPECT_FALSE(first.hasSelection());
    EXPECT_EQ(second.getSelStart(), 0);
    EXPECT_EQ(second.getSelEnd(), second.getText().length());

    // Shift+Tab commits and goes back; the focus lost to a click elsewhere
    // keeps the edited text uncommitted.
    type(second, "3");
    second.keyPressed(key(juce::KeyPress::tabKey, true));
    EXPECT_FLOAT_EQ(plainOf(driveIndex), 3.0f);
    ASSERT_TRUE(guitest::pumpUntil([&] { return first.hasKeyboardFocus(false); }));
    type(first, "7");
    // This focus comes from a click, which does not select, hence the explicit selection before
    // "4" is typed further down.
    ASSERT_TRUE(window.focus(second));
    EXPECT_EQ(first.getText(), "7");
    EXPECT_FLOAT_EQ(plainOf(driveIndex), 3.0f);

    // Return commits and leaves every field.
    second.setSelection(0, -1);
    type(second, "4");
    second.keyPressed(key(juce::KeyPress::returnKey));
    EXPECT_FLOAT_EQ(plainOf(driveIndex), 4.0f);
    EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), nullptr);
    EXPECT_FALSE(second.isTimerRunning());
}

TEST_F(EditTextTest, ADisabledFieldIgnoresClicksAndSwallowsKeys)
{
    FocusWindow window(*this);
    KaEditText& field = *window.fields[0];
    // A JUCE component counts as disabled when its parent is, so the field must behave the same
    // whichever of the two was switched off.
    for (bool parentDisabled : { false, true })
    {
        SCOPED_TRACE(parentDisabled);
        if (parentDisabled)
            window.editor.setEnabled(false);
        else
            field.setEnabled(false);
        // A place that the following events would change if they were obeyed: the clicks at 200
        // would move the caret to the end, the double click would select the text and the drag to
        // 0 would select backwards.
        field.setSelection(1, 1);
        field.mouseDown(mouseAt(field, 200.0f));
        field.mouseDown(mouseAt(field, 200.0f, 2));
        field.mouseDrag(mouseAt(field, 0.0f));
        EXPECT_EQ(field.getCaretPos(), 1);
        EXPECT_FALSE(field.hasSelection());
        // Leaves time for a focus change to arrive, so that the next check does not pass merely
        // because it came too early.
        guitest::pump(20);
        EXPECT_FALSE(field.hasKeyboardFocus(false));
        // The keys are reported as handled although they change nothing, so the parent does not
        // get them either.
        for (const juce::KeyPress& k : { charKey('9'), key(juce::KeyPress::backspaceKey),
                                         key(juce::KeyPress::returnKey), key(juce::KeyPress::leftKey) })
            EXPECT_TRUE(field.keyPressed(k));
        EXPECT_EQ(field.getText(), "5.0");
        EXPECT_EQ(field.getCaretPos(), 1);
        // Both are enabled again, whichever was disabled, so the second round tests the parent's
        // state alone.
        field.setEnabled(true);
        window.editor.setEnabled(true);
    }
}

TEST_F(EditTextTest, AFieldDestroyedWhileFocusedLeavesNoTimerBehind)
{
    FocusWindow window(*this);
    ASSERT_TRUE(window.focus(*window.fields[0]));
    window.fields[0].reset();
    // Pumps for longer than one blink period, so a timer that had outlived the field would fire
    // into the destroyed object here. The other field must still be able to take the focus
    // afterwards.
    guitest::pump(KaEditText::blinkPeriodMs + 100);
    EXPECT_TRUE(window.focus(*window.fields[1]));
}
