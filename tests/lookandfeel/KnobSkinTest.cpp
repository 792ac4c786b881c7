// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookandfeel/GiantSliderLookAndFeel.h"
#include "lookandfeel/LargeSliderLookAndFeel.h"
#include "lookandfeel/MediumSliderLookAndFeel.h"
#include "lookandfeel/TinySliderLookAndFeel.h"

#include "SkinTestSupport.h"

#include <cmath>

namespace vellicor
{
namespace
{

using namespace skintest;

// Used for the rotary angles, which are in radians measured clockwise from twelve o'clock.
constexpr float pi = juce::MathConstants<float>::pi;

/** A rotary knob with its text box below, set up as the main screen does. */
struct KnobStage
{
    // Attaches the skin and fixes the rotary travel, colours and text box to the values the tests
    // expect. Every knob is therefore drawn the same way, whatever its size.
    KnobStage (juce::LookAndFeel& skin, int width, int height)
    {
        backdrop.setBounds (0, 0, width, height);
        backdrop.addAndMakeVisible (knob);
        knob.setBounds (backdrop.getLocalBounds());
        knob.setLookAndFeel (&skin);
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        // The travel runs from 1.25π (225 degrees, lower left) to 2.75π (495 degrees, which is 135
        // degrees, lower right). That is a 270 degree sweep with a gap at the bottom, and value
        // 0.5 lands on 2π, straight up.
        knob.setRotaryParameters (1.25f * pi, 2.75f * pi, true);
        knob.setRange (0.0, 1.0);
        knob.setColour (juce::Slider::rotarySliderFillColourId, colourOf (palette::subBassColour));
        knob.setColour (juce::Slider::textBoxTextColourId, colourOf (palette::captionTextColour));
        knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        knob.setColour (juce::Slider::textBoxHighlightColourId,
                        colourOf (palette::subBassColour).withAlpha (palette::selectionHighlightAlpha));
        // The 60 by 20 text box below takes the bottom 20 rows, which is why centre() and the knob
        // area leave them out.
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 20);
    }

    // Clears the skin pointer before the slider and its text box are destroyed, so neither keeps a
    // reference to the test's skin.
    ~KnobStage() { knob.setLookAndFeel (nullptr); }

    /** Centre of the knob: the slider's area above the text box. */
    juce::Point<float> centre() const
    {
        // The centre of the area above the 20-row text box. For the 55 by 70 tiny knob this is
        // (27.5, 25).
        return { (float) backdrop.getWidth() * 0.5f, (float) (backdrop.getHeight() - 20) * 0.5f };
    }

    /** The pixel under the point at `radius` from the centre in the
        direction of `angle` (clockwise from twelve o'clock). */
    juce::Point<int> pixelAt (float angle, float radius) const
    {
        const auto c = centre();
        // sin gives x and minus cos gives y, because screen y grows downward. For example, angle 0
        // at radius 11 on the tiny knob gives (27, 14), and floor picks the pixel containing the
        // point.
        return { (int) std::floor (c.x + radius * std::sin (angle)), (int) std::floor (c.y - radius * std::cos (angle)) };
    }

