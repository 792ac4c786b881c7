// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace vellicor
{

/** The text of the encoder tag that the lossy writers put into their files. */
class EncoderTag
{
public:
    /** "Vellicor VERSION (LIBRARY)", the library being the encoder's own name and version. */
    static juce::String describe (const juce::String& library);
};

} // namespace vellicor
