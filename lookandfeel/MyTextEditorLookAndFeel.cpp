// SPDX-License-Identifier: GPL-3.0-or-later
#include "MyTextEditorLookAndFeel.h"

// Everything is inherited from juce::LookAndFeel_V4.
