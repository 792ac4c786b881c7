#include "MyTextEditorLookAndFeel.h"

// Everything is inherited from juce::LookAndFeel_V4.
