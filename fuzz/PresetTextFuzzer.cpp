// Writes each input to a preset file and loads it through the footer, as the user does, then
// checks what it left, and that saving it as a preset and loading that keeps it exactly.

#include "editor/FooterComponent.h"
#include "fuzz/StateChecks.h"

namespace
{
    /** A folder of the input's own for the preset files, deleted with them when the input is
        done: the fuzzer may end the process without running static destructors, so nothing is
        left to outlive an input unless the input itself fails. */
    struct PresetsFolder
    {
        PresetsFolder() { folder.createDirectory(); }
        ~PresetsFolder() { folder.deleteRecursively(); }

        // Fuzzing runs may share the machine, so the name is this input's own.
        const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                      .getChildFile ("orvessandre_fuzz_" + juce::Uuid().toString());
    };

    /** A prepared processor whose presets live in the given folder, and its footer. */
    struct Instrument
    {
        explicit Instrument (const juce::File& presets) { processor->presets_directory = presets; }

        std::unique_ptr<OrvessandreAudioProcessor> processor = state_checks::make_prepared_processor();
        FooterComponent footer { *processor };
    };
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const PresetsFolder presets;
    const auto input = presets.folder.getChildFile ("input.opst");
    if (! input.appendData (data, size))
        state_checks::fail ("could not write the input to " + input.getFullPathName());

    Instrument instrument (presets.folder);
    const auto before = state_checks::values_of (*instrument.processor);
    const auto name_before = instrument.processor->current_preset_name;

    instrument.footer.load_preset (input);

    // Only a load that is taken names the preset; one that is refused must change nothing.
    if (instrument.processor->current_preset_name == name_before)
        state_checks::check_same_values (before, state_checks::values_of (*instrument.processor), "a refused preset");

    state_checks::check_values_and_sound (*instrument.processor);

    // Named with its extension, as the save dialog returns it.
    const auto saved = presets.folder.getChildFile ("saved.opst");
    instrument.footer.save_preset_to (saved);
    if (instrument.footer.save_failure_message.isVisible())
        state_checks::fail ("the preset could not be saved");

    Instrument reloaded (presets.folder);
    reloaded.footer.load_preset (saved);
    if (reloaded.processor->current_preset_name != "saved")
        state_checks::fail ("the preset the instrument saved is refused when loaded");

    state_checks::check_same_values (state_checks::values_of (*instrument.processor),
                                     state_checks::values_of (*reloaded.processor), "save then load");
    return 0;
}
