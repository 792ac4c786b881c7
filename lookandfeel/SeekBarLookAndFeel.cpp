// SPDX-License-Identifier: GPL-3.0-or-later
#include "SeekBarLookAndFeel.h"

#include "Palette.h"

namespace vellicor
{

void SeekBarLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int, int width, int height,
                                           float, float, float,
                                           juce::Slider::SliderStyle, juce::Slider& slider)
{
    // The 2-pixel track is centred in the height and measured from 0, because the y argument is
    // ignored. A height of 20 gives top 9.
    const auto top = (height - 2) / 2;

    g.setColour (juce::Colour::fromString (palette::seekTrackColour));
    g.fillRect (x, top, width, 2);

    g.setColour (juce::Colours::white);
    // The raw slider value is used as the played fraction of the width, truncated to whole pixels,
    // so this fits a 0 to 1 range. A value of 0.5 over a width of 200 fills 100 pixels.
    g.fillRect (x, top, (int) (slider.getValue() * width), 2);
}

// Left empty so that no thumb is ever drawn over the track.
void SeekBarLookAndFeel::drawLinearSliderThumb (juce::Graphics&, int, int, int, int,
                                                float, float, float,
                                                juce::Slider::SliderStyle, juce::Slider&)
{
}

} // namespace vellicor
