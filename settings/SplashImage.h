// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vellicor::splashImage
{
/** The launch screen's splash strip, a 678 × 50 PNG (settings/resources/splash.png). */
extern const unsigned char data[];
extern const int size;
} // namespace vellicor::splashImage
