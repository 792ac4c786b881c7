// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lookandfeel/MainButtonLookAndFeel.h"
#include "lookandfeel/SimpleLabelTextButton.h"
#include "settings/UpdateCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vellicor
{

/** Update notice shown at start-up when the maker's site reports a newer
    version: Download opens the product page, Later silences it for the rest
    of the day, the stop button for good. */
class NewVersionMenu : public juce::Component
{
public:
    NewVersionMenu();
    ~NewVersionMenu() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Asks the maker's site for the latest version, unless the notice was
        dismissed today or later; true when it is newer than this one. Fills
        the message whenever an answer came back. Synchronous, bounded by
        UpdateCheck::connectionTimeoutMs per request. */
    bool checkForUpdate();

    /** As the Later button: remembers today as dismissed and hides the
        notice. The main screen calls it for Escape. */
    void later();

    /** The product page Download opens. */
    juce::URL productPage() const;

    /** The sites asked; the build's configured ones unless replaced. */
    void setSites (const UpdateCheck::Sites& newSites) { sites = newSites; }

    /** Opens a web page; the system's default browser unless replaced. */
    std::function<void (const juce::URL&)> openPage = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };

    bool useStoreSite = false;

private:
    void download();
    void stopReminders();

    UpdateCheck::Sites sites = UpdateCheck::configuredSites();

    MainButtonLookAndFeel mainButtonLookAndFeel;
    SimpleLabelTextButton simpleLabelLookAndFeel;

    juce::Label title { {}, "New Version Available" };
    juce::Label message;
    juce::TextButton downloadButton { "Download" };
    juce::TextButton laterButton { "Later" };
    juce::TextButton stopButton { "Click here to stop all upgrade reminders" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewVersionMenu)
};

} // namespace vellicor
