// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace vellicor
{
/** The end-user notice shown on first start: the preface, then the full text
    of the GNU General Public License version 3. UTF-8, lines separated by line
    feeds. */
juce::String agreementText();

/** The program's own part of the notice, up to where the licence text begins:
    what Vellicor is, its licence, the lack of warranty, where its source is and
    what accepting stores. */
juce::String agreementPreface();
} // namespace vellicor
