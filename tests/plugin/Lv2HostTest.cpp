// SPDX-License-Identifier: GPL-3.0-or-later
// The LV2 bundle in a real LV2 host: lilv (the host library under Ardour,
// Carla and jalv) loads it by its URI, gives it what JUCE's LV2 client needs
// and renders through it; parameters go in as patch:Set messages on the atom
// control input, as hosts send them.

#include "PluginTestSupport.h"
#include "offline/AudioFixtures.h"
#include "engine/TruePeakLimiter.h"
#include "params/ParameterTable.h"

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <map>

namespace vellicor
{
namespace
{
// Each parameter is addressed as this URI, a colon and its table id. setParameters and the
// description tests build parameter URIs the same way.
constexpr const char* pluginUri = "https://orvanel.example/plugins/vellicor";

/** urid:map and urid:unmap over one table. */
class UridTable
{
public:
    // IDs are handed out from 1 in first-seen order, so 0 is never issued. For example, "a" gets
    // 1, then "b" gets 2, and mapping "a" again returns 1 from the map.
    LV2_URID map (const char* uri)
    {
        const auto found = ids.find (uri);

        if (found != ids.end())
            return found->second;

        uris.push_back (uri);
        return ids[uri] = (LV2_URID) uris.size();
    }

    // Inverse of map: id n names uris[n - 1]. Zero or any id not yet issued gives nullptr.
    const char* unmap (LV2_URID id) const { return id > 0 && id <= uris.size() ? uris[id - 1].c_str() : nullptr; }

    // Capture-free lambdas convert to the plain function pointers LV2 expects. The handle is this
    // object, so the table must not move while a plugin holds these features.
    LV2_URID_Map mapFeature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridTable*> (h)->map (uri); } };
    LV2_URID_Unmap unmapFeature { this, [] (LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<const UridTable*> (h)->unmap (id); } };

private:
    // ids and uris describe the same entries: ids[u] == n exactly when uris[n - 1] == u.
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

/** A lilv world that knows the built bundle and nothing else. */
class Lv2World
{
public:
    // Only the built bundle is loaded. No system LV2 paths are scanned, so the URI lookup can only
    // find this build's plugin.
    Lv2World()
    {
        auto* bundle = lilv_new_file_uri (world, nullptr, VELLICOR_LV2_BUNDLE);
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);
    }

    ~Lv2World() { lilv_world_free (world); }

    // Returns nullptr when the loaded bundle has no plugin with that URI; every caller checks for
    // it.
    const LilvPlugin* findPlugin() const
    {
        auto* uri = lilv_new_uri (world, pluginUri);
        const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
        return plugin;
    }

    // Created in the member initializer, so the world exists before the constructor body loads the
    // bundle.
    LilvWorld* world = lilv_world_new();
};

/** One plugin instance with its ports connected: stereo audio, the atom
    control input and output, the latency output and the enabled input. */
