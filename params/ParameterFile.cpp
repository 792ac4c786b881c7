#include "ParameterFile.h"

#include <cmath>
#include <cstring>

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

/** A finite value clamped to [low, high] and rounded to the step (0 = no step);
    NaN and infinity give the fallback, which is clamped in turn. */
double limitValue (double value, double fallback, double low, double high, double step = 0.0) noexcept
{
    if (! std::isfinite (value))
        value = fallback;

    value = juce::jlimit (low, high, value);

    if (step == 1.0)
        value = std::round (value);
    else if (step == 0.1)
        value = std::round (value * 10.0) / 10.0;

    return juce::jlimit (low, high, value);
}

int32_t limitMode (int32_t mode, int32_t highest, int32_t fallback) noexcept
{
    return (mode >= 0 && mode <= highest) ? mode : fallback;
}

int32_t limitSwitch (int32_t offFlag) noexcept
{
    return offFlag == 1 ? 1 : 0;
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
    const ParameterSet defaults;
    ParameterSet r = p;

    const double eqHighestHz = juce::jmax (20.0, (std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : defaultSampleRate) / 2.0);

    r.compressorMode = limitMode (p.compressorMode, compressorHigh, defaults.compressorMode);
    r.attackMode = limitMode (p.attackMode, attackTransparent, defaults.attackMode);
    r.releaseMode = limitMode (p.releaseMode, releaseSlow, defaults.releaseMode);
    r.limiterMode = limitMode (p.limiterMode, limiterDual, defaults.limiterMode);

    r.highpassOff = limitSwitch (p.highpassOff);
    r.highpassHz = limitValue (p.highpassHz, defaults.highpassHz, 20.0, 125.0);

    for (size_t i = 0; i < 2; ++i)
    {
        r.eqOff[i] = limitSwitch (p.eqOff[i]);
        r.eqGainDb[i] = limitValue (p.eqGainDb[i], defaults.eqGainDb[i], -12.0, 12.0);
        r.eqHz[i] = limitValue (p.eqHz[i], defaults.eqHz[i], 20.0, eqHighestHz);
        r.eqQ[i] = limitValue (p.eqQ[i], defaults.eqQ[i], 0.1, 3.0);
    }

    r.masterVolumeDb = limitValue (p.masterVolumeDb, defaults.masterVolumeDb, -18.0, 18.0, 0.1);
    r.softThresholdDb = limitValue (p.softThresholdDb, defaults.softThresholdDb, -8.0, 0.0, 0.1);
    r.limiterReleaseIndex = limitValue (p.limiterReleaseIndex, defaults.limiterReleaseIndex, 1.0, 15.0, 1.0);
    r.hardLimitDb = limitValue (p.hardLimitDb, defaults.hardLimitDb, -2.0, 0.0, 0.1);
    r.subBassGainDb = limitValue (p.subBassGainDb, defaults.subBassGainDb, -9.0, 9.0, 0.1);
    r.stereoWidth = limitValue (p.stereoWidth, defaults.stereoWidth, -9.0, 9.0, 0.1);

    for (size_t i = 0; i < 4; ++i)
        r.bandGainDb[i] = limitValue (p.bandGainDb[i], defaults.bandGainDb[i], -6.0, 6.0, 0.1);

    constexpr std::array<std::pair<double, double>, 3> crossoverRanges { { { 50.0, 500.0 }, { 800.0, 3500.0 }, { 6000.0, 16000.0 } } };

    for (size_t i = 0; i < 3; ++i)
        r.crossoverHz[i] = limitValue (p.crossoverHz[i], defaults.crossoverHz[i], crossoverRanges[i].first, crossoverRanges[i].second);

    r.subBassHz = limitValue (p.subBassHz, defaults.subBassHz, 20.0, 100.0);

    // A negative zero from the file would otherwise survive the clamps and
    // come back as different bytes.
    auto positiveZero = [] (double& v) { if (v == 0.0) v = 0.0; };
    visitFileFields (r, [] (size_t, int32_t&) {}, [&] (size_t, double& v) { positiveZero (v); });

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
