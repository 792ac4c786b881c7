// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/EULA.h"

#include "lookandfeel/Palette.h"
#include "settings/AgreementText.h"
#include "settings/OverlayTestSupport.h"

#include <algorithm>

namespace vellicor
{
namespace
{

using namespace overlaytest;

// Each test gets a fresh EULA on the overlay bounds, built over a settings file that the accepting
// tests expect to start unaccepted.
class EulaTest : public FreshHomeTest
{
protected:
    void SetUp() override
    {
        FreshHomeTest::SetUp();
        // Created ahead of the EULA, so the tests that read or compare the settings file find one
        // already there.
        SettingsFile::ensureSettingsFile();
        eula = std::make_unique<EULA>();
        eula->setBounds (overlayBounds);
        eula->setVisible (true);
    }

    void TearDown() override
    {
        // The overlay is destroyed before the base class tears down the home it works in.
        eula.reset();
        FreshHomeTest::TearDown();
    }

    // These look the controls up by the same ids that the layout test lists.
    juce::TextEditor& box() const { return childOf<juce::TextEditor> (*eula, "agreementBox"); }
    juce::Button& button (const char* id) const { return childOf<juce::Button> (*eula, id); }

    std::unique_ptr<EULA> eula;
};

TEST_F (EulaTest, ControlsSitWhereTheScreenPutsThem)
{
    // For each control, its expected bounds within overlayBounds and its text; the box is neither
    // a Button nor a Label, so its nullptr text is never compared.
    const struct
    {
        const char* id;
        juce::Rectangle<int> bounds;
        const char* text;
    } cases[] = {
        { "title", { 350, 20, 300, 22 }, "" },
        { "agreementBox", { 20, 20, 960, 552 }, nullptr },
        { "acceptButton", { 412, 592, 85, 22 }, "I Accept" },
        { "declineButton", { 503, 592, 85, 22 }, "I Decline" },
    };

    for (const auto& c : cases)
    {
        auto& control = childOf<juce::Component> (*eula, c.id);
        EXPECT_EQ (control.getBounds(), c.bounds) << c.id;

        // Only buttons and labels have their text checked here; the box's text has its own test.
        if (auto* asButton = dynamic_cast<juce::Button*> (&control))
            EXPECT_EQ (asButton->getButtonText(), c.text);
        else if (auto* asLabel = dynamic_cast<juce::Label*> (&control))
            EXPECT_EQ (asLabel->getText(), c.text);
    }
}

TEST_F (EulaTest, TheAgreementBoxIsReadOnlyAndScrollsThroughTheWholeText)
{
    auto& editor = box();
    const auto text = agreementText();

    // At over 5000 characters the text cannot fit the box, so the scrolling checks below have
    // something to scroll.
    EXPECT_GT (text.length(), 5000);
    EXPECT_FALSE (text.contains ("\r"));
    EXPECT_EQ (editor.getText(), text);
    EXPECT_TRUE (editor.isMultiLine());
    EXPECT_TRUE (editor.isReadOnly());
    EXPECT_FLOAT_EQ (editor.getFont().getHeight(), 17.5f);
    EXPECT_TRUE (coloursMatch (editor.findColour (juce::TextEditor::backgroundColourId),
                               juce::Colour::fromString (palette::headerColour)));

    // Typing changes nothing.
    editor.setHighlightedRegion ({ 0, 10 });
    // The first ten characters are selected, so a typed key, Delete or Return would replace them
    // if the box accepted edits.
    editor.keyPressed (juce::KeyPress ('x', {}, 'x'));
    editor.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
    editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (editor.getText(), text);

    // Far more text than fits: it scrolls, down to the last line.
    EXPECT_GT (editor.getTextHeight(), 4 * editor.getHeight());
    // The scrolling happens in a Viewport child of the editor; the loop keeps the last one it
    // finds.
    juce::Viewport* viewport = nullptr;

    for (auto* child : editor.getChildren())
        if (auto* asViewport = dynamic_cast<juce::Viewport*> (child))
            viewport = asViewport;

    ASSERT_NE (viewport, nullptr);
    EXPECT_TRUE (viewport->isVerticalScrollBarShown());
    editor.moveCaretToEnd();
    // Moving the caret to the end scrolls it into view, so the view's top must lie within two box
    // heights of the text's end; with a 552-pixel box and text height H, that means a view
    // position above H − 1104.
    EXPECT_GT (viewport->getViewPositionY(), editor.getTextHeight() - 2 * editor.getHeight());
}

TEST_F (EulaTest, AcceptingStoresTheAcceptanceAndACrLfCopyOfTheText)
{
    // Starting at 0 shows that the click caused the change to 1.
    ASSERT_EQ (SettingsFile::readAgreementAccepted(), 0);
    // onClick is called directly, so no mouse events are needed.
    button ("acceptButton").onClick();

    EXPECT_FALSE (eula->isVisible());
    EXPECT_EQ (SettingsFile::readAgreementAccepted(), 1);
    EXPECT_TRUE (settingsText().contains ("user_accepted_agreement=\"1\""));

    const auto copy = SettingsFile::getSettingsFile().getSiblingFile ("end user license agreement.txt");
    // The copy lies next to the settings file under that name, and the EULA's own accessor must
    // agree.
    ASSERT_EQ (copy, EULA::agreementCopyFile());
    ASSERT_TRUE (copy.existsAsFile());

    juce::MemoryBlock bytes;
    ASSERT_TRUE (copy.loadFileAsData (bytes));
    const auto* data = static_cast<const unsigned char*> (bytes.getData());
    ASSERT_GT (bytes.getSize(), 3u);
    // Checks that the first three bytes are not the UTF-8 byte-order mark; the size check above
    // keeps these reads in range.
    EXPECT_FALSE (data[0] == 0xef && data[1] == 0xbb && data[2] == 0xbf) << "byte-order mark written";

    int lineEnds = 0;

    // Each LF must have a CR just before it; i > 0 guards the read of data[i - 1].
    for (size_t i = 0; i < bytes.getSize(); ++i)
    {
        if (data[i] == '\n')
        {
            ++lineEnds;
            ASSERT_TRUE (i > 0 && data[i - 1] == '\r') << "bare line feed at byte " << i;
        }
    }

    const auto text = agreementText().toStdString();
    // As many CR LF pairs as the shown text has LFs, so no line ends were added or lost.
    EXPECT_EQ (lineEnds, std::count (text.begin(), text.end(), '\n'));

    // UTF-8: the copy decodes back to the text shown, non-ASCII letters included.
    const auto decoded = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
    EXPECT_TRUE (decoded.containsChar ((juce::juce_wchar) 0xa9));
    EXPECT_EQ (decoded.replace ("\r\n", "\n"), agreementText());
}

TEST_F (EulaTest, AcceptingReplacesAnEarlierCopy)
{
    // The earlier copy differs from the agreement, so a matching file afterwards shows that
    // accepting replaced it rather than keeping it or appending to it.
    ASSERT_TRUE (EULA::agreementCopyFile().replaceWithText ("an older agreement, longer than nothing\n"));
    button ("acceptButton").onClick();
    EXPECT_EQ (EULA::agreementCopyFile().loadFileAsString().replace ("\r\n", "\n"), agreementText());
}

TEST_F (EulaTest, AcceptingWithAnUnreadableSettingsFileStoresNothingButStillHides)
{
    // An unclosed element that the settings reader can't parse.
    const juce::String broken = "<vellicor_settings><eula user_accepted_agreement=\"0\"";
    ASSERT_TRUE (SettingsFile::getSettingsFile().replaceWithText (broken));

    button ("acceptButton").onClick();

    EXPECT_FALSE (eula->isVisible());
    // The file is left byte for byte as it was, not rewritten with the acceptance.
    EXPECT_EQ (settingsText(), broken);
    EXPECT_EQ (SettingsFile::readAgreementAccepted(), 0);
}

TEST_F (EulaTest, DecliningQuitsWithoutTouchingTheSettings)
{
    const auto before = settingsText();
    int quits = 0;
    // The counter replaces whatever onDecline would do, so the test process keeps running while
    // the calls are counted.
    eula->onDecline = [&quits] { ++quits; };

    button ("declineButton").onClick();

    EXPECT_EQ (quits, 1);
    EXPECT_EQ (settingsText(), before);
    // Declining writes no agreement copy.
    EXPECT_FALSE (EULA::agreementCopyFile().exists());
    EXPECT_EQ (SettingsFile::readAgreementAccepted(), 0);
}

TEST_F (EulaTest, RendersTheAgreementOnTheBackground)
{
    const auto image = render (*eula);
    savePng (image, "eula");

    const auto background = juce::Colour::fromString (palette::backgroundColour);
    const auto header = juce::Colour::fromString (palette::headerColour);
    // The top-left and bottom-left points lie outside the box, on the background.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (5, 5), background));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (5, 700), background));
    // This point lies just inside the box's left edge, where the box colour shows.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (22, 565), header));

    // Text is drawn inside the box: some of its pixels are far from the box colour.
    int bright = 0;

    // This region lies inside the top of the box; more than 200 pixels brighter than 0.6 means the
    // glyphs were drawn.
    for (int y = 22; y < 120; ++y)
        for (int x = 22; x < 500; ++x)
            bright += image.getPixelAt (x, y).getBrightness() > 0.6f ? 1 : 0;

    EXPECT_GT (bright, 200);
}

} // namespace
} // namespace vellicor
