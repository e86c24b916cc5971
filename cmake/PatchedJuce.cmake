# Finds Debian's JUCE 7.0.5 and builds against a copy of it in the build folder that carries a few
# fixes to its plug-in wrappers. Included from the top CMakeLists.txt in place of a plain
# find_package(JUCE).
#
# The fixes:
#
# 1. juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp, EventHandler::unregisterHandlerForFrame:
#    `hostRunLoops.erase (runLoop)` removes every registration of that run loop from the multiset,
#    not the one of the view being closed. Hosts hand all views the same run loop, so closing one
#    editor leaves the plug-in's message queue unserved and every other open editor frozen: no
#    timers, no repaints, no menus. The fix erases a single registration.
#
# 2. juce_audio_processors/format_types/juce_VST3Common.h, setUpInputChannels:
#    `const auto mapping = map[busIndex];` copies a channel mapping, which holds a std::vector,
#    for every input bus on every block: a heap allocation and release on the audio thread each
#    time the host calls process. The fix takes a reference.
#
# 3. juce_VST3_Wrapper.cpp, setStateInformation, setJucePrivateStateInformation and setState:
#    the wrapper appends its own private data (the bypass switch, as a small tree) to the state
#    block, with its size and a mark at the very end. Restoring, it subtracts that size from the
#    block's unchecked, so a 63-byte state sends it reading a tree from far outside the block;
#    and the tree reader recurses once per level and believes every count (2^31 - 1 children
#    reserves 16 GB). The fix takes the block apart with wrapped_state::split, which refuses a
#    size that does not fit (the whole block is then refused, nothing changes, and setState tells
#    the host it failed, where it reported success whatever it did), and reads
#    the private data with wrapped_state::read_private_data, which takes only small trees in
#    the wrapper's own form; refused private data leaves the bypass as it was, while the
#    instrument's state beside it, which the instrument checks itself, is restored. Nothing
#    thrown while a state is read reaches the host.
#
# 4. juce_VST3_Wrapper.cpp, readFromMemoryStream: a host's stream may return fewer bytes than
#    asked, and the wrapper's read loop put every piece at the start of the buffer, handing the
#    instrument uninitialised bytes while reporting success. The fix puts each piece after the
#    ones before it.
#
# 5. juce_audio_plugin_client/LV2/juce_LV2_Client.cpp, retrieve: the state string is decoded by
#    MemoryBlock::fromBase64Encoding, which allocates whatever size is written before the dot:
#    "-1.AAAA" throws std::bad_alloc out of the plug-in and the host aborts. The fix decodes with
#    wrapped_state::decode_state_string, which takes only what the framework writes, for a block
#    no larger than a state may be, and keeps anything thrown inside the plug-in.
#
# 20. juce_LV2_Client.cpp, instantiate and the LV2PluginInstance it makes: the host announces its
#    largest block in the maxBlockLength option, read as an int64, cast to int and handed to
#    AudioBuffer::setSize as it stood: 0 sized a buffer that the first block grew on the audio
#    thread, a negative length (or a Long the cast made one) crashed the host, and a huge one
#    asked for gigabytes. The fix prepares the processor and sizes the buffer for
#    host_blocks::samples_to_prepare of the announced length, and an instance that cannot be made
#    (memory refused, anything thrown) is answered with none, where an exception went through the
#    C callback and aborted the host. The sample rate goes on as it stands: the processor
#    prepares nothing at a rate it cannot play at and stays silent, and the wrapper's other use
#    of it, the play head's time in seconds, is a division in doubles whose infinity or NaN the
#    instrument never reads. activate and deactivate do nothing here, so throw nothing.
#
# 21. juce_LV2_Client.cpp, run: the buffer each block is copied through was resized to every
#    block keeping its contents, and AudioBuffer then compares with the last block's length, not
#    with what it holds: a block after a shorter one reallocated on the audio thread, within the
#    announced length too. A block of more than 2^31 - 1 samples became a negative length, and
#    memory refused threw std::bad_alloc into the host. The fix resizes without keeping the
#    contents, which every block writes anew, so only a block longer than any before grows the
#    buffer: the one allocation on the audio thread, made when the host sends more than it
#    announced. Growing rather than running the block in pieces of the prepared length keeps the
#    host's block one block for the processor, which renders any length in pieces of its own:
#    its MIDI events and the host's settings come once, at their places, and the buffer grows
#    once for each new longest block, not on every one. A block the buffer cannot hold (beyond an
#    int, or memory refused) and anything thrown while a block runs leave silence in the outputs,
#    and nothing thrown reaches the host.
#
# 22. juce_LV2_Client.cpp, restore (in fix 5's replacement): the block goes to the instrument
#    through wrapped_state::restore_instrument_state, and a block the instrument refuses is
#    answered LV2_STATE_ERR_UNKNOWN, where the host was told of success whatever the instrument
#    did. LV2 has no status for a value of the right type that the plug-in cannot take; the
#    strings fix 5 refuses get the same answer.
#
# 23. juce_audio_processors/format_types/juce_LV2Common.h, NumericAtomParser::parseNumericAtom:
#    the LV2 client reads a host's transport position by looking up each of its parts, and every
#    part is optional; for one the host left out it computed the place after a null atom before
#    looking, undefined behaviour that a sanitizer build stops on. The fix looks first.
#
# Fixes 3 to 5 and 22 call the plug-in's own processor/WrappedState.h, and fix 20 its
# processor/HostBlocks.h, so the copied wrappers include them; the fuzz target of the first holds
# its readers to the framework's own.
#
# Later JUCE 7 releases do fixes 1 and 2 themselves (a single erase, a reference); the others
# were not checked against a later release, where only 7.0.5 is at hand. Moving to another
# version means looking at each place in its sources, and carrying over the fixes it still needs.
#
# The copy lives at <build folder>/patched-juce (modules/ and cmake/), a fixed place, so compiler
# caches keep hitting. Each configure brings it up to date with the installed package, touching
# only files that changed, and the configure stops with an error when the text a fix replaces is
# not found exactly once. A change to the package makes the next build configure again by itself.