class Lv2Instance
{
public:
    // If the plugin is missing or instantiation fails, this returns early with instance left null,
    // and isValid reports that.
    Lv2Instance (const Lv2World& worldToUse, double sampleRate, int maxBlockLength) : maxBlock (maxBlockLength)
    {
        const auto* plugin = worldToUse.findPlugin();

        if (plugin == nullptr)
            return;

        // Minimum 1, maximum and nominal maxBlock. Together with the bounded-block-length feature,
        // this promises runs of 1 to maxBlock frames.
        blockLengths = { 1, maxBlock, maxBlock };
        const auto intType = urids.map (LV2_ATOM__Int);
        const auto floatType = urids.map (LV2_ATOM__Float);
        rate = (float) sampleRate;
        // Each option points into member storage (blockLengths, rate), so the values outlive this
        // constructor. The all-zero last entry ends the list.
        options = { { { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &blockLengths[0] },
                      { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &blockLengths[1] },
                      { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), intType, &blockLengths[2] },
                      { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_PARAMETERS__sampleRate), sizeof (float), floatType, &rate },
                      { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } } };

        // The feature structs are members, not locals, so they and the tables they point at stay
        // alive after instantiation.
        mapFeature = { LV2_URID__map, &urids.mapFeature };
        unmapFeature = { LV2_URID__unmap, &urids.unmapFeature };
        optionsFeature = { LV2_OPTIONS__options, options.data() };
        boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature* features[] { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

        instance = lilv_plugin_instantiate (plugin, sampleRate, features);

        if (instance == nullptr)
            return;

        auto* world = worldToUse.world;
        const auto portIndex = [&] (const char* symbol)
        {
            auto* node = lilv_new_string (world, symbol);
            const auto* port = lilv_plugin_get_port_by_symbol (plugin, node);
            lilv_node_free (node);
            return port != nullptr ? (int) lilv_port_get_index (plugin, port) : -1;
        };

        // Each channel gets its own maxBlock-long buffer, connected once here; render refills the
        // inputs and reads the outputs on every run.
        for (int c = 0; c < 2; ++c)
        {
            inputs[(size_t) c].assign ((size_t) maxBlock, 0.0f);
            outputs[(size_t) c].assign ((size_t) maxBlock, 0.0f);
            lilv_instance_connect_port (instance, (uint32_t) portIndex (("audio_in_" + std::to_string (c + 1)).c_str()), inputs[(size_t) c].data());
            lilv_instance_connect_port (instance, (uint32_t) portIndex (("audio_out_" + std::to_string (c + 1)).c_str()), outputs[(size_t) c].data());
        }

        // uint64_t storage keeps the atom buffers 8-byte aligned. 65536 bytes divided by 8 gives
        // 8192 words per buffer.
        controlIn.assign (atomCapacity / sizeof (uint64_t), 0);
        controlOut.assign (atomCapacity / sizeof (uint64_t), 0);
        lilv_instance_connect_port (instance, (uint32_t) portIndex ("in"), controlIn.data());
        lilv_instance_connect_port (instance, (uint32_t) portIndex ("out"), controlOut.data());
        lilv_instance_connect_port (instance, (uint32_t) portIndex ("latency"), &latency);
        lilv_instance_connect_port (instance, (uint32_t) portIndex ("enabled"), &enabled);

        // The forge uses the same URID table as the plugin, so the types it writes match what the
        // plugin maps.
        lv2_atom_forge_init (&forge, &urids.mapFeature);
        // Before activation the input holds an empty sequence, so a run with no queued parameters
        // sees no events.
        clearControlInput();
        lilv_instance_activate (instance);
    }

    ~Lv2Instance()
    {
        if (instance != nullptr)
        {
            // Deactivation comes before freeing, pairing the activate at the end of construction.
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    bool isValid() const noexcept { return instance != nullptr; }

    /** Queues patch:Set messages for the next run, one per parameter. */
    void setParameters (const ParameterSet& values)
    {
        // Overwrites the empty sequence in controlIn. Every event is stamped at frame 0, so the
        // values apply from the first sample of the next run.
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (controlIn.data()), atomCapacity);
        LV2_Atom_Forge_Frame sequenceFrame;
        lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);

        // One patch:Set object per table row. The property is the parameter URI as a URID; the
        // value is the row's value in `values` as a float.
        for (const auto& row : ParameterTable::getRows())
        {
            const auto parameterUri = juce::String (pluginUri) + ":" + row.id;
            LV2_Atom_Forge_Frame objectFrame;
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &objectFrame, 0, urids.map (LV2_PATCH__Set));
            lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, urids.map (parameterUri.toRawUTF8()));
            lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__value));
            lv2_atom_forge_float (&forge, (float) row.getValue (values));
            lv2_atom_forge_pop (&forge, &objectFrame);
        }

        // Popping the sequence frame records its final size in the sequence header.
        lv2_atom_forge_pop (&forge, &sequenceFrame);
    }

    /** Runs the plugin over `input` (silence past its end) in blocks of the
        given lengths, taken in turn, and returns numSamples of output. */
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int numSamples, const std::vector<int>& blockLengthsToUse)
    {
        // Block lengths are taken in turn and cut to what remains. With {64} and 100 samples the
        // runs are 64 then 36. Input past the source's end is silence, so the extra tail renders
        // the latency flush.
        juce::AudioBuffer<float> output (2, numSamples);
        size_t nextLength = 0;

        for (int done = 0; done < numSamples;)
        {
            const int length = juce::jmin (numSamples - done, blockLengthsToUse[nextLength++ % blockLengthsToUse.size()]);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < length; ++i)
                    inputs[(size_t) c][(size_t) i] = done + i < input.getNumSamples() ? input.getSample (c, done + i) : 0.0f;

            // The output sequence's size is its capacity when the plugin runs.
            auto* out = reinterpret_cast<LV2_Atom_Sequence*> (controlOut.data());
            out->atom.size = atomCapacity - (uint32_t) sizeof (LV2_Atom);
            // A Chunk type, with the capacity set just above, tells the plugin this is empty space
            // it may write its output sequence into.
            out->atom.type = urids.map (LV2_ATOM__Chunk);

            lilv_instance_run (instance, (uint32_t) length);
            // Resetting after each run means the queued patch:Set messages are delivered in the
            // first run only.
            clearControlInput();

            for (int c = 0; c < 2; ++c)
                output.copyFrom (c, done, outputs[(size_t) c].data(), length);

            done += length;
        }

        return output;
    }

    // latency stays -1 until a run writes the plugin's latency port. enabled at 1.0 keeps the
    // plugin processing.
    float latency = -1.0f;
    float enabled = 1.0f;

