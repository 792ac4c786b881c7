// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vellicor
{

/** The fade of the help line, stepped by the interface timer.

    It behaves like a framework component animator working on the line: a
    fade-in starts from transparent and is skipped when the line already
    shows fully; a fade-out runs from the current opacity down to nothing and
    only then hides the line (the text stays until then); cancelling jumps to
    the end of the running fade. Opacity changes linearly with time. */
class HelpLineFade
{
public:
    void fadeIn (int milliseconds);
    void fadeOut (int milliseconds);

    /** Ends a running fade at once, as if its time had run out. */
    void cancel();

    /** Moves a running fade on by this much time. */
    void advance (double milliseconds);

    bool isVisible() const noexcept { return visible; }
    float getAlpha() const noexcept { return alpha; }
    bool isFading() const noexcept { return direction != Direction::none; }

private:
    enum class Direction
    {
        none,
        in,
        out
    };

    void start (Direction newDirection, float from, int milliseconds);
    void finish();

    bool visible = false;
    float alpha = 1.0f;

    Direction direction = Direction::none;
    float startAlpha = 0.0f;
    double duration = 0.0;
    double elapsed = 0.0;
};

} // namespace vellicor
