// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lookandfeel/MainButtonLookAndFeel.h"
#include "lookandfeel/MyTextEditorLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vellicor
{

/** The user agreement, shown at start-up until the user has accepted it.
    Accepting stores the acceptance and a copy of the text beside the settings
    file; declining quits the program. */
class EULA : public juce::Component
{
public:
    EULA();
    ~EULA() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The accepted copy of the agreement, beside settings.xml. */
    static juce::File agreementCopyFile();

    /** What "I Decline" does: quits the application. */
    std::function<void()> onDecline = [] { juce::JUCEApplicationBase::quit(); };

private:
    void accept();

    MainButtonLookAndFeel mainButtonLookAndFeel;
    MyTextEditorLookAndFeel textEditorLookAndFeel;

    juce::Label title;
    juce::TextEditor agreementBox;
    juce::TextButton acceptButton { "I Accept" };
    juce::TextButton declineButton { "I Decline" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EULA)
};

} // namespace vellicor
