// SPDX-License-Identifier: GPL-3.0-or-later
#include "LoudnessRange.h"

#include <algorithm>
#include <cmath>

namespace vellicor
{

namespace
{
double lufsToEnergy (double lufs) noexcept
{
    return std::pow (10.0, (lufs + 0.691) / 10.0);
}

double energyToLufs (double energy) noexcept
{
    return 10.0 * std::log10 (energy) - 0.691;
}
} // namespace

void LoudnessRange::addShortTerm (double shortTermLufs)
{
    // Only values above -70 LUFS are stored, as energies, so the relative gate averages energy,
    // not LUFS.
    if (shortTermLufs > absoluteGateLufs)
        energies.push_back (lufsToEnergy (shortTermLufs));
}

void LoudnessRange::add (const LoudnessRange& other)
{
    // Pooling only appends values, so their order does not matter; getRangeLu() sorts them.
    energies.insert (energies.end(), other.energies.begin(), other.energies.end());
}

double LoudnessRange::getRangeLu() const
{
    if (energies.empty())
        return 0.0;

    double sum = 0.0;

    for (const double energy : energies)
        sum += energy;

    // The gate is the mean energy times 10^(-2), that is, 20 LU below the mean.
    const double gate = sum / (double) energies.size() * std::pow (10.0, relativeGateLu / 10.0);

    std::vector<double> kept;
    kept.reserve (energies.size());

    for (const double energy : energies)
        if (energy >= gate)
            kept.push_back (energy);

    if (kept.empty())
        return 0.0;

    std::sort (kept.begin(), kept.end());

    // Nearest rank, counted from 0 over the sorted values.
    const auto last = (double) (kept.size() - 1);
    // Take 21 kept values, so last is 20. The low index is 20 × 0.1 + 0.5 = 2.5, which truncates
    // to 2. The high index is 20 × 0.95 + 0.5 = 19.5, which truncates to 19.
    const auto low = kept[(size_t) (last * lowPercentile + 0.5)];
    const auto high = kept[(size_t) (last * highPercentile + 0.5)];

    return energyToLufs (high) - energyToLufs (low);
}

} // namespace vellicor
