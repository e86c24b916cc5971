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
# 6. juce_VST3_Wrapper.cpp, preparePlugin, setupProcessing, setActive and getTailSamples: the
#    wrapper copies the host's channels through scratch buffers sized from the largest block the
#    host announces, believed as it stands: 0 gave buffers of no samples that the first block
#    wrote past (free(): invalid pointer), -8 or 2^31 - 1 threw std::bad_alloc into the host.
#    The wrapper now sizes them, and tells the processor, host_blocks::samples_to_prepare of the
#    announcement (processor/HostBlocks.h): 1 to 65536 samples. The sample rate is the
#    processor's to judge (it prepares nothing at a rate its stages are unsound at, and stays
#    silent); what the wrapper does with it itself, the tail in samples, answers "no tail" for a
#    rate that is not a finite number above 0, and "infinite" for a tail of 2^32 samples or more,
#    where it converted any product to int.
#
# 7. juce_VST3_Wrapper.cpp, process, and juce_VST3Common.h, ScratchBuffer::setSize: a block longer
#    than the scratch buffers hold (the host announced 512 and sent 1024; hosts have) was copied
#    into them whole: a heap overflow. Such a block now makes the wrapper grow the buffers to its
#    length first, the only time the audio thread allocates, since the host broke its own
#    announcement; then the whole block is played. Growing was chosen over rendering in pieces
#    because the MIDI events and parameter changes the wrapper hands on carry sample offsets
#    for the whole block, and the processor already renders any length in pieces of what it
#    was prepared for. Blocks within the announcement take the same path as before, with one
#    comparison more and no allocation. When growing fails (std::bad_alloc), the host's
#    outputs are cleared and process answers kResultFalse. The framework's AudioBuffer keeps
#    pointers into freed memory when an allocation fails, and a later setSize to its old size
#    does nothing, so a scratch buffer that failed to grow is emptied instead. A negative
#    numSamples is refused with kInvalidArgument before any buffer or parameter is touched.
#
# 8. juce_VST3_Wrapper.cpp, setupProcessing, setActive, setProcessing and process: nothing thrown
#    inside (std::bad_alloc, or anything the processor throws) reaches the host. Each answers
#    kResultFalse then: setupProcessing and setActive having prepared what they could (process
#    grows what is missing when a block comes), setProcessing having perhaps not reset the
#    processor, process having cleared the host's outputs.
#
# 9. juce_VST3_Wrapper.cpp, setStateInformation: the instrument's own state was handed over with
#    the framework's setStateInformation, which cannot say whether it was taken, and the host was
#    told it loaded whatever the instrument made of it. It is now restored with
#    wrapped_state::restore_instrument_state: when the instrument refuses it, nothing changes
#    and setState answers kResultFalse. The wrapper's private data (the bypass) is applied only
#    after the instrument took its state, so a refused block leaves the bypass too.
#
# 10. juce_VST3_Wrapper.cpp, readFromMemoryStream, readFromUnknownStream and setState: a host's
#    stream was read whole whatever its length. With a size (ISizeableStream), as much as the
#    size claimed, up to 100 MB, was allocated before a byte was read; without one, the stream
#    was read to its end, to 2 GB for one that never ends, and then refused. Both paths now stop
#    at wrapped_state::most_wrapped_block_bytes, the largest block the instrument and the
#    wrapper's trailer can make, and refuse a longer stream, having asked it for one byte past
#    the bound at most. A sized stream that claims more than the bound is read through the
#    unsized path (some hosts report junk sizes), so a valid state in it still loads. The
#    unsized path is tried after the sized one only when the sized one read nothing; a state
#    read and refused is a refusal. A read reporting more bytes than asked for is believed only
#    up to what was asked.
#
# 11. juce_LV2_Client.cpp, instantiate and the LV2PluginInstance it makes: the host announces its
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
# 12. juce_LV2_Client.cpp, run: the buffer each block is copied through was resized to every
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
#    and nothing thrown reaches the host. A buffer that failed to grow keeps pointers into memory
#    it let go and believes it holds what it asked for, so it is replaced by an empty one, which
#    the next block allocates anew.
#
# 13. juce_LV2_Client.cpp, restore (in fix 5's replacement): the block goes to the instrument
#    through wrapped_state::restore_instrument_state, and a block the instrument refuses is
#    answered LV2_STATE_ERR_UNKNOWN, where the host was told of success whatever the instrument
#    did. LV2 has no status for a value of the right type that the plug-in cannot take; the
#    strings fix 5 refuses get the same answer.
#
# 14. juce_audio_processors/format_types/juce_LV2Common.h, NumericAtomParser::parseNumericAtom:
#    the LV2 client reads a host's transport position by looking up each of its parts, and every
#    part is optional; for one the host left out it computed the place after a null atom before
#    looking, undefined behaviour that a sanitizer build stops on. The fix looks first.
#
# Fixes 3 to 5, 9, 10 and 13 call the plug-in's own processor/WrappedState.h, and 6, 7 and 11
# its processor/HostBlocks.h, so the copied wrappers include them; WrappedState's fuzz target holds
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

    # 3, 6. The readers that trust nothing, and the bound on a host's announced block.
    [[#include "../utility/juce_LinuxMessageThread.h"]]
    [[#include "../utility/juce_LinuxMessageThread.h"
#include <processor/HostBlocks.h>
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

        // Orvessandre (9): the instrument says whether it took its state. Refused, nothing
        // changes, the bypass included: the private data applies only to a state taken.
        if (! wrapped_state::restore_instrument_state (*pluginInstance, data, static_cast<int> (parts->state_bytes)))
            return false;

        if (parts->private_bytes > 0)
            setJucePrivateStateInformation (parts->private_data, static_cast<int> (parts->private_bytes));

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

    # 3a, 4, 10. The host's stream, read into no more than the largest block there can be; the
    # host is told whether the instrument took what was read.
    [=[
    bool readFromMemoryStream (IBStream* state)
    {
        FUnknownPtr<ISizeableStream> s (state);
        Steinberg::int64 size = 0;

        if (s != nullptr
             && s->getStreamSize (size) == kResultOk
             && size > 0
             && size < 1024 * 1024 * 100) // (some hosts seem to return junk for the size)
        {
            MemoryBlock block (static_cast<size_t> (size));

            // turns out that Cubase 9 might give you the incorrect stream size :-(
            Steinberg::int32 bytesRead = 1;
            int len;

            for (len = 0; bytesRead > 0 && len < static_cast<int> (block.getSize()); len += bytesRead)
                if (state->read (block.getData(), static_cast<int32> (block.getSize()), &bytesRead) != kResultOk)
                    break;

            if (len == 0)
                return false;

            block.setSize (static_cast<size_t> (len));

            // Adobe Audition CS6 hack to avoid trying to use corrupted streams:
            if (getHostType().isAdobeAudition())
                if (block.getSize() >= 5 && memcmp (block.getData(), "VC2!E", 5) == 0)
                    return false;

            loadStateData (block.getData(), (int) block.getSize());
            return true;
        }

        return false;
    }

    bool readFromUnknownStream (IBStream* state)
    {
        MemoryOutputStream allData;

        {
            const size_t bytesPerBlock = 4096;
            HeapBlock<char> buffer (bytesPerBlock);

            for (;;)
            {
                Steinberg::int32 bytesRead = 0;
                auto status = state->read (buffer, (Steinberg::int32) bytesPerBlock, &bytesRead);

                if (bytesRead <= 0 || (status != kResultTrue && ! getHostType().isWavelab()))
                    break;

                allData.write (buffer, static_cast<size_t> (bytesRead));
            }
        }

        const size_t dataSize = allData.getDataSize();

        if (dataSize <= 0 || dataSize >= 0x7fffffff)
            return false;

        loadStateData (allData.getData(), (int) dataSize);
        return true;
    }]=]
    [=[
    // Orvessandre (10): what came of reading a host's stream. Only a stream of which nothing
    // could be read is read again another way; a state read and refused is a refusal.
    enum class StreamRead { nothingRead, loaded, refused };

    StreamRead readFromMemoryStream (IBStream* state)
    {
        FUnknownPtr<ISizeableStream> s (state);
        Steinberg::int64 size = 0;

        // (10) Some hosts report junk sizes: a stream claiming more than the largest block is
        // read here not at all, and read without its size, bounded, instead.
        if (s == nullptr
             || s->getStreamSize (size) != kResultOk
             || size <= 0
             || (uint64) size > (uint64) wrapped_state::most_wrapped_block_bytes)
            return StreamRead::nothingRead;

        MemoryBlock block (static_cast<size_t> (size));

        // Cubase 9 might give the incorrect stream size, and a stream may hand out fewer bytes
        // than asked: (4) each piece goes after the ones before it, and (10) a read is believed
        // only up to what it was asked for.
        size_t len = 0;

        while (len < block.getSize())
        {
            const auto wanted = static_cast<Steinberg::int32> (block.getSize() - len);
            Steinberg::int32 bytesRead = 0;

            if (state->read (addBytesToPointer (block.getData(), len), wanted, &bytesRead) != kResultOk || bytesRead <= 0)
                break;

            len += static_cast<size_t> (jmin (bytesRead, wanted));
        }

        if (len == 0)
            return StreamRead::nothingRead;

        block.setSize (len);

        // Adobe Audition CS6 hack to avoid trying to use corrupted streams:
        if (getHostType().isAdobeAudition())
            if (block.getSize() >= 5 && memcmp (block.getData(), "VC2!E", 5) == 0)
                return StreamRead::refused;

        // (3a) The host hears whether the state loaded.
        return loadStateData (block.getData(), (int) block.getSize()) ? StreamRead::loaded : StreamRead::refused;
    }

    StreamRead readFromUnknownStream (IBStream* state)
    {
        // (10) Read up to one byte past the largest block there can be, and no further: a
        // stream that reaches that byte is refused, however long it is.
        constexpr auto mostBytes = wrapped_state::most_wrapped_block_bytes;
        MemoryOutputStream allData;

        {
            const size_t bytesPerBlock = 4096;
            HeapBlock<char> buffer (bytesPerBlock);

            while (allData.getDataSize() <= mostBytes)
            {
                const auto wanted = jmin (bytesPerBlock, mostBytes + 1 - allData.getDataSize());
                Steinberg::int32 bytesRead = 0;
                auto status = state->read (buffer, (Steinberg::int32) wanted, &bytesRead);

                if (bytesRead <= 0 || (status != kResultTrue && ! getHostType().isWavelab()))
                    break;

                allData.write (buffer, jmin (static_cast<size_t> (bytesRead), wanted));
            }
        }

        const size_t dataSize = allData.getDataSize();

        if (dataSize == 0)
            return StreamRead::nothingRead;

        if (dataSize > mostBytes)
            return StreamRead::refused;

        // (3a) The host hears whether the state loaded.
        return loadStateData (allData.getData(), (int) dataSize) ? StreamRead::loaded : StreamRead::refused;
    }]=]

    # 3c, 10. Nothing thrown while a state is read reaches the host, and the unsized path reads
    # only what the sized one could not read at all.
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
        // Orvessandre (3c): nothing thrown while the state is read reaches the host.
        try
        {
            if (state->seek (0, IBStream::kIBSeekSet, nullptr) == kResultTrue)
            {
                auto result = getHostType().isFruityLoops() ? StreamRead::nothingRead
                                                            : readFromMemoryStream (state);

                if (result == StreamRead::nothingRead)
                    result = readFromUnknownStream (state);

                return result == StreamRead::loaded ? kResultTrue : kResultFalse;
            }
        }
        catch (...) {}

        return kResultFalse;]=]

    # 6, 8. Activation: the announced block is bounded in preparePlugin, and nothing thrown
    # reaches the host.
    [=[
        if (willBeActive)
        {
            const auto sampleRate = processSetup.sampleRate > 0.0
                                  ? processSetup.sampleRate
                                  : getPluginInstance().getSampleRate();

            const auto bufferSize = processSetup.maxSamplesPerBlock > 0
                                  ? (int) processSetup.maxSamplesPerBlock
                                  : getPluginInstance().getBlockSize();

            preparePlugin (sampleRate, bufferSize, CallPrepareToPlay::yes);
        }
        else
        {
            getPluginInstance().releaseResources();
        }

        return kResultOk;]=]
    [=[
        // Orvessandre (8): nothing thrown reaches the host; it is told the activation failed.
        try
        {
            if (willBeActive)
            {
                const auto sampleRate = processSetup.sampleRate > 0.0
                                      ? processSetup.sampleRate
                                      : getPluginInstance().getSampleRate();

                // (6) Bounded in preparePlugin, whatever was announced.
                const auto bufferSize = processSetup.maxSamplesPerBlock > 0
                                      ? (int) processSetup.maxSamplesPerBlock
                                      : getPluginInstance().getBlockSize();

                preparePlugin (sampleRate, bufferSize, CallPrepareToPlay::yes);
            }
            else
            {
                getPluginInstance().releaseResources();
            }
        }
        catch (...)
        {
            return kResultFalse;
        }

        return kResultOk;]=]

    # 6, 8. The host's setup: bounded in preparePlugin, and nothing thrown reaches the host.
    [=[
        processSetup = newSetup;
        processContext.sampleRate = processSetup.sampleRate;

        getPluginInstance().setProcessingPrecision (newSetup.symbolicSampleSize == Vst::kSample64
                                                        ? AudioProcessor::doublePrecision
                                                        : AudioProcessor::singlePrecision);
        getPluginInstance().setNonRealtime (newSetup.processMode == Vst::kOffline);

        preparePlugin (processSetup.sampleRate, processSetup.maxSamplesPerBlock, CallPrepareToPlay::no);

        return kResultTrue;]=]
    [=[
        processSetup = newSetup;
        processContext.sampleRate = processSetup.sampleRate;

        // Orvessandre (8): nothing thrown reaches the host; it is told the setup failed.
        try
        {
            getPluginInstance().setProcessingPrecision (newSetup.symbolicSampleSize == Vst::kSample64
                                                            ? AudioProcessor::doublePrecision
                                                            : AudioProcessor::singlePrecision);
            getPluginInstance().setNonRealtime (newSetup.processMode == Vst::kOffline);

            // (6) The rate is the processor's to judge; the largest block is bounded there.
            preparePlugin (processSetup.sampleRate, processSetup.maxSamplesPerBlock, CallPrepareToPlay::no);
        }
        catch (...)
        {
            return kResultFalse;
        }

        return kResultTrue;]=]

    # 8, 6. Nothing thrown from a reset reaches the host; the tail in samples, from any rate.
    [=[
        if (! state)
            getPluginInstance().reset();

        return kResultTrue;
    }

    Steinberg::uint32 PLUGIN_API getTailSamples() override
    {
        auto tailLengthSeconds = getPluginInstance().getTailLengthSeconds();

        if (tailLengthSeconds <= 0.0 || processSetup.sampleRate <= 0.0)
            return Vst::kNoTail;

        if (tailLengthSeconds == std::numeric_limits<double>::infinity())
            return Vst::kInfiniteTail;

        return (Steinberg::uint32) roundToIntAccurate (tailLengthSeconds * processSetup.sampleRate);
    }]=]
    [=[
        // Orvessandre (8): nothing thrown reaches the host; it is told the reset failed.
        try
        {
            if (! state)
                getPluginInstance().reset();
        }
        catch (...)
        {
            return kResultFalse;
        }

        return kResultTrue;
    }

    Steinberg::uint32 PLUGIN_API getTailSamples() override
    {
        auto tailLengthSeconds = getPluginInstance().getTailLengthSeconds();
        const auto sampleRate = processSetup.sampleRate;

        // Orvessandre (6): a tail or rate that is no finite number above 0 (NaN included) has
        // no tail in samples; one of 2^32 samples or more is as good as infinite.
        if (! (tailLengthSeconds > 0.0) || ! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
            return Vst::kNoTail;

        const auto tailSamples = tailLengthSeconds * sampleRate;

        if (! (tailSamples < (double) Vst::kInfiniteTail))
            return Vst::kInfiniteTail;

        return (Steinberg::uint32) std::llround (tailSamples);
    }]=]

    # 7, 8. A block: a negative length is refused untouched, and nothing thrown reaches the
    # host, whose outputs are cleared then. The original body follows as processHostBlock.
    [=[
    tresult PLUGIN_API process (Vst::ProcessData& data) override
    {
        if (pluginInstance == nullptr)
            return kResultFalse;
]=]
    [=[
    tresult PLUGIN_API process (Vst::ProcessData& data) override
    {
        if (pluginInstance == nullptr)
            return kResultFalse;

        // Orvessandre (7): a block of fewer than no samples is refused before any buffer or
        // parameter is touched.
        if (data.numSamples < 0)
            return kInvalidArgument;

        // Orvessandre (8): nothing thrown reaches the host; its outputs are cleared, and it
        // is told the block failed.
        try
        {
            return processHostBlock (data);
        }
        catch (...)
        {
            clearHostOutputs (data);
            return kResultFalse;
        }
    }

    // Orvessandre (7, 8): the host's output channels, silenced; the numbers are the host's own.
    static void clearHostOutputs (Vst::ProcessData& data) noexcept
    {
        if (data.outputs == nullptr || data.numSamples <= 0)
            return;

        for (Steinberg::int32 bus = 0; bus < data.numOutputs; ++bus)
        {
            auto& buffers = data.outputs[bus];

            for (Steinberg::int32 channel = 0; channel < buffers.numChannels; ++channel)
            {
                if (data.symbolicSampleSize == Vst::kSample64)
                {
                    if (buffers.channelBuffers64 != nullptr && buffers.channelBuffers64[channel] != nullptr)
                        FloatVectorOperations::clear (buffers.channelBuffers64[channel], data.numSamples);
                }
                else if (buffers.channelBuffers32 != nullptr && buffers.channelBuffers32[channel] != nullptr)
                {
                    FloatVectorOperations::clear (buffers.channelBuffers32[channel], data.numSamples);
                }
            }
        }
    }

    // Orvessandre (7): the scratch buffers grown to hold a block longer than the host
    // announced; the only allocation on the audio thread. False, with the buffers holding
    // nothing, when that fails.
    bool growBuffersFor (int numSamples) noexcept
    {
        preparedSamples = 0;

        try
        {
            bufferMapper.prepare (numSamples);
        }
        catch (...)
        {
            return false;
        }

        preparedSamples = numSamples;
        return true;
    }

    tresult processHostBlock (Vst::ProcessData& data)
    {
]=]

    # 7. A block longer than the scratch buffers hold grows them first, then plays whole.
    [=[
        if (data.numSamples != 0 || data.numInputs != 0 || data.numOutputs != 0)
        {
]=]
    [=[
        if (data.numSamples != 0 || data.numInputs != 0 || data.numOutputs != 0)
        {
            // Orvessandre (7): the host sent a block longer than it announced (or growing
            // failed before): grown, then played whole; when growing fails, silence.
            if (data.numSamples > preparedSamples && ! growBuffersFor (data.numSamples))
            {
                clearHostOutputs (data);
                return kResultFalse;
            }

]=]

    # 6. The scratch buffers and the processor are prepared for the bounded announcement.
    [=[
    void preparePlugin (double sampleRate, int bufferSize, CallPrepareToPlay callPrepareToPlay)
    {
        auto& p = getPluginInstance();
]=]
    [=[
    // Orvessandre (6, 7): the samples each scratch buffer holds; 0 while one may hold fewer.
    int preparedSamples = 0;

    void preparePlugin (double sampleRate, int announcedBufferSize, CallPrepareToPlay callPrepareToPlay)
    {
        // Orvessandre (6): the host's announcement, bounded, sizes everything here. A longer
        // block grows the scratch buffers when it comes (7).
        const auto bufferSize = host_blocks::samples_to_prepare (announcedBufferSize);
        preparedSamples = 0;

        auto& p = getPluginInstance();
]=]

    # 6, 7. The scratch buffers' size is known only once they are prepared.
    [=[
        bufferMapper.updateFromProcessor (p);
        bufferMapper.prepare (bufferSize);
    }]=]
    [=[
        bufferMapper.updateFromProcessor (p);
        bufferMapper.prepare (bufferSize);
        preparedSamples = bufferSize;
    }]=])

orvessandre_patch_juce_file(${mapping_file}
    # 2. A reference, not a copy that allocates on the audio thread.
    [[const auto mapping = map[busIndex];]]
    [[const auto& mapping = map[busIndex];]]

    # 7. A scratch buffer whose allocation failed holds nothing, not pointers into freed memory.
    [=[
    void setSize (int numChannels, int blockSize)
    {
        buffer.setSize (numChannels, blockSize);
    }]=]
    [=[
    void setSize (int numChannels, int blockSize)
    {
        // Orvessandre (7): when the allocation fails, AudioBuffer keeps its old size and
        // pointers into freed memory, and a later setSize to that size changes nothing. Emptied,
        // the buffer is allocated anew by the next setSize.
        try
        {
            buffer.setSize (numChannels, blockSize);
        }
        catch (...)
        {
            buffer = AudioBuffer<FloatType>();
            throw;
        }
    }]=])

orvessandre_patch_juce_file(${lv2_client_file}
    # 5. The LV2 state string, decoded by a reader that believes no size written in it; 11, the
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

    # 11. The announced largest block, bounded, and no exception out of instantiate.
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

    # 12. A block longer than any before grows the buffer once; what cannot be held is silence.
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
        catch (...)
        {
            // A buffer whose growing failed keeps pointers into the memory it let go, and
            // believes it holds what it asked for: it starts anew with the next block.
            audio = AudioBuffer<float>();
        }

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
        // allocating on the audio thread, only for a block longer than any before. Its channels
        // are counted as when it was prepared, since a buffer that failed to grow has none.
        const auto numChannels = jmax (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
        audio.setSize (numChannels, static_cast<int> (numSteps), false, false, true);]=])

orvessandre_patch_juce_file(${lv2_common_file}
    # 14. A part of an atom object the host left out is no atom to read past.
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
