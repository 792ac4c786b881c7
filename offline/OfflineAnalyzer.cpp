// SPDX-License-Identifier: GPL-3.0-or-later
#include "OfflineAnalyzer.h"

#include "lookandfeel/Palette.h"

#include <cmath>
#include <cstdio>

namespace vellicor
{

// Shown in textLabel by start() while a run goes on; showComplete() puts the figures in its place
// and showFailure() puts the reason there.
const char* const OfflineAnalyzer::descriptionText = "Performing an analysis of your entire track.\n\n"
                                                     "The active parameter set is applied before analysis unless\n"
                                                     "bypass mode is selected.";

OfflineAnalyzer::OfflineAnalyzer()
{
    titleLabel.setFont (juce::Font (18.0f));

    // Every label centres its text inside a box that resized() centres on the component's width,
    // so the whole overlay lines up on one vertical axis.
    for (auto* label : { &titleLabel, &textLabel, &progressLabel, &speedLabel })
        label->setJustificationType (juce::Justification::centred);

    speedLabel.setFont (juce::Font (15.0f));
    // The look-and-feel is a member of this class, so the destructor detaches it from the button
    // before the member is destroyed.
    button.setLookAndFeel (&mainButtonLookAndFeel);

    // The speed line lies over the lower part of the percentage's box: the
    // percentage is added last so that nothing covers it.
    const std::pair<juce::Component*, const char*> children[] = {
        { &titleLabel, "title" },          { &textLabel, "text" },     { &speedLabel, "speed" },
        { &progressLabel, "progress" },    { &button, "button" },
    };

    for (auto [child, id] : children)
    {
        child->setComponentID (id);
        addAndMakeVisible (child);
    }

    // The button calls cancel() in both of its states, so "Close" also goes through cancel(): that
    // hides the overlay, and on a run that has already ended it has nothing left to stop.
    button.onClick = [this] { cancel(); };

    // The timer runs for the component's whole life; timerCallback() returns at once while the
    // overlay is hidden or once a result is shown, so it only polls a run on screen.
    startTimer (tickMs);
}

OfflineAnalyzer::~OfflineAnalyzer()
{
    stopTimer();
    button.setLookAndFeel (nullptr);
}

void OfflineAnalyzer::start (const AnalysisRequest& request)
{
    // Clearing complete lets timerCallback() poll again, and zeroing shownProgress makes the arc
    // start empty.
    complete = false;
    shownProgress = 0.0;

    // Back to 16 points, because showComplete() may have left the text at 20.
    textLabel.setFont (juce::Font (16.0f));
    textLabel.setText (descriptionText, juce::dontSendNotification);
    progressLabel.setText ({}, juce::dontSendNotification);
    speedLabel.setText ({}, juce::dontSendNotification);
    button.setButtonText ("Cancel");
    resized();
    setVisible (true);

    // Waits for a cancelled worker that is still on its last block, then
    // prepares the chain and starts from the first block.
    if (analysisRun.start (request))
        showRunning();
    else
        showFailure (analysisRun.getResult().message);

    // Redraws the arc at the progress just read, which is zero right after a successful start.
    repaint();
}

void OfflineAnalyzer::cancel()
{
    // The worker is not waited for here; the next start() waits for it. Hiding the overlay also
    // stops timerCallback() from polling.
    analysisRun.cancel();
    setVisible (false);
}

void OfflineAnalyzer::stopWorker (int timeoutMilliseconds)
{
    // Cancel comes first so that the worker ends after its current block; a negative timeout waits
    // until it has ended.
    analysisRun.cancel();
    analysisRun.waitUntilFinished (timeoutMilliseconds);
}

//==============================================================================
juce::String OfflineAnalyzer::fixed (double value, int decimals)
{
    // NaN is neither below nor above zero, so it shows as "---".
    if (! std::isfinite (value))
        return value < 0.0 ? "-inf" : (value > 0.0 ? "inf" : "---");

    char text[64];
    std::snprintf (text, sizeof (text), "%.*f", decimals, value);
    juce::String result (text);

    // A value that rounds to zero is shown without a sign.
    if (result.startsWithChar ('-') && result.containsOnly ("-0."))
        result = result.substring (1);

    // For -0.04 at one decimal, snprintf gives "-0.0", which the check above turns into "0.0";
    // -0.06 gives "-0.1" and keeps its sign.
    return result;
}

juce::String OfflineAnalyzer::resultText (const AnalysisResult& result)
{
    // Each figure goes through fixed(), so a non-finite one reads "-inf", "inf" or "---" instead
    // of a number.
    return "Max True Peak: " + fixed (result.maxTruePeakDb, 1) + " dBTP\nIntegrated Loudness: " + fixed (result.integratedLufs, 1)
           + " LUFS\n\nMax Momentary Loudness: " + fixed (result.maxMomentaryLufs, 1)
           + " LUFS\nMax Short Term Loudness: " + fixed (result.maxShortTermLufs, 1) + " LUFS";
}

juce::String OfflineAnalyzer::speedText (const AnalysisResult& result)
{
    // Both figures are rounded to whole numbers: a speed factor of 12.4 and 3.6 seconds read "12x"
    // and "4 seconds".
    return "Track analyzed " + fixed (result.speedFactor, 0) + "x faster than realtime in " + fixed (result.elapsedSeconds, 0)
           + " seconds";
}

//==============================================================================
void OfflineAnalyzer::timerCallback()
{
    // Once complete or failed has been shown, complete stays set, so the result texts are not
    // rewritten on every tick.
    if (! isVisible() || complete)
        return;

    switch (analysisRun.getState())
    {
        case AnalysisRun::State::running:
            // Runs on every tick while the worker runs, so the percentage follows the run at the
            // timer's rate.
            showRunning();
            break;

        case AnalysisRun::State::complete:
            showComplete();
            break;

        case AnalysisRun::State::failed:
            showFailure (analysisRun.getResult().message);
            break;

        // Nothing is redrawn for idle or cancelled: cancel() has already hidden the overlay.
        case AnalysisRun::State::idle:
        case AnalysisRun::State::cancelled:
            break;
    }
}

void OfflineAnalyzer::showRunning()
{
    // Kept in a member because paint() draws the arc from it.
    shownProgress = analysisRun.getProgress();
    titleLabel.setText ("Analyzing Track", juce::dontSendNotification);
    progressLabel.setFont (juce::Font (25.0f));
    progressLabel.setText (fixed (shownProgress, 0) + " %", juce::dontSendNotification);
    speedLabel.setText ({}, juce::dontSendNotification);
    repaint();
}

void OfflineAnalyzer::showComplete()
{
    // The result is copied once, and complete is set afterwards, so the timer stops polling after
    // this call.
    const auto result = analysisRun.getResult();
    complete = true;
    shownProgress = analysisRun.getProgress();

    titleLabel.setText ("Analysis Complete", juce::dontSendNotification);
    textLabel.setFont (juce::Font (20.0f));
    textLabel.setText (resultText (result), juce::dontSendNotification);
    speedLabel.setText (speedText (result), juce::dontSendNotification);
    button.setButtonText ("Close");
    progressLabel.setText ({}, juce::dontSendNotification);
    repaint();
}

/** A run that could not start or stopped on a read error has no figures to
    show: its reason takes the place of the results. */
void OfflineAnalyzer::showFailure (const juce::String& message)
{
    // shownProgress is left untouched, so the arc stays where the run stopped; paint() draws it
    // grey, since only a completed run gets the accent colour.
    complete = true;
    titleLabel.setText ("Analysis Failed", juce::dontSendNotification);
    textLabel.setFont (juce::Font (16.0f));
    textLabel.setText ("The track could not be analyzed.\n\n" + message, juce::dontSendNotification);
    speedLabel.setText ({}, juce::dontSendNotification);
    progressLabel.setText ({}, juce::dontSendNotification);
    button.setButtonText ("Close");
    repaint();
}

//==============================================================================
void OfflineAnalyzer::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    // The background is slightly translucent, so whatever lies behind the overlay still shows
    // faintly.
    g.setColour (juce::Colour::fromString (palette::backgroundColour).withAlpha (0.9f));
    g.fillAll();