private:
    // A size of just the body header means a sequence with no events.
    void clearControlInput()
    {
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (controlIn.data());
        sequence->atom.type = urids.map (LV2_ATOM__Sequence);
        sequence->atom.size = sizeof (LV2_Atom_Sequence_Body);
        sequence->body.unit = 0;
        sequence->body.pad = 0;
    }

    // 64 KiB per atom buffer, both input and output.
    static constexpr uint32_t atomCapacity = 1 << 16;

    UridTable urids;
    int maxBlock;
    // int32_t storage to match the sizeof (int32_t) declared for the three block-length options.
    std::array<int32_t, 3> blockLengths {};
    float rate = 0.0f;
    std::array<LV2_Options_Option, 5> options {};
    LV2_Feature mapFeature {}, unmapFeature {}, optionsFeature {}, boundedFeature {};
    LilvInstance* instance = nullptr;
    std::array<std::vector<float>, 2> inputs, outputs;
    std::vector<uint64_t> controlIn, controlOut;
    LV2_Atom_Forge forge {};
};

/** The source file, the parameter file and the command line's export of
    them, made once per case. */
struct Reference
{
    // error stays empty on success. When it is set, the two buffers are not meaningful.
    juce::AudioBuffer<float> source;
    juce::AudioBuffer<float> exported;
    juce::String error;
};

// Writes a 1.5 s programme as a 32-bit file with the parameter file, then runs the command-line
// export on them. readAllProcessOutput waits for the process to end, so the exit code checked next
// is final.
Reference exportWithCli (const juce::String& caseName, const ParameterSet& parameters, double sampleRate)
{
    // The folder is named after the case, so each case keeps its own fixture and export files.
    const auto folder = test::freshFolder ("lv2-host", caseName);
    const auto sourceFile = folder.getChildFile ("source.wav");
    const auto parameterFile = folder.getChildFile ("set.mem");
    const auto exportFile = folder.getChildFile ("export.wav");

    Reference reference;
    // At 48 kHz this is 72000 samples per channel.
    reference.source = test::makeProgramme (2, (int) (1.5 * sampleRate), sampleRate);

    if (! test::writeAudioFile (sourceFile, reference.source, sampleRate, 32)
        || ParameterFile::write (parameterFile, parameters).failed())
    {
        reference.error = "cannot write the fixtures";
        return reference;
    }

    juce::ChildProcess cli;
    cli.start (juce::StringArray { VELLICOR_CLI_PATH, "export", sourceFile.getFullPathName(), exportFile.getFullPathName(),
                                   "--params", parameterFile.getFullPathName(), "--bits", "32" });
    const auto output = cli.readAllProcessOutput();

    if (cli.getExitCode() != 0)
    {
        reference.error = "vellicor-cli export failed: " + output;
        return reference;
    }

    auto decoded = test::readAudioFile (exportFile);
    reference.exported = std::move (decoded.samples);
    return reference;
}

