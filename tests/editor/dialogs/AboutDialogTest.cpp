// The About window: the product line and build date, the logo drawn into
// its place, every way of closing with its result (delivered after the
// window has gone), and an owner that goes while it is open.

#include "editor/dialogs/AboutDialog.h"
#include "plugin/product/ProductTexts.h"
#include "tests/editor/EditorFixture.h"
#include "tests/editor/dialogs/DialogTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using dialogtest::topModal;

namespace
{
// Gives each test its own processor and owner component. The launch callback captures the fixture,
// so the dialog must be closed before the fixture dies; TearDown() sees to that.
struct AboutDialogTest : testing::Test
{
    std::unique_ptr<OrvProcessor> processor = editortest::makeProcessor();
    std::unique_ptr<juce::Component> owner = std::make_unique<juce::Component>();
    // Empty until the callback has run, which lets a test tell "no report" from a result of 0.
    std::optional<int> result;
    bool windowGone = false;

    AboutDialog* open()
    {
        AboutDialog::launch(*processor, owner.get(), [this](int r) {
            result = r;
            // Looked up inside the callback, because the order is what is tested: the window must
            // already be off the desktop when the result arrives.
            windowGone = dialogtest::findWindow<AboutDialog>() == nullptr;
        });
        // Null when no modal window is up or it is of another class, so callers assert on it
        // before use.
        return dynamic_cast<AboutDialog*>(topModal());
    }

    void TearDown() override
    {
        // Deleting the owner takes an open window with it, even after a failed assertion; the loop
        // then runs until no modal window is left.
        owner.reset();
        dialogtest::allClosed();
    }
};
} // namespace

TEST_F(AboutDialogTest, ShowsTheProductLineTheBuildDateAndTheLogo)
{
    AboutDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getName(), "About");
    EXPECT_TRUE(dialog->isAlwaysOnTop());
    AboutComponent& c = *dialog->content;
    EXPECT_EQ(c.getWidth(), 348);
    EXPECT_EQ(c.getHeight(), 272);
    EXPECT_EQ(c.productLabel->getText(), getProductDescription(*processor));
    EXPECT_TRUE(c.productLabel->getText().startsWith("Orvessa v1.06 "));
    EXPECT_EQ(c.buildDateLabel->getText(), "Build date: " + getBuildDate());
    EXPECT_EQ(c.productLabel->getBounds(), juce::Rectangle<int>(32, 146, 300, 24));
    EXPECT_EQ(c.buildDateLabel->getBounds(), juce::Rectangle<int>(32, 168, 300, 24));
    EXPECT_EQ(c.okButton->getButtonText(), "OK");
    EXPECT_EQ(c.okButton->getBounds(), juce::Rectangle<int>(137, 232, 79, 24));

    // The 254 x 114 logo lands unscaled at (44, 13); around it the
    // background shows.
    ASSERT_TRUE(c.logo.isValid());
    EXPECT_EQ(c.logo.getWidth(), 254);
    EXPECT_EQ(c.logo.getHeight(), 114);
    const juce::Image shot = guitest::snapshot(c);
    const juce::Colour background(0xFF323E44);
    // One point left of the logo's edge at x = 44 and one above its top at y = 13.
    EXPECT_EQ(shot.getPixelAt(20, 60), background);
    EXPECT_EQ(shot.getPixelAt(170, 8), background);
    int drawn = 0;
    // Samples every second pixel, 127 across by 57 down, or 7239 points. More than 100 must differ
    // from the background, which shows that something visible was drawn.
    for (int y = 13; y < 13 + 114; y += 2)
        for (int x = 44; x < 44 + 254; x += 2)
            drawn += shot.getPixelAt(x, y) != background ? 1 : 0;
    EXPECT_GT(drawn, 100);
    // Compares fully opaque logo pixels alone, since translucent ones are blended with the
    // background and need not match the source.
    for (int y = 0; y < 114; y += 3)
        for (int x = 0; x < 254; x += 3)
            if (c.logo.getPixelAt(x, y).getAlpha() == 255)
                ASSERT_EQ(shot.getPixelAt(44 + x, 13 + y), c.logo.getPixelAt(x, y)) << x << ", " << y;
}

TEST_F(AboutDialogTest, EveryWayOfClosingGivesItsResultAfterTheWindowHasGone)
{
    struct Case
    {
        const char* what;
        std::function<void(AboutDialog&)> close;
        int result;
    };
    // Confirming with OK or Return, with or without Shift, gives 1; the other ways give 0.
    const Case cases[] = {
        { "OK", [](AboutDialog& d) { dialogtest::click(*d.content->okButton); }, 1 },
        { "Return", [](AboutDialog& d) { EXPECT_TRUE(d.keyPressed(juce::KeyPress(juce::KeyPress::returnKey))); }, 1 },
        { "Return with a modifier",
          [](AboutDialog& d) {
              d.keyPressed(juce::KeyPress(juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0));
          },
          1 },
        { "a click on the logo",
          [](AboutDialog& d) { d.content->mouseDown(dialogtest::doubleClickOn(*d.content)); }, 0 },
        { "the close button", [](AboutDialog& d) { d.closeButtonPressed(); }, 0 },
        { "Escape", [](AboutDialog& d) { EXPECT_TRUE(d.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey))); }, 0 },
    };
    for (const Case& c : cases)
    {
        // A result left from the previous case would end the wait below at once. windowGone needs
        // no reset because the callback assigns it each time.
        result.reset();
        AboutDialog* dialog = open();
        ASSERT_NE(dialog, nullptr) << c.what;
        // A key without a meaning here is not consumed, and the dialog stays open for the closing
        // step that follows.
        EXPECT_FALSE(dialog->keyPressed(juce::KeyPress('a'))) << c.what;
        c.close(*dialog);
        ASSERT_TRUE(guitest::pumpUntil([this] { return result.has_value(); })) << c.what;
        EXPECT_EQ(*result, c.result) << c.what;
        EXPECT_TRUE(windowGone) << c.what;
    }
}

TEST_F(AboutDialogTest, TheWindowGoesWithItsOwnerAndReportsNothing)
{
    ASSERT_NE(open(), nullptr);
    owner.reset();
    // Checked without running the loop first: the window goes during the owner's deletion, not in
    // a later message.
    EXPECT_EQ(dialogtest::findWindow<AboutDialog>(), nullptr);
    EXPECT_TRUE(dialogtest::allClosed());
    // Gives a late callback the chance to arrive before its absence is checked.
    guitest::pump(20);
    EXPECT_FALSE(result.has_value());
}
