// SPDX-License-Identifier: GPL-3.0-or-later
#include "NewVersionMenu.h"

#include "lookandfeel/Fonts.h"
#include "settings/SettingsFile.h"
#include "settings/Version.h"

namespace vellicor
{

namespace
{
/** Dismissing for good stores the same day of the year a century on. */
constexpr int hundredYears = 100000;
} // namespace

NewVersionMenu::NewVersionMenu()
{
    title.setComponentID ("title");
    title.setJustificationType (juce::Justification::centred);
    title.setFont (fonts::arial (18.0f));
    addAndMakeVisible (title);

    message.setComponentID ("message");
    message.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (message);

    // Download and Later get white text in both states and share the main button look. The stop
    // button gets the simple-label look instead.
    for (auto* button : { &downloadButton, &laterButton })
    {
        button->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        button->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        button->setLookAndFeel (&mainButtonLookAndFeel);
        addAndMakeVisible (button);
    }

    stopButton.setLookAndFeel (&simpleLabelLookAndFeel);
    addAndMakeVisible (stopButton);

    downloadButton.setComponentID ("downloadButton");
    laterButton.setComponentID ("laterButton");
    stopButton.setComponentID ("stopButton");
    downloadButton.onClick = [this] { download(); };
    laterButton.onClick = [this] { later(); };
    stopButton.onClick = [this] { stopReminders(); };
}

NewVersionMenu::~NewVersionMenu()
{
    for (auto* button : { &downloadButton, &laterButton, &stopButton })
        button->setLookAndFeel (nullptr);
}

bool NewVersionMenu::checkForUpdate()
{
    // UpdateCheck::run receives the sites, today's day code, the stored dismissal day and this
    // build's version. The dismissal day has no value when settings.xml cannot be parsed.
    const auto outcome = UpdateCheck::run (sites, SettingsFile::todayDayCode(), SettingsFile::readLastDismissed(),
                                           applicationVersion);
    // Kept for productPage, so Download opens the page on whichever site the check chose.
    useStoreSite = outcome.useStoreSite;

    // An empty message leaves the label's previous text in place.
    if (outcome.message.isNotEmpty())
        message.setText (outcome.message, juce::dontSendNotification);

    return outcome.newerVersion;
}

juce::URL NewVersionMenu::productPage() const
{
    // The URL is the chosen site's base with UpdateCheck::productPath appended: the store site
    // when the last check said so, otherwise the main site.
    return juce::URL ((useStoreSite ? sites.store : sites.main) + UpdateCheck::productPath);
}

void NewVersionMenu::download()
{
    // The settings file is left alone: the notice comes again at the next start.
    if (openPage != nullptr)
        openPage (productPage());

    // With openPage set to null, Download only hides the notice.
    setVisible (false);
}

void NewVersionMenu::later()
{
    // Stores today's code, year × 1000 + day of the year. The next checkForUpdate reads it back
    // through readLastDismissed and passes it to UpdateCheck::run.
    SettingsFile::writeLastDismissed (SettingsFile::todayDayCode());
    setVisible (false);
}

void NewVersionMenu::stopReminders()
{
    // A code Y × 1000 + d becomes (Y + 100) × 1000 + d. This is still a valid day code, because d
    // never reaches 1000.
    SettingsFile::writeLastDismissed (SettingsFile::todayDayCode() + hundredYears);
    setVisible (false);
}

void NewVersionMenu::paint (juce::Graphics& g)
{
    // Half-transparent black over the whole component dims whatever lies behind it. A solid black
    // rounded panel then goes on top, inset 250 from each side, 170 from the top and 303 from the
    // bottom.
    g.fillAll (juce::Colours::black.withAlpha (0.5f));
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (getLocalBounds().withTrimmedLeft (250).withTrimmedRight (250)
                                .withTrimmedTop (170).withTrimmedBottom (303).toFloat(),
                            4.0f);
}

void NewVersionMenu::resized()
{
    // Every control is centred on cx; Download and Later sit side by side with 6 px between them.
    const auto cx = getWidth() / 2;
    title.setBounds (cx - 150, 200, 300, 22);
    message.setBounds (cx - 300, 230, 600, 150);
    downloadButton.setBounds (cx - 88, 400, 85, 22);
    laterButton.setBounds (cx + 3, 400, 85, 22);
    stopButton.setBounds (cx - 110, 430, 220, 22);
}

} // namespace vellicor
