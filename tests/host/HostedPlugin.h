#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

/** The built VST3 under test, loaded through the framework's own hosting. */
namespace hosted_plugin
{
    /** The bundle's path, from the command line. */
    inline juce::String bundle_path;

    constexpr double sample_rate = 48000.0;
    constexpr int block_size = 512;

    /** A new instance of the bundle's plug-in; null, with a test failure, when it cannot load. */
    inline std::unique_ptr<juce::AudioPluginInstance> load (juce::VST3PluginFormat& format,
                                                            juce::PluginDescription& description)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle_path);

        if (found.size() != 1)
        {
            ADD_FAILURE() << "no single plug-in in " << bundle_path;
            return nullptr;
        }

        description = *found[0];

        juce::String error;
        auto instance = format.createInstanceFromDescription (description, sample_rate, block_size, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }
}
