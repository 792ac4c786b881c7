// SPDX-License-Identifier: GPL-3.0-or-later
#include "GatedLoudness.h"

#include <cmath>

namespace vellicor
{

void GatedLoudness::addMomentary (double momentaryLufs)
{
    // Stores energy rather than LUFS by inverting L = 10 log10(E) − 0.691, so getIntegratedLufs()
    // can average energies; e.g. −23 LUFS gives 10^−2.2309 ≈ 0.0059. A block exactly at −70 is
    // dropped.
    if (momentaryLufs > absoluteGateLufs)
        energies.push_back (std::pow (10.0, (momentaryLufs + 0.691) / 10.0));
}

void GatedLoudness::add (const GatedLoudness& other)
{
    energies.insert (energies.end(), other.energies.begin(), other.energies.end());
}

double GatedLoudness::getIntegratedLufs() const
{
    if (energies.empty())
        return silenceLufs;

    double sum = 0.0;

    for (const double energy : energies)
        sum += energy;

    // The mean energy of every block that passed the absolute gate, scaled by 10^−1, which places
    // the relative gate 10 LU below that mean.
    const double gate = sum / (double) energies.size() * std::pow (10.0, relativeGateLu / 10.0);
    double keptSum = 0.0;
    double keptCount = 0.0;

    for (const double energy : energies)
    {
        if (energy > gate)
        {
            keptSum += energy;
            keptCount += 1.0;
        }
    }

    if (keptCount == 0.0)
        return silenceLufs;

    return 10.0 * std::log10 (keptSum / keptCount) - 0.691;
}

} // namespace vellicor
