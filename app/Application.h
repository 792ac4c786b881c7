// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vellicor
{

/** The process: starts the main window with the main screen in it and
    destroys both at shut-down. Several copies may run at once. */
class Application : public juce::JUCEApplication
{
public:
    Application() = default;
    ~Application() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;

    /** The only top-level window: fixed to its content's size, native title
        bar, centred. Its close button asks the application to quit. */
    class MainWindow : public juce::DocumentWindow
    {
    public:
        MainWindow (const juce::String& title, juce::Component* content, juce::JUCEApplication& app);

        void closeButtonPressed() override;

        /** Keys that reach the window while no component has the focus go to
            the main screen, whose shortcuts work anywhere in the window. */
        bool keyPressed (const juce::KeyPress& key) override;

    private:
        juce::JUCEApplication& application;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

private:
    std::unique_ptr<MainWindow> mainWindow;
};

} // namespace vellicor