    // Declared before the knob, so the knob is destroyed first while its parent still exists.
    Backdrop backdrop;
    juce::Slider knob;
};

// Renders each knob enabled and disabled at value 0.5 and checks a body pixel and the pointer
// pixel. Only the tiny knob's area above the text box may differ between the two renders.
TEST_F (SkinTest, TinyKnobDimsWhenDisabledWhileTheOthersDoNot)
{
    TinySliderLookAndFeel tiny;
    MediumSliderLookAndFeel medium;
    LargeSliderLookAndFeel large;
    GiantSliderLookAndFeel giant;

    struct Case
    {
        const char* name;
        juce::LookAndFeel& skin;
        int width, height;
        // Radius of the knob body in pixels. The probes use half of it for the body and 5 pixels
        // inside it for the pointer tip.
        float radius;
        // Whether the skin is expected to draw the whole knob at palette::disabledSmallKnobOpacity
        // when disabled.
        bool dims;
    };

    const Case cases[] = {
        { "tiny", tiny, 55, 70, 16.0f, true },
        { "medium", medium, 77, 86, 26.5f, false },
        { "large", large, 109, 113, 32.0f, false },
        { "giant", giant, 131, 138, 40.5f, false },
    };

    const auto knobColour = colourOf (palette::knobColour);
    // The expected pixel under the knob body is built from the backdrop and this ARGB colour with
    // over, and the knob colour is then laid over that.
    const auto shadowed = over (backdropColour, juce::Colour (0x80000000));

    for (const auto& c : cases)
    {
        // images[0] holds the enabled render and images[1] the disabled one, so the two can be
        // compared after the loop.
        juce::Image images[2];

        for (bool enabled : { true, false })
        {
            KnobStage stage (c.skin, c.width, c.height);
            stage.knob.setValue (0.5); // pointer straight up
            stage.knob.setEnabled (enabled);
            images[enabled ? 0 : 1] = render (stage.backdrop);
            savePng (images[enabled ? 0 : 1], juce::String ("knob-") + c.name + (enabled ? "-enabled" : "-disabled"));

            // 0.6π, which is 108 degrees, at half the radius: a point on the body well away from
            // the pointer, which points up at this value.
            const auto body = stage.pixelAt (0.6f * pi, c.radius * 0.5f);
            const auto pointer = stage.pixelAt (0.0f, c.radius - 5.0f);
            // Full opacity unless the knob is disabled and its skin dims. For example, the giant
            // knob disabled still expects 1.0.
            const float opacity = enabled || ! c.dims ? 1.0f : palette::disabledSmallKnobOpacity;
            const auto expectedBody = over (shadowed, knobColour, opacity);

            EXPECT_TRUE (coloursMatch (images[enabled ? 0 : 1].getPixelAt (body.x, body.y), expectedBody, 3))
                << c.name << (enabled ? " enabled" : " disabled") << " body";
            EXPECT_TRUE (coloursMatch (images[enabled ? 0 : 1].getPixelAt (pointer.x, pointer.y),
                                       over (expectedBody, juce::Colours::white, opacity), 3))
                << c.name << (enabled ? " enabled" : " disabled") << " pointer";
        }

        // Everything above the text box (whose label greys out by itself).
        const auto knobArea = juce::Rectangle<int> (c.width, c.height - 20);
        // The scan below stops at the first differing pixel, so identical ends true only if every
        // pixel of the knob area matches.
        bool identical = true;

        for (int y = 0; y < knobArea.getHeight() && identical; ++y)
            for (int x = 0; x < knobArea.getWidth() && identical; ++x)
                identical = images[0].getPixelAt (x, y) == images[1].getPixelAt (x, y);

        // A dimming skin must produce at least one changed pixel, and every other skin must
        // produce none.
        EXPECT_EQ (identical, ! c.dims) << c.name;
    }
}

// At value 0 and value 1, probes four points on the arc outside the large and giant knobs, the two
// points just beyond the travel, and the pointer tip.
TEST_F (SkinTest, LargeKnobValueArcFollowsTheValue)
{
    LargeSliderLookAndFeel large;
    GiantSliderLookAndFeel giant;

    struct Case
    {
        const char* name;
        juce::LookAndFeel& skin;
        int width, height;
        // arcRadius lies outside the knob body radius (41.5 against 32 for the large knob), so arc
        // probes never land on the body.
        float radius, arcRadius;
    };

    const Case cases[] = {
        { "large", large, 109, 113, 32.0f, 41.5f },
        { "giant", giant, 131, 138, 40.5f, 51.75f },
    };

    const auto degrees = [] (float d) { return juce::degreesToRadians (d); };
    // The same travel as KnobStage sets, repeated here to place probes relative to it.
    const float start = 1.25f * pi, end = 2.75f * pi;
    const auto track = colourOf (palette::backgroundColour);
    const auto value = colourOf (palette::subBassColour);

    for (const auto& c : cases)
    {
        for (double position : { 0.0, 1.0 })
        {
            KnobStage stage (c.skin, c.width, c.height);
            stage.knob.setValue (position);

            const auto image = render (stage.backdrop);
            savePng (image, juce::String ("arc-") + c.name + (position == 0.0 ? "-minimum" : "-maximum"));

            // At the minimum the whole probed arc shows the track colour. At the maximum it shows
            // the value colour, so the value arc must cover the full travel.
            const auto arcColour = position == 0.0 ? track : value;

            // The probes sit 1.5 and 12 degrees past the start, straight up at 2π, and 12 degrees
            // before the end, all at arcRadius.
            for (float angle : { start + degrees (1.5f), start + degrees (12.0f), 2.0f * pi, end - degrees (12.0f) })
            {
                const auto p = stage.pixelAt (angle, c.arcRadius);
                EXPECT_TRUE (coloursMatch (image.getPixelAt (p.x, p.y), arcColour, 2))
                    << c.name << " at " << position << ", arc at " << juce::radiansToDegrees (angle) << " degrees";
            }

            // Both arcs stop 3 degrees inside the knob's travel (their square
            // caps reach just short of it), leaving the gap at the bottom clear.
            for (float angle : { end + degrees (3.5f), start - degrees (3.5f) })
            {
                const auto p = stage.pixelAt (angle, c.arcRadius);
                EXPECT_TRUE (coloursMatch (image.getPixelAt (p.x, p.y), backdropColour, 4))
                    << c.name << " at " << position << ", gap at " << juce::radiansToDegrees (angle) << " degrees";
            }

            // At value 0 the pointer sits on the start of the travel and at value 1 on its end,
            // each probed 5 pixels inside the body radius.
            const auto pointerAngle = position == 0.0 ? start : end;
            const auto tip = stage.pixelAt (pointerAngle, c.radius - 5.0f);
            EXPECT_TRUE (coloursMatch (image.getPixelAt (tip.x, tip.y), juce::Colours::white, 3)) << c.name << " pointer";
        }
    }
}

// For each of the four knob skins, finds the slider's text box and checks the colours it ends up
// with, both those set by KnobStage and those used while editing.
TEST_F (SkinTest, KnobTextBoxesTakeTheKnobColoursAndEditOnTheBackground)
{
    TinySliderLookAndFeel tiny;
    MediumSliderLookAndFeel medium;
    LargeSliderLookAndFeel large;
    GiantSliderLookAndFeel giant;

    for (juce::LookAndFeel* skin : std::initializer_list<juce::LookAndFeel*> { &tiny, &medium, &large, &giant })
    {
        // All four skins use the same 109 by 113 stage, since only colours are checked, not sizes
        // or pixels.
        KnobStage stage (*skin, 109, 113);
        juce::Label* textBox = nullptr;

        // If the slider had several Label children, the last one found would be used.
        for (auto* child : stage.knob.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                textBox = label;

        // ASSERT ends this test at once, so the dereferences below never see a null text box.
        ASSERT_NE (textBox, nullptr);
        // Both the editing background and the editing outline are expected to be
        // palette::backgroundColour.
        EXPECT_EQ (textBox->findColour (juce::Label::backgroundWhenEditingColourId), colourOf (palette::backgroundColour));
        EXPECT_EQ (textBox->findColour (juce::Label::outlineWhenEditingColourId), colourOf (palette::backgroundColour));
        // The text and highlight colours set on the slider in KnobStage must reach the label
        // unchanged.
        EXPECT_EQ (textBox->findColour (juce::Label::textColourId), colourOf (palette::captionTextColour));
        EXPECT_EQ (textBox->findColour (juce::TextEditor::highlightColourId),
                   colourOf (palette::subBassColour).withAlpha (palette::selectionHighlightAlpha));
    }
}

} // namespace
} // namespace vellicor
