// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>

namespace vellicor::fuzz
{

/** A broken invariant is a finding like a crash: print why and abort, so that
    libFuzzer keeps the input. */
#define VELLICOR_FUZZ_CHECK(condition)                                                              \
    do                                                                                              \
    {                                                                                               \
        if (! (condition))                                                                          \
        {                                                                                           \
            std::fprintf (stderr, "Fuzz check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                           \
        }                                                                                           \
    } while (false)

/** A folder of the harness's own under the temporary folder, made once per
    process; each fuzzing job gets its own because the process id differs. */
inline juce::File scratchFolder()
{
    static const juce::File folder = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("vellicor-fuzz-" + juce::String (juce::SystemStats::getEnvironmentVariable ("USER", "user"))
                                    + "-" + juce::String ((int) ::getpid()));
        f.createDirectory();
        return f;
    }();

    return folder;
}

/** Replaces the file with exactly these bytes. */
inline void writeBytes (const juce::File& file, const uint8_t* data, size_t size)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    VELLICOR_FUZZ_CHECK (out.openedOk());
    VELLICOR_FUZZ_CHECK (size == 0 || out.write (data, size));
}

} // namespace vellicor::fuzz
