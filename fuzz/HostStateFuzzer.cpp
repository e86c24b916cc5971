// Feeds each input to the processor as the host's state block, then checks what it left and
// that saving and restoring keep it exactly.

#include "fuzz/StateChecks.h"

#include <limits>

namespace
{
    // The saved block's text starts after the magic and the length field; the reader stops at
    // the zero that ends it.
    constexpr size_t state_block_header_bytes = 8;

    bool reads_back (const OrvessandreAudioProcessor& processor, const juce::MemoryBlock& saved)
    {
        if (saved.getSize() <= state_block_header_bytes)
            return false;

        return processor.read_state_document (static_cast<const char*> (saved.getData()) + state_block_header_bytes,
                                              saved.getSize() - state_block_header_bytes,
                                              OrvessandreAudioProcessor::RootTagMatch::exact)
            .isValid();
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Larger blocks than any int can say are no state of ours; the host passes an int.
    if (size > (size_t) std::numeric_limits<int>::max())
        return -1;

    auto processor = state_checks::make_prepared_processor();
    processor->setStateInformation (data, (int) size);
    state_checks::check_values_and_sound (*processor);

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);

    // A state the instrument took must survive its own save: a host that saves the project
    // and opens it again gets exactly this.
    if (! reads_back (*processor, saved))
        state_checks::fail ("the state the instrument saved is refused when restored");

    auto restored = state_checks::make_prepared_processor();
    restored->setStateInformation (saved.getData(), (int) saved.getSize());
    state_checks::check_same_values (state_checks::values_of (*processor), state_checks::values_of (*restored),
                                     "save then restore");
    return 0;
}