    // A failure also sets complete, so the run's own state is checked to tell success from
    // failure.
    const bool finished = complete && analysisRun.getState() == AnalysisRun::State::complete;

    juce::Path arc;
    // Sweeps clockwise from the top: 25 % ends at half π, a quarter circle of radius 230, centred
    // 66 px above the middle.
    arc.addCentredArc (width / 2.0f, height / 2.0f - 66.0f, 230.0f, 230.0f, 0.0f, 0.0f,
                       (float) (shownProgress / 100.0) * juce::MathConstants<float>::twoPi, true);

    g.setColour (finished ? juce::Colour::fromString (palette::blueAccentColour) : juce::Colour (0xfff5f5f5).withAlpha (0.65f));
    g.strokePath (arc, juce::PathStrokeType (6.5f, juce::PathStrokeType::curved, juce::PathStrokeType::square));
}

void OfflineAnalyzer::resized()
{
    const int w = getWidth();
    // Vertical positions are fixed offsets from 180 px; only the horizontal placement follows the
    // width.
    const int y0 = 180;

    titleLabel.setBounds (w / 2 - 150, y0, 300, 22);
    textLabel.setBounds (w / 2 - 250, y0 + 50, 500, 100);
    progressLabel.setBounds (w / 2 - 250, y0 + 130, 500, 100);
    speedLabel.setBounds (w / 2 - 250, y0 + 145, 500, 100);
    button.setBounds ((w - 85) / 2, y0 + 240, 85, 22);
}

} // namespace vellicor