//==============================================================================
TEST (Lv2Host, DescriptionListsEveryParameterWithItsRangeAndDefault)
{
    Lv2World world;
    const auto* plugin = world.findPlugin();
    ASSERT_NE (plugin, nullptr) << "no plugin " << pluginUri << " in " << VELLICOR_LV2_BUNDLE;

    // lilv reads a plugin's data files when it first needs them.
    EXPECT_EQ (lilv_plugin_get_num_ports (plugin), 9u);

    auto* w = world.world;
    auto* writable = lilv_new_uri (w, LV2_PATCH__writable);
    auto* minimum = lilv_new_uri (w, LV2_CORE__minimum);
    auto* maximum = lilv_new_uri (w, LV2_CORE__maximum);
    auto* defaultValue = lilv_new_uri (w, LV2_CORE__default);
    auto* label = lilv_new_uri (w, "http://www.w3.org/2000/01/rdf-schema#label");

    // Parameters are found as the objects of patch:writable on the plugin. Comparing them as a set
    // with the table's ids fails on both extra and missing entries.
    auto* parameters = lilv_world_find_nodes (w, lilv_plugin_get_uri (plugin), writable, nullptr);
    std::set<juce::String> listed;

    LILV_FOREACH (nodes, i, parameters)
        listed.insert (lilv_node_as_uri (lilv_nodes_get (parameters, i)));

    std::set<juce::String> expected;

    for (const auto& row : ParameterTable::getRows())
        expected.insert (juce::String (pluginUri) + ":" + row.id);

    EXPECT_EQ (listed, expected);

    for (const auto& row : ParameterTable::getRows())
    {
        SCOPED_TRACE (row.id);
        auto* parameter = lilv_new_uri (w, (juce::String (pluginUri) + ":" + row.id).toRawUTF8());
        // A missing property becomes NaN. NaN never compares near anything, so a missing minimum,
        // maximum or default fails its check.
        const auto number = [&] (const LilvNode* property)
        {
            auto* value = lilv_world_get (w, parameter, property, nullptr);
            const auto result = value != nullptr ? (double) lilv_node_as_float (value) : std::nan ("");
            lilv_node_free (value);
            return result;
        };

        // Tolerance is 1e-6 relative plus 1e-6 absolute; a bound of 20 allows 2.1e-5.
        EXPECT_NEAR (number (minimum), row.minimum, 1.0e-6 * std::abs (row.minimum) + 1.0e-6);
        EXPECT_NEAR (number (maximum), row.maximum, 1.0e-6 * std::abs (row.maximum) + 1.0e-6);
        EXPECT_NEAR (number (defaultValue), row.defaultValue, 1.0e-6 * std::abs (row.defaultValue) + 1.0e-6);

        auto* name = lilv_world_get (w, parameter, label, nullptr);
        // A missing label compares as an empty string, so it fails against any non-empty table
        // label.
        EXPECT_STREQ (name != nullptr ? lilv_node_as_string (name) : "", row.label);
        lilv_node_free (name);
        lilv_node_free (parameter);
    }

    lilv_nodes_free (parameters);

    for (auto* node : { writable, minimum, maximum, defaultValue, label })
        lilv_node_free (node);
}

TEST (Lv2Host, DescriptionNamesTheLicence)
{
    Lv2World world;
    const auto* plugin = world.findPlugin();
    ASSERT_NE (plugin, nullptr) << "no plugin " << pluginUri << " in " << VELLICOR_LV2_BUNDLE;

    auto* licence = lilv_new_uri (world.world, "http://usefulinc.com/ns/doap#license");
    auto* values = lilv_plugin_get_value (plugin, licence);
    std::vector<juce::String> licences;

    // lilv returns null when the plugin has no licence value; the list then stays empty and the
    // comparison fails.
    if (values != nullptr)
        LILV_FOREACH (nodes, i, values)
            licences.push_back (lilv_node_as_string (lilv_nodes_get (values, i)));

    EXPECT_EQ (licences, std::vector<juce::String> { "http://spdx.org/licenses/GPL-3.0-or-later" });
    lilv_nodes_free (values);
    lilv_node_free (licence);
}