# The package's CMake folder, found where find_package would look for it. Only 7.0.5's: the
# fixes are made to its text, so another version installed beside or instead is never used.
find_path(ORVESSANDRE_SYSTEM_JUCE_DIR JUCEConfig.cmake
    PATHS ${CMAKE_PREFIX_PATH} ${CMAKE_SYSTEM_PREFIX_PATH}
    PATH_SUFFIXES lib/${CMAKE_LIBRARY_ARCHITECTURE}/cmake/JUCE-7.0.5 lib/cmake/JUCE-7.0.5
    NO_DEFAULT_PATH
    DOC "The installed JUCE 7.0.5 CMake package (Debian's juce-modules-source), copied and patched into the build folder")

if(NOT ORVESSANDRE_SYSTEM_JUCE_DIR)
    message(FATAL_ERROR "JUCE 7.0.5 not found. This build patches exactly JUCE 7.0.5, from Debian's "
                        "juce-modules-source (scripts/setup.sh installs it); another installed version "
                        "of JUCE is not used. Building against one means changing cmake/PatchedJuce.cmake.")
endif()

set(system_juce_config "${ORVESSANDRE_SYSTEM_JUCE_DIR}/JUCEConfig.cmake")
file(READ "${system_juce_config}" juce_config_text)

if(NOT juce_config_text MATCHES "set\\(JUCE_MODULES_DIR \"([^\"]+)\"")
    message(FATAL_ERROR "Cannot patch JUCE: no JUCE_MODULES_DIR in ${system_juce_config}")
endif()

set(system_juce_modules "${CMAKE_MATCH_1}")
set(patched_juce_dir "${CMAKE_BINARY_DIR}/patched-juce")

