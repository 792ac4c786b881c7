// SPDX-License-Identifier: GPL-3.0-or-later
#include "SourceFile.h"
#include "AudioFormatRegistry.h"
#include "Mpg123AudioFormat.h"
#include "SourceLength.h"
#include "WavFileFormat.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace vellicor
{

namespace
{
/** Empty when the path names a regular file (after following links);
    otherwise why it cannot be read as a track. */
juce::String checkRegularFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    struct stat info {};

    if (path.isEmpty())
        return "No input file given";

    if (::stat (path.toRawUTF8(), &info) != 0)
    {
        if (errno == ENOENT || errno == ENOTDIR)
            return "Input file not found: " + path;

        return "Cannot open input file (" + juce::String (std::strerror (errno)) + "): " + path;
    }

    if (S_ISDIR (info.st_mode))
        return "Input is a folder, not an audio file: " + path;

    if (S_ISREG (info.st_mode))
        return {};

    const juce::String kind = S_ISFIFO (info.st_mode)   ? "a FIFO"
                              : S_ISSOCK (info.st_mode) ? "a socket"
                              : (S_ISCHR (info.st_mode) || S_ISBLK (info.st_mode)) ? "a device"
                                                                                     : "not a file";
    return "Input is " + kind + ", not a regular file: " + path;
}

/** What the first bytes of a file say it is. */
struct Container
{
    juce::String extension;   // the format that alone may read it; empty when the bytes name no container
    juce::String unsupported; // set for a container whose content no format reads
};

Container identifyContainer (const juce::File& file)
{
    juce::FileInputStream in (file);
    char head[64] {};

    if (! in.openedOk() || in.read (head, (int) sizeof (head)) < 12)
        return {};

    auto at = [&head] (int offset, const char* tag) { return std::memcmp (head + offset, tag, std::strlen (tag)) == 0; };

    if ((at (0, "RIFF") || at (0, "RF64") || at (0, "BW64")) && at (8, "WAVE"))
        return { ".wav", {} };

    if (at (0, "FORM") && (at (8, "AIFF") || at (8, "AIFC")))
        return { ".aiff", {} };

    if (at (0, "fLaC"))
        return { ".flac", {} };

    if (at (0, "OggS"))
    {
        // The first packet names the codec; it starts after the page's segment table.
        const int packet = 27 + (unsigned char) head[26];

        if (packet + 8 <= (int) sizeof (head))
        {
            if (at (packet, "\x01vorbis"))
                return { ".ogg", {} };

            if (at (packet, "OpusHead"))
                return { ".opus", {} };

            if (at (packet, "\x7f" "FLAC"))
                return { ".ogg", "FLAC in Ogg" };

            if (at (packet, "Speex"))
                return { ".ogg", "Speex" };
        }

        return { ".ogg", "an Ogg stream that is not Vorbis" };
    }

    return {};
}

/** WAV and AIFF keep the channel count in 16 bits and WAV the rate in 32
    unsigned bits; JUCE's readers store them signed, so 65535 channels arrive
    as 4294967295 and 4 GHz as a negative rate. The header's own numbers are
    reported. */
juce::String headerChannels (unsigned int numChannels)
{
    return juce::String (numChannels > 0xffff ? (numChannels & 0xffff) : numChannels);
}

juce::String headerRate (double sampleRate)
{
    return juce::String (sampleRate < 0.0 ? sampleRate + 4294967296.0 : sampleRate);
}
} // namespace

std::unique_ptr<juce::AudioFormatReader> SourceFile::createReader (const juce::File& file, juce::String& errorMessage)
{
    const auto path = file.getFullPathName();
    errorMessage = checkRegularFile (file);

    if (errorMessage.isNotEmpty())
        return nullptr;

    juce::AudioFormatManager formats;
    AudioFormatRegistry::registerFormats (formats);

    const auto container = identifyContainer (file);

    if (container.unsupported.isNotEmpty())
    {
        errorMessage = "Not a supported audio format (" + container.unsupported + "): " + path;
        return nullptr;
    }

    std::unique_ptr<juce::AudioFormatReader> reader;

    if (container.extension.isNotEmpty())
    {
        if (auto* format = formats.findFormatForFileExtension (container.extension))
            reader.reset (format->createReaderFor (file.createInputStream().release(), true));
    }
    else
    {
        reader.reset (formats.createReaderFor (file));

        // The name may not say what the file is: let every format look at the content.
        if (reader == nullptr)
            reader.reset (formats.createReaderFor (file.createInputStream()));
    }

    if (reader == nullptr)
        errorMessage = (file.createInputStream() == nullptr ? "Cannot open input file: " : "Not a readable audio file: ") + path;

    return reader;
}

std::unique_ptr<juce::AudioFormatReader> SourceFile::open (const juce::File& file, juce::String& errorMessage)
{
    const auto path = file.getFullPathName();
    auto reader = createReader (file, errorMessage);

    if (reader == nullptr)
        return nullptr;

    // A damaged file is played up to the damage, but an offline run would
    // quietly render a shorter track: it refuses the file instead.
    const auto damage = reader->metadataValues.getValue (Mpg123AudioFormat::damageMetadataKey, {});

    if (damage.isNotEmpty())
    {
        errorMessage = damage + ": " + path;
        return nullptr;
    }

    if (reader->numChannels < 1 || reader->numChannels > 2)
    {
        errorMessage = "Input has " + headerChannels (reader->numChannels)
                       + " channels; only mono and stereo files are supported: " + path;
        return nullptr;
    }

    if (! (reader->sampleRate >= 1000.0 && reader->sampleRate <= 768000.0))
    {
        errorMessage = "Input has an unsupported sample rate (" + headerRate (reader->sampleRate) + " Hz): " + path;
        return nullptr;
    }

    if (reader->lengthInSamples < 0)
    {
        errorMessage = "Input has no valid length: " + path;
        return nullptr;
    }

    return reader;
}

std::unique_ptr<juce::AudioFormatReader> SourceFile::openAvailable (const juce::File& file, juce::String& errorMessage)
{
    auto reader = createReader (file, errorMessage);

    if (reader == nullptr)
        return nullptr;

    const auto available = SourceLength::findAvailableFrames (file, *reader);

    if (available >= reader->lengthInSamples)
        return reader;

    return std::make_unique<juce::AudioSubsectionReader> (reader.release(), 0, available, true);
}

juce::String SourceFile::describeMissingAudio (const juce::File& file, const juce::AudioFormatReader& reader)
{
    const auto available = SourceLength::findAvailableFrames (file, reader);

    if (available >= reader.lengthInSamples)
        return {};

    return SourceLength::describeShortfall (file, available, reader.lengthInSamples, reader.sampleRate);
}

juce::String SourceFile::describeNotice (const juce::File& file, const juce::AudioFormatReader& reader)
{
    if (reader.metadataValues.containsKey (WavFileFormat::unclosedMetadataKey))
        return "Input is a recording that was not closed (its header gives no length): read to the end of the file, "
               + juce::String ((double) reader.lengthInSamples / reader.sampleRate, 3) + " s: " + file.getFullPathName();

    return {};
}

} // namespace vellicor
