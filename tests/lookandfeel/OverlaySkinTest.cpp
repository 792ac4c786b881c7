// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookandfeel/MainComboBoxLookAndFeel.h"
#include "lookandfeel/MainTextEditorLookAndFeel.h"
#include "lookandfeel/SeekBarLookAndFeel.h"

#include "SkinTestSupport.h"

namespace vellicor
{
namespace
{

using namespace skintest;

// Renders a 773 by 22 seek bar at values 0, 0.5 and 1. Only rows 10 and 11 may differ from the
// backdrop, and they must split into played and unplayed parts at the value.
TEST_F (SkinTest, SeekBarShowsThePlayedPartOnAThinTrack)
{
    SeekBarLookAndFeel skin;

    for (double position : { 0.0, 0.5, 1.0 })
    {
        Backdrop backdrop;
        juce::Slider seekBar (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        backdrop.setBounds (0, 0, 773, 22);
        backdrop.addAndMakeVisible (seekBar);
        seekBar.setBounds (backdrop.getLocalBounds());
        seekBar.setLookAndFeel (&skin);
        seekBar.setRange (0.0, 1.0);
        seekBar.setValue (position);

        // The track bounds come from the skin's own layout, so the expected columns follow
        // whatever inset the skin uses.
        const auto track = skin.getSliderLayout (seekBar).sliderBounds;
        const auto image = render (backdrop);
        savePng (image, "seek-bar-" + juce::String (position));
        // Detached right after rendering. The seek bar is declared after the backdrop, so it is
        // destroyed first at the end of each pass.
        seekBar.setLookAndFeel (nullptr);

        // The played part ends at the track start plus the value times the track width, truncated.
        // For example, a track at x 10 that is 753 wide gives 10 + 376 = 386 at 0.5.
        const int playedEnd = track.getX() + (int) (position * track.getWidth());
        // Columns outside the track expect the backdrop, played columns expect white, and the rest
        // expect the seek track colour.
        const auto colourAt = [&] (int x) -> juce::Colour
        {
            if (x < track.getX() || x >= track.getRight())
                return backdropColour;
            return x < playedEnd ? juce::Colours::white : colourOf (palette::seekTrackColour);
        };

        // The bar is two pixels high at (22 - 2) / 2; nothing else is drawn,
        // not even a thumb at the current position.
        for (int x : { track.getX() - 1, track.getX(), playedEnd - 1, playedEnd, track.getRight() - 1, track.getRight() })
        {
            for (int y = 0; y < 22; ++y)
            {
                const auto expected = (y == 10 || y == 11) ? colourAt (x) : backdropColour;
                EXPECT_TRUE (coloursMatch (image.getPixelAt (x, y), expected)) << position << " at " << x << ", " << y;
            }
        }
    }
}

// Sets outline colours on a 300 by 30 editor, then expects the rounded corners to show the
// backdrop and the edge midpoints to show the fill. This proves no outline is painted.
TEST_F (SkinTest, ExportFileNameEditorIsRoundedWithoutOutline)
{
    MainTextEditorLookAndFeel skin;
    Backdrop backdrop;
    juce::TextEditor editor;
    backdrop.setBounds (0, 0, 300, 30);
    backdrop.addAndMakeVisible (editor);
    editor.setBounds (backdrop.getLocalBounds());
    editor.setLookAndFeel (&skin);
    editor.setColour (juce::TextEditor::backgroundColourId, colourOf (palette::editorColour));
    editor.setColour (juce::TextEditor::outlineColourId, colourOf (palette::editorOutlineColour));
    // The outline colours are set so that an outline, if drawn, would land on the edge probes and
    // fail them.
    editor.setColour (juce::TextEditor::focusedOutlineColourId, colourOf (palette::editorOutlineColour));

    const auto image = render (backdrop);
    savePng (image, "text-editor");
    editor.setLookAndFeel (nullptr);

    const auto fill = colourOf (palette::editorColour);

    for (auto corner : { juce::Point<int> (0, 0), { 299, 0 }, { 0, 29 }, { 299, 29 } })
        EXPECT_TRUE (coloursMatch (image.getPixelAt (corner.x, corner.y), backdropColour)) << corner.toString();

    for (auto edge : { juce::Point<int> (150, 0), { 150, 29 }, { 0, 15 }, { 299, 15 }, { 150, 15 } })
        EXPECT_TRUE (coloursMatch (image.getPixelAt (edge.x, edge.y), fill)) << edge.toString();
}

// Calls the skin's popup menu background drawing directly on a bare image, with no menu component,
// and expects the control colour at two corners and the centre.
TEST_F (SkinTest, ComboBoxListIsFilledWithTheControlColour)
{
    MainComboBoxLookAndFeel skin;
    // The image is cleared first, and the backdrop is then filled over it inside the block.
    juce::Image image (juce::Image::ARGB, 120, 80, true);

    {
        // The Graphics object lives only inside this block, so drawing is finished before the
        // image is saved and read.
        juce::Graphics g (image);
        g.fillAll (backdropColour);
        // The path a popup menu takes to paint its background.
        skin.drawPopupMenuBackgroundWithOptions (g, 120, 80, juce::PopupMenu::Options());
    }

    savePng (image, "combo-box-list");

    // (0, 0) and (119, 79) are opposite corners of the 120 by 80 image, so the fill is expected to
    // reach the edges with no rounding.
    for (auto p : { juce::Point<int> (0, 0), { 60, 40 }, { 119, 79 } })
        EXPECT_TRUE (coloursMatch (image.getPixelAt (p.x, p.y), colourOf (palette::controlColour))) << p.toString();
}

} // namespace
} // namespace vellicor
