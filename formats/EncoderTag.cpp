// SPDX-License-Identifier: GPL-3.0-or-later
#include "EncoderTag.h"

namespace vellicor
{

juce::String EncoderTag::describe (const juce::String& library)
{
    // The version macro is a string literal, joined to the text at compile time.
    return "Vellicor " VELLICOR_VERSION " (" + library + ")";
}

} // namespace vellicor