# Writes text to a file only when it differs, so an unchanged file keeps its time and nothing
# that includes it rebuilds.
function(orvessandre_write_if_different path text)
    file(WRITE "${path}.new" "${text}")
    file(COPY_FILE "${path}.new" "${path}" ONLY_IF_DIFFERENT)
    file(REMOVE "${path}.new")
endfunction()

# Copies one of the package's files with pieces of its text replaced, given as pairs after the
# path: OLD NEW [OLD NEW ...]. Each old text must occur exactly once. Everything else stays byte
# for byte as it was.
function(orvessandre_patch_juce_file relative_path)
    set(source "${system_juce_modules}/${relative_path}")
    set(destination "${patched_juce_dir}/modules/${relative_path}")
    file(READ "${source}" text)

    # CMake reads CR LF line ends as LF; JUCE's sources have CR LF, and the copy keeps them, so
    # each line end in a replaced text counts one byte more in the file.
    file(READ "${source}" first_bytes LIMIT 4096 HEX)
    set(line_end_bytes 1)
    if(first_bytes MATCHES "0d0a")
        set(line_end_bytes 2)
    endif()

    file(SIZE "${source}" expected_size)
    math(EXPR last_argument "${ARGC} - 1")

    # ARGV<n> rather than the list of arguments: the texts hold semicolons.
    foreach(old_index RANGE 1 ${last_argument} 2)
        math(EXPR new_index "${old_index} + 1")
        set(old_text "${ARGV${old_index}}")
        set(new_text "${ARGV${new_index}}")

        string(REPLACE "${old_text}" "" without "${text}")
        string(LENGTH "${text}" text_length)
        string(LENGTH "${without}" without_length)
        string(LENGTH "${old_text}" old_length)
        math(EXPR occurrences "(${text_length} - ${without_length}) / ${old_length}")

        if(NOT occurrences EQUAL 1)
            message(FATAL_ERROR "Cannot patch JUCE: the text\n    ${old_text}\n"
                                "occurs ${occurrences} times in\n    ${source}\n"
                                "where exactly once was expected. Is this JUCE 7.0.5?")
        endif()

        string(REPLACE "${old_text}" "${new_text}" text "${text}")

        foreach(replaced old new)
            string(LENGTH "${${replaced}_text}" length)
            string(REGEX MATCHALL "\n" line_ends "${${replaced}_text}")
            list(LENGTH line_ends line_end_count)
            math(EXPR ${replaced}_bytes "${length} + ${line_end_count} * (${line_end_bytes} - 1)")
        endforeach()
        math(EXPR expected_size "${expected_size} + ${new_bytes} - ${old_bytes}")
    endforeach()

    if(line_end_bytes EQUAL 2)
        string(REPLACE "\n" "\r\n" text "${text}")
    endif()

    orvessandre_write_if_different("${destination}" "${text}")

    file(SIZE "${destination}" patched_size)
    if(NOT patched_size EQUAL expected_size)
        message(FATAL_ERROR "Cannot patch JUCE: ${destination} came out ${patched_size} bytes, "
                            "not ${expected_size}; are the line ends of ${source} mixed?")
    endif()
endfunction()

set(vst3_wrapper_file juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp)
set(mapping_file juce_audio_processors/format_types/juce_VST3Common.h)
set(lv2_client_file juce_audio_plugin_client/LV2/juce_LV2_Client.cpp)
set(lv2_common_file juce_audio_processors/format_types/juce_LV2Common.h)

