#include "Application.h"

#include "mainscreen/MainContentComponent.h"

namespace vellicor
{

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
    return "1.0.2";
}

void Application::initialise (const juce::String&)
{
    auto* content = new MainContentComponent();
    mainWindow = std::make_unique<MainWindow> ("Vellicor", content, *this);
}

void Application::shutdown()
{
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
    setResizable (false, false);
    setResizeLimits (400, 120, 10000, 10000);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
    content->grabKeyboardFocus();
}

bool Application::MainWindow::keyPressed (const juce::KeyPress& key)
{
    if (auto* content = getContentComponent())
        return content->keyPressed (key);

    return false;
}

void Application::MainWindow::closeButtonPressed()
{
    application.systemRequestedQuit();
}

} // namespace vellicor
