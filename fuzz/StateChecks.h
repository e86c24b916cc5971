#pragma once

#include "processor/OrvessandreAudioProcessor.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The entry points the fuzzer calls. Each target defines the second; the first, shared, starts
// the framework.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

/** What every fuzz input must leave behind, whichever way it came in. A failed check prints
    what failed and aborts, so the fuzzer keeps the input that caused it. */
namespace state_checks
{
    /** A processor prepared as a host prepares it before handing it a state. */
    std::unique_ptr<OrvessandreAudioProcessor> make_prepared_processor();

    /** Everything a saved state carries that the sound depends on: the parameter values and
        every partial's amplitude and modulation rate. */
    struct Values
    {
        std::array<float, num_parameters> parameters {};
        std::vector<float> modulation_data;

        bool operator== (const Values& other) const
        {
            return parameters == other.parameters && modulation_data == other.modulation_data;
        }
    };

    Values values_of (const OrvessandreAudioProcessor& processor);

    /** Every value finite and inside its range, and a few short blocks rendered with a note
        held, every sample finite. */
    void check_values_and_sound (OrvessandreAudioProcessor& processor);

    /** The two must hold exactly the same values; what names the step that should keep them. */
    void check_same_values (const Values& expected, const Values& actual, const char* what);

    [[noreturn]] void fail (const juce::String& what);
}
