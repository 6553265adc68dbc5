/*
 * Cuts new input to the bytes left free by the text around the selection.
 */
#include "editor/dialogs/Utf8ByteLimit.h"

juce::String Utf8ByteLimit::filterNewText(juce::TextEditor& editor, const juce::String& newInput)
{
    const juce::String text = editor.getText();
    const juce::Range<int> replaced = editor.getHighlightedRegion();
    const int staying = (int) (text.substring(0, replaced.getStart()).getNumBytesAsUTF8() +
                               text.substring(replaced.getEnd()).getNumBytesAsUTF8());
    // With maxBytes 8 and 4 bytes staying, room is 4: characters of 1, 2, 1 and 1 bytes leave 3,
    // 1, 0 and -1, so three are kept.
    int room = maxBytes - staying;
    int characters = 0;
    for (auto p = newInput.getCharPointer(); !p.isEmpty(); ++characters)
    {
        room -= (int) juce::CharPointer_UTF8::getBytesRequiredFor(p.getAndAdvance());
        if (room < 0)
            break;
    }
    return newInput.substring(0, characters);
}
