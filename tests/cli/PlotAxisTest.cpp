// SPDX-License-Identifier: GPL-3.0-or-later
// The plot's loudness axis fits what it draws: checked on a loud, a quiet and
// a silent track, the image read back against the plot's own geometry.

#include "CliProcess.h"
#include "TestSignals.h"
#include "PlotFixtures.h"
#include "cli/LoudnessPlot.h"
#include "offline/AudioFixtures.h"

#include <gtest/gtest.h>

namespace vellicor
{
namespace
{
using clitest::args;
using clitest::runCli;
using test::freshFolder;

bool near (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) <
           40;
}

/** Pixels that are not the image's background: text, in the margins. */
int textPixels (const juce::Image& image, juce::Rectangle<int> region)
{
    const auto background = juce::Colour::fromString ("FF202328");
    int count = 0;

    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            count += near (image.getPixelAt (x, y), background) ? 0 : 1;

    return count;
}

TEST (PlotAxis, TheAxisFitsALoudAQuietAndASilentTrack)
{
    const auto folder = freshFolder ("cli-plot-axis", "table");
    constexpr double rate = 44100.0;
    ASSERT_TRUE (test::writeAudioFile (folder.getChildFile ("loud.wav"), test::makeProgramme (rate, 12.0, -8.0, 3), rate, 24));
    ASSERT_TRUE (
        test::writeAudioFile (folder.getChildFile ("quiet.wav"), test::makeNoise (2, (int) (8 * rate), 0.008f, 4), rate, 24));
    juce::AudioBuffer<float> silence (2, (int) (4 * rate));
    silence.clear();
    ASSERT_TRUE (test::writeAudioFile (folder.getChildFile ("silent.wav"), silence, rate, 24));

    struct Case
    {
        const char* file;
        const char* options;
        int width, height;
        double lowestBottom, highestBottom, lowestTop, highestTop; // where the axis may end
    };

    const std::vector<Case> cases{
        // Sections 10 dB apart, a target of -14 below them all: the target widens the axis.
        { "loud.wav", "--target-lufs -14", 1200, 480, -30.0, -15.0, -6.0, 3.0 },
        // Steady noise near -40 LUFS: a few dB either side, not -60 to 0.
        { "quiet.wav", "--plot-size 900x400", 900, 400, -46.0, -42.0, -38.0, -35.0 },
        { "silent.wav", "", 1200, 480, -60.0, -60.0, 0.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto run = runCli (
            folder, args ((juce::String ("analyze --bypass --timeline t.csv --plot p.png ") + c.file + " " + c.options).trim()));
        ASSERT_EQ (run.exitCode, 0) << run.err;
        const auto image = juce::ImageFileFormat::loadFrom (folder.getChildFile ("p.png"));
        ASSERT_TRUE (image.isValid());
        ASSERT_EQ (image.getWidth(), c.width);
        ASSERT_EQ (image.getHeight(), c.height);

        // The plot's geometry, from the timeline and the figures the run measured.
        auto content = clitest::plotContentFrom (folder.getChildFile ("t.csv"));
        const auto json = juce::JSON::parse (runCli (folder, args (juce::String ("analyze --bypass --json ") + c.file)).out);
        content.integratedLufs = json["integratedLufs"].isVoid() ? -80.0 : (double) json["integratedLufs"];

        if (juce::String (c.options).contains ("--target-lufs"))
            content.targetLufs = -14.0;

        const LoudnessPlot plot (content, c.width, c.height);
        const auto& axis = plot.getAxis();
        std::printf ("[ axis ] %s: %.0f to %.0f LUFS, every %.0f LU\n", c.file, axis.bottomLufs, axis.topLufs, axis.stepLu);

        EXPECT_GE (axis.bottomLufs, c.lowestBottom);
        EXPECT_LE (axis.bottomLufs, c.highestBottom);
        EXPECT_GE (axis.topLufs, c.lowestTop);
        EXPECT_LE (axis.topLufs, c.highestTop);
        EXPECT_TRUE (axis.stepLu == 1.0 || axis.stepLu == 2.0 || axis.stepLu == 3.0 || axis.stepLu == 6.0 || axis.stepLu == 12.0);
        EXPECT_EQ (std::fmod (axis.bottomLufs, axis.stepLu), 0.0);
        EXPECT_EQ (std::fmod (axis.topLufs, axis.stepLu), 0.0);

        // In the image: a label on every step and none between two.
        const auto labels = axis.getLabels();
        ASSERT_GE (labels.size(), (size_t) 3);

        for (size_t i = 0; i < labels.size(); ++i)
        {
            const int y = juce::roundToInt (plot.yForLufs (labels[i]));
            EXPECT_GT (textPixels (image, { 4, y - 6, 50, 12 }), 10) << labels[i];

            if (i + 1 < labels.size())
            {
                const int between = juce::roundToInt (plot.yForLufs (0.5 * (labels[i] + labels[i + 1])));
                EXPECT_EQ (textPixels (image, { 4, between - 2, 50, 4 }), 0) << labels[i];
            }
        }

        // The short-term curve where the plot puts it, in the middle of the
        // plot for a steady track rather than at its edge.
        if (content.integratedLufs > -70.0)
        {
            const auto middle = content.steps.size() / 2;
            const float y = plot.yForLufs (content.steps[middle].shortTermLufs);
            const int x = juce::roundToInt (plot.xForSeconds ((double) (middle + 1) * 0.1));
            bool found = false;

            // Beside the point by up to a dash of the integrated line, which may lie over it.
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -6; dx <= 6; ++dx)
                    found = found || near (image.getPixelAt (x + dx, juce::roundToInt (y) + dy), LoudnessPlot::shortTermColour());

            EXPECT_TRUE (found);
            const auto area = plot.getPlotArea();
            EXPECT_GT (y, area.getY() + 0.1f * area.getHeight());
            EXPECT_LT (y, area.getBottom() - 0.1f * area.getHeight());
        }
    }

    EXPECT_EQ (runCli (folder, args ("analyze quiet.wav --plot p.png --plot-size 90x40")).exitCode, 1);
    EXPECT_EQ (runCli (folder, args ("analyze quiet.wav --plot-size 900x400")).exitCode, 1);
}

} // namespace
} // namespace vellicor