# Makes destination a copy of one of the package's folders, except for the files listed after
# EXCEPT, which are written from their originals elsewhere, and makes the build configure again
# by itself whenever that folder changes.
#
# Files are compared by content. A changed one is written anew, with a fresh time, so that all
# that includes it compiles again: a package upgrade installs files with the times they have in
# the archive, often older than objects built from the previous version, so a copy that kept
# times would hide the change from the build. An unchanged file keeps its time, and nothing
# rebuilds. A file the package no longer has goes from the copy.
#
# An edit in place shows in the file's own time, but an upgrade, with its old times, shows only
# in the times of the folders it writes into, as an added or removed file does; so the folders
# count as well as the files, and a missing one counts as a change. Checking these two thousand
# or so times adds a few milliseconds to a build that has nothing to do.
function(orvessandre_mirror_juce_folder source destination)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "" EXCEPT)

    file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${source}" "${source}/*")
    file(GLOB_RECURSE copied_files LIST_DIRECTORIES false RELATIVE "${destination}" "${destination}/*")

    set(watched ${entries})
    list(TRANSFORM watched PREPEND "${source}/")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}" ${watched})

    file(MAKE_DIRECTORY "${destination}")
    set(source_files)

    foreach(entry IN LISTS entries)
        if(IS_DIRECTORY "${source}/${entry}")
            file(MAKE_DIRECTORY "${destination}/${entry}")
        else()
            list(APPEND source_files "${entry}")
            if(NOT entry IN_LIST arg_EXCEPT)
                file(COPY_FILE "${source}/${entry}" "${destination}/${entry}" ONLY_IF_DIFFERENT)
            endif()
        endif()
    endforeach()

    set(stale_files ${copied_files})
    list(REMOVE_ITEM stale_files ${source_files})
    if(stale_files)
        list(TRANSFORM stale_files PREPEND "${destination}/")
        file(REMOVE ${stale_files})
    endif()
endfunction()

orvessandre_mirror_juce_folder("${system_juce_modules}" "${patched_juce_dir}/modules"
                               EXCEPT ${vst3_wrapper_file} ${mapping_file} ${lv2_client_file} ${lv2_common_file})

orvessandre_patch_juce_file(${vst3_wrapper_file}
    # 1. One registration of the host's run loop goes with a closed editor, not all of them.
    [[refreshAttachedEventLoop ([this, runLoop] { hostRunLoops.erase (runLoop); });]]
    [[refreshAttachedEventLoop ([this, runLoop] { const auto it = hostRunLoops.find (runLoop); if (it != hostRunLoops.end()) hostRunLoops.erase (it); });]]

    # 3. The readers that trust nothing.
    [[#include "../utility/juce_LinuxMessageThread.h"]]
    [[#include "../utility/juce_LinuxMessageThread.h"
#include <processor/WrappedState.h>]]

    # 3a. The trailer: a private-data size that does not fit refuses the block, and the host
    # is told so.
    [[void setStateInformation (const void* data, int sizeAsInt)]]
    [[bool setStateInformation (const void* data, int sizeAsInt)]]

    [=[
        auto size = (uint64) sizeAsInt;

        // Check if this data was written with a newer JUCE version
        // and if it has the JUCE private data magic code at the end
        auto jucePrivDataIdentifierSize = std::strlen (kJucePrivateDataIdentifier);

        if ((size_t) size >= jucePrivDataIdentifierSize + sizeof (int64))
        {
            auto buffer = static_cast<const char*> (data);

            String magic (CharPointer_UTF8 (buffer + size - jucePrivDataIdentifierSize),
                          CharPointer_UTF8 (buffer + size));

            if (magic == kJucePrivateDataIdentifier)
            {
                // found a JUCE private data section
                uint64 privateDataSize;

                std::memcpy (&privateDataSize,
                             buffer + ((size_t) size - jucePrivDataIdentifierSize - sizeof (uint64)),
                             sizeof (uint64));

                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                if (privateDataSize > 0)
                    setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                size -= sizeof (uint64);
            }
        }

        if (size > 0)
            pluginInstance->setStateInformation (data, static_cast<int> (size));]=]
    [=[
        // Orvessandre: the trailer is taken off by a reader that believes no size written in
        // it. A block whose private-data size does not fit inside it is refused whole.
        const auto parts = wrapped_state::split (data, (size_t) jmax (0, sizeAsInt));

        if (! parts)
            return false;

        if (parts->private_bytes > 0)
            setJucePrivateStateInformation (parts->private_data, static_cast<int> (parts->private_bytes));

        if (parts->state_bytes > 0)
            pluginInstance->setStateInformation (data, static_cast<int> (parts->state_bytes));

        return true;]=]

    [=[
    void loadStateData (const void* data, int size)
    {
       #if JUCE_VST3_CAN_REPLACE_VST2
        if (loadVST2CompatibleState ((const char*) data, size))
            return;
       #endif
        setStateInformation (data, size);
    }]=]
    [=[
    bool loadStateData (const void* data, int size)
    {
       #if JUCE_VST3_CAN_REPLACE_VST2
        if (loadVST2CompatibleState ((const char*) data, size))
            return true;
       #endif
        return setStateInformation (data, size);
    }]=]

    [=[
            loadStateData (block.getData(), (int) block.getSize());
            return true;]=]
    [=[
            return loadStateData (block.getData(), (int) block.getSize());]=]

    [=[
        loadStateData (allData.getData(), (int) dataSize);
        return true;]=]
    [=[
        return loadStateData (allData.getData(), (int) dataSize);]=]

    # 3b. The private data: read with bounds, and when refused the bypass stays as it was.
    [=[
                auto privateData = ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));
                setBypassed (static_cast<bool> (privateData.getProperty ("Bypass", var (false))));]=]
    [=[
                // Orvessandre: read with bounds. Private data that is no small tree in the
                // wrapper's own form leaves the bypass as it was.
                const auto privateData = wrapped_state::read_private_data (data, static_cast<size_t> (sizeInBytes));

                if (privateData.isValid())
                    setBypassed (static_cast<bool> (privateData.getProperty ("Bypass", var (false))));]=]

    # 4. A host stream read in pieces: each piece goes after the ones before it.
    [[if (state->read (block.getData(), static_cast<int32> (block.getSize()), &bytesRead) != kResultOk)]]
    [[if (state->read (addBytesToPointer (block.getData(), len), static_cast<int32> (block.getSize()) - len, &bytesRead) != kResultOk)]]

    # 3c. Nothing thrown while a state is read reaches the host.
    [=[
        if (state->seek (0, IBStream::kIBSeekSet, nullptr) == kResultTrue)
        {
            if (! getHostType().isFruityLoops() && readFromMemoryStream (state))
                return kResultTrue;

            if (readFromUnknownStream (state))
                return kResultTrue;
        }

        return kResultFalse;]=]
    [=[
        // Orvessandre: nothing thrown while the state is read reaches the host.
        try
        {
            if (state->seek (0, IBStream::kIBSeekSet, nullptr) == kResultTrue)
            {
                if (! getHostType().isFruityLoops() && readFromMemoryStream (state))
                    return kResultTrue;

                if (readFromUnknownStream (state))
                    return kResultTrue;
            }
        }
        catch (...) {}

        return kResultFalse;]=])

orvessandre_patch_juce_file(${mapping_file}
    # 2. A reference, not a copy that allocates on the audio thread.
    [[const auto mapping = map[busIndex];]]
    [[const auto& mapping = map[busIndex];]])

orvessandre_patch_juce_file(${lv2_client_file}
    # 5. The LV2 state string, decoded by a reader that believes no size written in it; 20, the
    # bound on the announced largest block.
    [[#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>]]
    [[#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>
#include <processor/HostBlocks.h>
#include <processor/WrappedState.h>]]

    [=[
        String text (static_cast<const char*> (data), (size_t) size);
        MemoryBlock block;
        block.fromBase64Encoding (text);
        processor->setStateInformation (block.getData(), (int) block.getSize());]=]
    [=[
        // Orvessandre: the string is decoded by a reader that believes no size written in it,
        // a block the instrument refuses is answered as refused, and nothing thrown leaves this
        // callback for the host.
        try
        {
            const auto block = wrapped_state::decode_state_string ({ static_cast<const char*> (data), size });

            if (! block)
                return LV2_STATE_ERR_UNKNOWN;

            if (! wrapped_state::restore_instrument_state (*processor, block->getData(), (int) block->getSize()))
                return LV2_STATE_ERR_UNKNOWN;
        }
        catch (...)
        {
            return LV2_STATE_ERR_UNKNOWN;
        }]=]

    # 20. The announced largest block, bounded, and no exception out of instantiate.
    [[prepare (sampleRate, (int) maxBlockSize);]]
    [[prepare (sampleRate, host_blocks::samples_to_prepare (maxBlockSize));]]

    [=[
            return new LV2PluginInstance { sampleRate, *blockSize, pathToBundle, *mapFeature };]=]
    [=[
            // Orvessandre: an instance that cannot be made is none, and nothing thrown while
            // making it reaches the host.
            try
            {
                return new LV2PluginInstance { sampleRate, *blockSize, pathToBundle, *mapFeature };
            }
            catch (...)
            {
                return nullptr;
            }]=]

    # 21. A block longer than any before grows the buffer once; what cannot be held is silence.
    [=[
    void run (uint32_t numSteps)
    {
        // If this is hit, the host is trying to process more samples than it told us to prepare
        jassert (static_cast<int> (numSteps) <= processor->getBlockSize());

        midi.clear();
        playHead.invalidate();
        audio.setSize (audio.getNumChannels(), static_cast<int> (numSteps), true, false, true);]=]
    [=[
    // Orvessandre: a block longer than the host announced is played whole, the buffer grown for
    // it (below). One the buffer cannot hold, or anything thrown while it runs, leaves silence in
    // the outputs, and nothing thrown reaches the host.
    void run (uint32_t numSteps)
    {
        try
        {
            if (numSteps <= (uint32_t) std::numeric_limits<int>::max())
            {
                run_block (numSteps);
                return;
            }
        }
        catch (...) {}

        clear_outputs (numSteps);
    }

    void clear_outputs (uint32_t numSteps) noexcept
    {
        for (auto i = 0, end = processor->getTotalNumOutputChannels(); i < end; ++i)
            if (const auto ptr = ports.getBufferForAudioOutput (i))
                std::fill (ptr, ptr + numSteps, 0.0f);
    }

    void run_block (uint32_t numSteps)
    {
        midi.clear();
        playHead.invalidate();

        // Orvessandre: every block writes the buffer anew, so its contents need not be kept;
        // then it is compared with what it holds, not with the last block's length, and grows,
        // allocating on the audio thread, only for a block longer than any before.
        audio.setSize (audio.getNumChannels(), static_cast<int> (numSteps), false, false, true);]=])

orvessandre_patch_juce_file(${lv2_common_file}
    # 23. A part of an atom object the host left out is no atom to read past.
    [[return parseNumericAtom<Target> (atom, atom + 1);]]
    [[return atom != nullptr ? parseNumericAtom<Target> (atom, atom + 1) : Optional<Target>{};]])

# The package's CMake folder, with its configuration pointed at the copied modules.
orvessandre_mirror_juce_folder("${ORVESSANDRE_SYSTEM_JUCE_DIR}" "${patched_juce_dir}/cmake"
                               EXCEPT JUCEConfig.cmake)
string(REPLACE "${system_juce_modules}" "${patched_juce_dir}/modules" juce_config_text "${juce_config_text}")
orvessandre_write_if_different("${patched_juce_dir}/cmake/JUCEConfig.cmake" "${juce_config_text}")

# Debian's package accepts only its own exact version, so none is requested.
set(JUCE_DIR "${patched_juce_dir}/cmake" CACHE PATH "JUCE's CMake package: the patched copy in the build folder" FORCE)
find_package(JUCE CONFIG REQUIRED)
