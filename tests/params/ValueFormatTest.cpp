// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/ValueFormat.h"

#include <gtest/gtest.h>

#include <locale>

namespace vellicor
{
namespace
{

// One table row: the formatter is chosen by name so all four functions share one loop; text is the
// exact string expected for value.
struct FormatCase
{
    const char* formatter;
    double value;
    const char* text;
};

// Dispatches by name to the matching ValueFormat function. An unknown name records a non-fatal
// failure and returns an empty string, so that row's comparison also fails and the loop goes on.
juce::String formatWith (const juce::String& formatter, double value)
{
    if (formatter == "formatHz")
        return ValueFormat::formatHz (value);
    if (formatter == "formatHzOrKhz")
        return ValueFormat::formatHzOrKhz (value);
    if (formatter == "formatDb")
        return ValueFormat::formatDb (value);
    if (formatter == "formatQ")
        return ValueFormat::formatQ (value);

    ADD_FAILURE() << "no formatter " << formatter;
    return {};
}

TEST (ValueFormatTest, FormatsEveryFieldValue)
{
    // Each row pins an exact string at a range end or a rounding edge. 80.4 rounds down to 80 Hz
    // and 80.6 up to 81 Hz. 999.6 is still below 1000, so formatHzOrKhz rounds it as whole hertz
    // to 1000 Hz, not 1.0 kHz. 22050 gives 22.05, shown as 22.1 kHz. -0.0 must print as 0.0 dB
    // with no sign.
    const FormatCase cases[] = {
        // Whole hertz: highpass and sub-bass, their ends and defaults.
        { "formatHz", 20.0, "20 Hz" },
        { "formatHz", 50.0, "50 Hz" },
        { "formatHz", 100.0, "100 Hz" },
        { "formatHz", 125.0, "125 Hz" },
        { "formatHz", 80.4, "80 Hz" },
        { "formatHz", 80.6, "81 Hz" },

        // Hertz below 1000, kilohertz with one decimal from 1000.
        { "formatHzOrKhz", 20.0, "20 Hz" },
        { "formatHzOrKhz", 50.0, "50 Hz" },
        { "formatHzOrKhz", 120.0, "120 Hz" },
        { "formatHzOrKhz", 160.0, "160 Hz" },
        { "formatHzOrKhz", 990.0, "990 Hz" },
        { "formatHzOrKhz", 999.0, "999 Hz" },
        { "formatHzOrKhz", 999.6, "1000 Hz" }, // still below 1000: whole hertz
        { "formatHzOrKhz", 1000.0, "1.0 kHz" },
        { "formatHzOrKhz", 1100.0, "1.1 kHz" },
        { "formatHzOrKhz", 2500.0, "2.5 kHz" },
        { "formatHzOrKhz", 3500.0, "3.5 kHz" },
        { "formatHzOrKhz", 8500.0, "8.5 kHz" },
        { "formatHzOrKhz", 11025.0, "11.0 kHz" },
        { "formatHzOrKhz", 16000.0, "16.0 kHz" },
        { "formatHzOrKhz", 22050.0, "22.1 kHz" },
        { "formatHzOrKhz", 96000.0, "96.0 kHz" },

        // Decibels: one decimal, a sign only when negative.
        { "formatDb", -12.0, "-12.0 dB" },
        { "formatDb", -2.5, "-2.5 dB" },
        { "formatDb", -0.1, "-0.1 dB" },
        { "formatDb", 0.0, "0.0 dB" },
        { "formatDb", -0.0, "0.0 dB" },
        { "formatDb", 0.1, "0.1 dB" },
        { "formatDb", 2.5, "2.5 dB" },
        { "formatDb", 3.3, "3.3 dB" },
        { "formatDb", 12.0, "12.0 dB" },

        // Q: one decimal, no unit.
        { "formatQ", 0.1, "0.1" },
        { "formatQ", 0.5, "0.5" },
        { "formatQ", 1.2, "1.2" },
        { "formatQ", 3.0, "3.0" },
    };

    // The streamed formatter name and value identify a failing row, since every row runs through
    // the same EXPECT.
    for (const auto& c : cases)
        EXPECT_EQ (formatWith (c.formatter, c.value), juce::String (c.text)) << c.formatter << " (" << c.value << ")";
}

/** A locale writing numbers as German does: decimal comma, grouped thousands. */
struct DecimalComma : std::numpunct<char>
{
    // A comma where the classic locale has a point, so any text built through the global locale
    // would read -2,5 and miss the expected strings.
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // Groups of three digits with '.' between them, so a locale-aware 12345 would come out as
    // 12.345; fixed (12345.0, 0) must still give 12345.
    std::string do_grouping() const override { return "\3"; }
};

TEST (ValueFormatTest, FixedNotationIgnoresTheProcessLocale)
{
    // std::locale::global returns the locale it replaces. The new locale takes ownership of the
    // facet allocated with new.
    const auto previous = std::locale::global (std::locale (std::locale::classic(), new DecimalComma));
    const auto texts = juce::StringArray { ValueFormat::formatDb (-2.5), ValueFormat::formatHzOrKhz (16000.0),
                                           ValueFormat::formatHz (125.0), ValueFormat::fixed (12345.0, 0) };
    // The old global locale is restored before the checks, so the test's output and later tests
    // run under it; only the formatting happens under the comma locale.
    std::locale::global (previous);

    EXPECT_EQ (texts, juce::StringArray ({ "-2.5 dB", "16.0 kHz", "125 Hz", "12345" }));
}

} // namespace
} // namespace vellicor
