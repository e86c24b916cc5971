#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <string>

/** Settings files as the framework itself writes them, for the readers of properties files to
    take: its properties file saving values set through its own calls, and the audio setup its
    device manager keeps. */
namespace framework_settings
{
    /** The audio setup as the device manager keeps it and the Standalone stores it: the devices
        and their rate, what differs from the devices' defaults, then one MIDIINPUT element for
        each MIDI input enabled, named and identified as ALSA lists them (client-port). */
    inline juce::XmlElement audio_setup (int midi_inputs)
    {
        constexpr int first_midi_client = 20;

        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "ALSA");
        setup.setAttribute ("audioOutputDeviceName", "HDA Intel PCH, ALC897 Analog; Front output / input");
        setup.setAttribute ("audioInputDeviceName", "");
        setup.setAttribute ("audioDeviceRate", 48000.0);
        setup.setAttribute ("audioDeviceBufferSize", 256);
        setup.setAttribute ("audioDeviceOutChans", juce::BigInteger (0b11).toString (2));

        for (int i = 0; i < midi_inputs; ++i)
        {
            auto* input = setup.createNewChildElement ("MIDIINPUT");
            input->setAttribute ("name", "Controller " + juce::String (i + 1) + " MIDI 1");
            input->setAttribute ("identifier", juce::String (first_midi_client + i) + "-0");
        }

        return setup;
    }

    /** Saves at file what set puts in the framework's own properties file, in its XML form, and
        returns the bytes written; nothing when it could not save. */
    inline std::string write (const juce::File& file, const std::function<void (juce::PropertySet&)>& set)
    {
        {
            juce::PropertiesFile properties (file, {});
            set (properties);
            if (! properties.save())
                return {};
        }

        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return { static_cast<const char*> (bytes.getData()), bytes.getSize() };
    }
}
