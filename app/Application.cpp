// SPDX-License-Identifier: GPL-3.0-or-later
#include "Application.h"

#include "StartupArguments.h"
#include "common/AssertionLog.h"
#include "mainscreen/MainContentComponent.h"
#include "settings/Version.h"

namespace vellicor
{

// Resetting the pointer deletes the window and, with it, the main screen the window owns; after
// shutdown has already done this, it is a no-op.
Application::~Application()
{
    mainWindow = nullptr;
}

const juce::String Application::getApplicationName()
{
    return "Vellicor";
}

const juce::String Application::getApplicationVersion()
{
    return applicationVersion;
}

void Application::initialise (const juce::String&)
{
    AssertionLog::install();
    // The raw pointer stays usable after the window takes ownership on the next line, because
    // setContentOwned keeps the component alive for the window's lifetime; it is needed below to
    // hand over the start-up files.
    auto* content = new MainContentComponent();
    mainWindow = std::make_unique<MainWindow> ("Vellicor", content, *this);

    // Files named on the command line (the desktop's "Open With") arrive as
    // a drop on the open window would.
    const auto startup = StartupArguments::parse (getCommandLineParameterArray(), juce::File::getCurrentWorkingDirectory());

    // The 0, 0 position stands in for a drop point; with no files named, the main screen gets no
    // call at all.
    if (! startup.files.isEmpty())
        content->filesDropped (startup.files, 0, 0);
}

void Application::shutdown()
{
    // Deleting the window here ends the main screen before the framework finishes shutting down.
    mainWindow = nullptr;
}

//==============================================================================
Application::MainWindow::MainWindow (const juce::String& title, juce::Component* content, juce::JUCEApplication& app)
    : DocumentWindow (title,
                      juce::Desktop::getInstance().getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                      DocumentWindow::allButtons),
      application (app)
{
    setUsingNativeTitleBar (true);
    setContentOwned (content, true);
    // The user cannot resize the window; the limits below still bound any size the content sets
    // for it.
    setResizable (false, false);
    setResizeLimits (400, 120, 10000, 10000);
    // Centres at the size the content gave the window through setContentOwned's resize flag.
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
    // Focus goes to the content at once, so its keyboard shortcuts work before the user clicks
    // anything.
    content->grabKeyboardFocus();
}

bool Application::MainWindow::keyPressed (const juce::KeyPress& key)
{
    // Returning false when there is no content lets the key travel on to the framework's default
    // handling.
    if (auto* content = getContentComponent())
        return content->keyPressed (key);

    return false;
}

void Application::MainWindow::closeButtonPressed()
{
    // The close button quits through the application, the same path the system's own quit request
    // takes.
    application.systemRequestedQuit();
}

} // namespace vellicor
