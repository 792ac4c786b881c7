// SPDX-License-Identifier: GPL-3.0-or-later
#include "HelpLineFade.h"

#include <algorithm>

namespace vellicor
{

void HelpLineFade::fadeIn (int milliseconds)
{
    if (visible && alpha == 1.0f && direction == Direction::none)
        return;

    visible = true;
    start (Direction::in, 0.0f, milliseconds);
}

void HelpLineFade::fadeOut (int milliseconds)
{
    if (! visible)
        return;

    start (Direction::out, alpha, milliseconds);
}

void HelpLineFade::cancel()
{
    if (direction != Direction::none)
        finish();
}

void HelpLineFade::advance (double milliseconds)
{
    if (direction == Direction::none)
        return;

    elapsed += milliseconds;

    // Timer steps that add up to the duration end the fade, rounding aside.
    if (elapsed >= duration - 1.0e-6)
    {
        finish();
        return;
    }

    const auto target = direction == Direction::in ? 1.0f : 0.0f;
    const auto progress = (float) (elapsed / duration);
    alpha = startAlpha + (target - startAlpha) * progress;
}

void HelpLineFade::start (Direction newDirection, float from, int milliseconds)
{
    direction = newDirection;
    startAlpha = from;
    alpha = from;
    duration = std::max (0, milliseconds);
    elapsed = 0.0;

    if (duration <= 0.0)
        finish();
}

void HelpLineFade::finish()
{
    if (direction == Direction::in)
    {
        alpha = 1.0f;
    }
    else if (direction == Direction::out)
    {
        // Like the framework's fade-out, the hidden line is left opaque: the
        // next fade-in starts from transparent anyway.
        alpha = 1.0f;
        visible = false;
    }

    direction = Direction::none;
}

} // namespace vellicor
