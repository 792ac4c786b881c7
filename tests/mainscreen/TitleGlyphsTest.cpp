// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainScreenTestSupport.h"

namespace vellicor
{
namespace
{

using namespace screentest;

/** Every label with text in the component and its children, overlays included. */
void collectLabels (juce::Component& parent, std::vector<juce::Label*>& labels)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText().isNotEmpty())
            labels.push_back (label);

        collectLabels (*child, labels);
    }
}

/** Rows of the label's own drawing that fall outside its bounds: the label is
    drawn unclipped into an image with a margin above and below it, and the
    margin rows with ink in them are what its bounds would cut off. */
int rowsOutside (juce::Label& label)
{
    constexpr int margin = 12;
    juce::Image image (juce::Image::ARGB, juce::jmax (1, label.getWidth()), label.getHeight() + 2 * margin, true);

    {
        juce::Graphics g (image);
        g.setOrigin (0, margin);
        label.getLookAndFeel().drawLabel (g, label);
    }

    int rows = 0;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        if (y >= margin && y < margin + label.getHeight())
            continue;

        for (int x = 0; x < image.getWidth(); ++x)
        {
            if (image.getPixelAt (x, y).getAlpha() > 64)
            {
                ++rows;
                break;
            }
        }
    }

    return rows;
}

/** The titles and captions of the main screen and its overlays show their
    glyphs whole: no descender or accent is cut off by the label's bounds. */
TEST_F (MainScreenTest, EveryTitleAndCaptionFitsItsGlyphsInsideItsBounds)
{
    std::vector<juce::Label*> labels;
    collectLabels (*screen, labels);
    ASSERT_GT (labels.size(), 40u);

    for (auto* label : labels)
    {
        if (label->getBounds().isEmpty())
            continue;

        EXPECT_EQ (rowsOutside (*label), 0) << label->getComponentID() << " \"" << label->getText() << "\" "
                                            << label->getBounds().toString() << " font " << label->getFont().getHeight();
    }
}

} // namespace
} // namespace vellicor
