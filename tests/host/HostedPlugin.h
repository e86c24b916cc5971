#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstcomponent.h>

#include <cstdint>
#include <ostream>

namespace juce
{
    /** A failing comparison of states shows their sizes and fingerprints, not the objects' insides. */
    inline void PrintTo (const MemoryBlock& block, std::ostream* out)
    {
        // 64-bit FNV-1a: enough to tell two states apart at a glance.
        constexpr std::uint64_t offset_basis = 14695981039346656037ull, prime = 1099511628211ull;
        std::uint64_t fingerprint = offset_basis;
        for (size_t i = 0; i < block.getSize(); ++i)
            fingerprint = (fingerprint ^ (std::uint8_t) block[i]) * prime;

        *out << block.getSize() << " bytes, fingerprint " << std::hex << fingerprint << std::dec;
    }
}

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

    /** The plug-in's own component behind a hosted instance, for calls the framework's hosting
        does not make; null when the instance is no VST3. */
    inline Steinberg::Vst::IComponent* component_of (juce::AudioPluginInstance& instance)
    {
        struct ComponentOf final : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
            Steinberg::Vst::IComponent* component = nullptr;
        } visitor;

        instance.getExtensions (visitor);
        return visitor.component;
    }

    /** The hosted instance's parameter of that name, or null. */
    inline juce::AudioProcessorParameter* parameter (juce::AudioProcessor& instance, const juce::String& name)
    {
        for (auto* p : instance.getParameters())
            if (p->getName (100) == name)
                return p;
        return nullptr;
    }
}
