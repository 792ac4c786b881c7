// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParameterFile.h"

#include "ParameterTable.h"

#include <cmath>
#include <cstring>
#include <sys/stat.h>

namespace vellicor
{

namespace
{
/** Walks the fields in file order, handing each one's offset and a reference
    to it in the set. Works on const and non-const sets alike. */
template <typename Set, typename IntVisitor, typename DoubleVisitor>
void visitFileFields (Set& p, IntVisitor&& onInt, DoubleVisitor&& onDouble)
{
    onInt (0, p.highpassOff);
    onDouble (4, p.highpassHz);
    onInt (12, p.eqOff[0]);
    onDouble (16, p.eqGainDb[0]);
    onDouble (24, p.eqHz[0]);
    onDouble (32, p.eqQ[0]);
    onInt (40, p.eqOff[1]);
    onDouble (44, p.eqGainDb[1]);
    onDouble (52, p.eqHz[1]);
    onDouble (60, p.eqQ[1]);
    onInt (68, p.compressorMode);
    onInt (72, p.attackMode);
    onInt (76, p.releaseMode);
    onDouble (80, p.masterVolumeDb);
    onDouble (88, p.softThresholdDb);
    onDouble (96, p.limiterReleaseIndex);
    onDouble (104, p.hardLimitDb);
    onDouble (112, p.subBassGainDb);
    onDouble (120, p.stereoWidth);

    for (size_t i = 0; i < 4; ++i)
        onDouble (128 + 8 * i, p.bandGainDb[i]);

    for (size_t i = 0; i < 3; ++i)
        onDouble (160 + 8 * i, p.crossoverHz[i]);

    onInt (184, p.limiterMode);
    onDouble (188, p.subBassHz);
}

/** A row's value made safe: a finite number clamped to the range and, for a
    knob, rounded to its step; NaN and infinity give the default, which is
    clamped in turn. A mode number outside its list gives the default mode; an
    on/off flag other than 1 (off) means on. */
double limitValue (const ParameterTable::Row& row, double value, double eqHighestHz) noexcept
{
    using Kind = ParameterTable::Kind;

    if (row.kind == Kind::onOff)
        return value == row.maximum ? row.maximum : row.minimum;

    if (row.kind == Kind::modeList)
        return (value >= row.minimum && value <= row.maximum) ? value : row.defaultValue;

    if (! std::isfinite (value))
        value = row.defaultValue;

    const auto low = row.minimum;
    const auto high = row.rangeFollowsSampleRate ? eqHighestHz : row.maximum;
    value = juce::jlimit (low, high, value);

    if (row.kind == Kind::knob)
        value = row.roundToStep (value);

    // A negative zero from the file would otherwise survive the clamps and
    // come back as different bytes.
    return juce::jlimit (low, high, value) + 0.0;
}
} // namespace

ParameterFile::Bytes ParameterFile::encode (const ParameterSet& parameters) noexcept
{
    Bytes bytes {};

    visitFileFields (
        parameters,
        [&bytes] (size_t offset, int32_t value)
        {
            const auto bits = (uint32_t) value;

            for (size_t i = 0; i < 4; ++i)
                bytes[offset + i] = (uint8_t) (bits >> (8 * i));
        },
        [&bytes] (size_t offset, double value)
        {
            uint64_t bits = 0;
            std::memcpy (&bits, &value, sizeof (bits));

            for (size_t i = 0; i < 8; ++i)
                bytes[offset + i] = (uint8_t) (bits >> (8 * i));
        });

    return bytes;
}

ParameterSet ParameterFile::decode (const void* data, size_t numBytes, double sampleRate) noexcept
{
    const auto* source = static_cast<const uint8_t*> (data);
    const size_t available = source != nullptr ? juce::jmin (numBytes, fileSize) : 0;

    // Fields the file is too short to hold keep their defaults: limiterMode
    // stays Off, as does every other on/off switch.
    ParameterSet parameters;

    visitFileFields (
        parameters,
        [source, available] (size_t offset, int32_t& value)
        {
            if (offset + 4 <= available)
                value = (int32_t) juce::ByteOrder::littleEndianInt (source + offset);
        },
        [source, available] (size_t offset, double& value)
        {
            if (offset + 8 > available)
                return;

            uint64_t bits = 0;

            for (size_t i = 0; i < 8; ++i)
                bits |= (uint64_t) source[offset + i] << (8 * i);

            std::memcpy (&value, &bits, sizeof (value));
        });

    return limitToRanges (parameters, sampleRate);
}

ParameterSet ParameterFile::limitToRanges (const ParameterSet& p, double sampleRate) noexcept
{
    const double rate = std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : defaultSampleRate;
    ParameterSet r = p;

    for (auto& row : ParameterTable::getRows())
    {
        // The lowest frequency stays reachable even at a rate below twice it.
        const auto eqHighestHz = juce::jmax (row.minimum, row.rangeAt (rate).maximum);
        row.setValue (r, limitValue (row, row.getValue (p), eqHighestHz));
    }

    return r;
}

juce::Result ParameterFile::write (const juce::File& file, const ParameterSet& parameters)
{
    if (file.isDirectory())
        return juce::Result::fail ("\"" + file.getFullPathName() + "\" is a folder");

    if (! file.getParentDirectory().isDirectory())
        return juce::Result::fail ("Folder \"" + file.getParentDirectory().getFullPathName() + "\" does not exist");

    const auto bytes = encode (parameters);
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
            return juce::Result::fail ("Cannot write \"" + file.getFullPathName() + "\": " + out.getStatus().getErrorMessage());

        const bool written = out.write (bytes.data(), bytes.size());
        out.flush();

        if (! written || out.getStatus().failed())
            return juce::Result::fail ("Cannot write \"" + file.getFullPathName() + "\": " + out.getStatus().getErrorMessage());
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("Cannot replace \"" + file.getFullPathName() + "\"");

    return juce::Result::ok();
}

std::optional<ParameterSet> ParameterFile::read (const juce::File& file, double sampleRate, juce::String* errorMessage)
{
    auto fail = [&] (const juce::String& message) -> std::optional<ParameterSet>
    {
        if (errorMessage != nullptr)
            *errorMessage = message;

        return std::nullopt;
    };

    if (file.isDirectory())
        return fail ("\"" + file.getFullPathName() + "\" is a folder, not a parameter file");

    if (! file.existsAsFile())
        return fail ("Parameter file \"" + file.getFullPathName() + "\" does not exist");

    // Opening a FIFO blocks until a writer comes, and a device never ends:
    // only a regular file is read.
    struct stat info {};

    if (::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && ! S_ISREG (info.st_mode))
        return fail ("\"" + file.getFullPathName() + "\" is not a regular file (a FIFO, device or socket), not a parameter file");

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return fail ("Cannot open parameter file \"" + file.getFullPathName() + "\": " + in.getStatus().getErrorMessage());

    Bytes bytes {};
    size_t total = 0;

    while (total < fileSize)
    {
        const int got = in.read (bytes.data() + total, (int) (fileSize - total));

        if (got <= 0)
            break;

        total += (size_t) got;
    }

    return decode (bytes.data(), total, sampleRate);
}

} // namespace vellicor