//==============================================================================
struct RenderCase
{
    int blockLength;
    test::PluginCase parameters;
};

class Lv2Render : public ::testing::TestWithParam<RenderCase>
{
};

TEST_P (Lv2Render, EqualsTheCommandLineExportOnceTheReportedLatencyIsRemoved)
{
    constexpr double sampleRate = 48000.0;
    const auto& [blockLength, parameterCase] = GetParam();

    // Joining the case name and block length gives each instantiation its own export folder.
    const auto reference = exportWithCli (juce::String (parameterCase.name) + "-" + juce::String (blockLength),
                                          parameterCase.parameters, sampleRate);
    ASSERT_TRUE (reference.error.isEmpty()) << reference.error;

    Lv2World world;
    Lv2Instance plugin (world, sampleRate, blockLength);
    ASSERT_TRUE (plugin.isValid()) << "lilv could not instantiate " << pluginUri;

    plugin.setParameters (parameterCase.parameters);
    const int numSamples = reference.source.getNumSamples();

    // A first block reports the latency; it is taken from the output port.
    auto output = plugin.render (reference.source, numSamples + 4096, { blockLength });
    // The port holds the value the plugin wrote during the runs above.
    const int latency = (int) plugin.latency;
    EXPECT_GT (latency, 0);

    // The limiter's look-ahead, whatever its mode.
    TruePeakLimiter limiter;
    limiter.prepare (0.0, limiterOff, 8.0, -4.0, -1.0, sampleRate, 64);
    // The check proves the reported delay is exactly the limiter's look-ahead.
    EXPECT_EQ (latency, limiter.getLookaheadSamples());

    juce::AudioBuffer<float> aligned (2, numSamples);

    for (int c = 0; c < 2; ++c)
        aligned.copyFrom (c, 0, output, c, latency, numSamples);

    ASSERT_EQ (reference.exported.getNumSamples(), numSamples);

    // The filter sections drop a state below 1e-8 at the end of every call,
    // so while their states grow from zero the chain's output depends a little
    // on how the signal is cut into blocks; the compressor's boost makes that
    // reach 1.05e-5 at 48 kHz (5.9e-5 at 96 kHz) in the first few milliseconds
    // when each block is a single sample. From then on they agree to a few 1e-7.
    constexpr int startUp = 1024;
    // Single-sample blocks get 1e-4 during start-up; every other block length gets 1e-5.
    const auto startUpTolerance = blockLength == 1 ? 1.0e-4f : 1.0e-5f;
    const auto first = test::largestDifference (aligned, reference.exported, 0, startUp);
    EXPECT_LE (first.largest, startUpTolerance) << "channel " << first.channel << ", sample " << first.sample;

    const auto rest = test::largestDifference (aligned, reference.exported, startUp, numSamples);
    EXPECT_LE (rest.largest, 1.0e-5f) << "channel " << rest.channel << ", sample " << rest.sample;

    // The comparison means something only if the chain changed the signal.
    EXPECT_GT (test::largestDifference (aligned, reference.source, 0, numSamples).largest, 0.05f);
}

// Crosses 3 block lengths with every plugin case: 1, 64 and 4096 frames per run.
std::vector<RenderCase> renderCases()
{
    std::vector<RenderCase> cases;

    for (int blockLength : { 1, 64, 4096 })
        for (const auto& parameters : test::pluginCases())
            cases.push_back ({ blockLength, parameters });

    return cases;
}

// Each instantiation is named after its parameter case and block length, for example a case name
// followed by _64.
INSTANTIATE_TEST_SUITE_P (BlockLengths, Lv2Render, ::testing::ValuesIn (renderCases()),
                          [] (const auto& info) { return std::string (info.param.parameters.name) + "_" + std::to_string (info.param.blockLength); });

} // namespace
} // namespace vellicor
