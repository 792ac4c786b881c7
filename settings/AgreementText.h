#pragma once

#include <juce_core/juce_core.h>

namespace vellicor
{
/** The end-user agreement shown on first start, lines separated by line feeds. */
juce::String agreementText();
} // namespace vellicor
