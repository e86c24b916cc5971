# Finds Debian's JUCE 7.0.5 and builds against a copy of it in the build folder that carries two
# one-line fixes to its VST3 wrapper. Included from the top CMakeLists.txt in place of a plain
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
# Later JUCE 7 releases do both themselves (a single erase, a reference), so this file goes when
# the build moves to one of them: put back the plain find_package(JUCE CONFIG REQUIRED). Which
# release was the first to have them could not be checked here, where only 7.0.5 is at hand: look
# at the two places in the new version's sources.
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

# Copies one of the package's files with one piece of its text (on one line) replaced; the text
# must occur exactly once. Everything else stays byte for byte as it was.
function(orvessandre_patch_juce_file relative_path old_text new_text)
    set(source "${system_juce_modules}/${relative_path}")
    set(destination "${patched_juce_dir}/modules/${relative_path}")
    file(READ "${source}" text)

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

    # CMake reads CR LF line ends as LF; JUCE's sources have CR LF, and the copy keeps them.
    file(READ "${source}" first_bytes LIMIT 4096 HEX)
    if(first_bytes MATCHES "0d0a")
        string(REPLACE "\n" "\r\n" text "${text}")
    endif()

    orvessandre_write_if_different("${destination}" "${text}")

    file(SIZE "${source}" source_size)
    file(SIZE "${destination}" patched_size)
    string(LENGTH "${new_text}" new_length)
    math(EXPR expected_size "${source_size} + ${new_length} - ${old_length}")

    if(NOT patched_size EQUAL expected_size)
        message(FATAL_ERROR "Cannot patch JUCE: ${destination} came out ${patched_size} bytes, "
                            "not ${expected_size}; are the line ends of ${source} mixed?")
    endif()
endfunction()

set(run_loop_file juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp)
set(mapping_file juce_audio_processors/format_types/juce_VST3Common.h)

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
                               EXCEPT ${run_loop_file} ${mapping_file})

orvessandre_patch_juce_file(${run_loop_file}
    [[refreshAttachedEventLoop ([this, runLoop] { hostRunLoops.erase (runLoop); });]]
    [[refreshAttachedEventLoop ([this, runLoop] { const auto it = hostRunLoops.find (runLoop); if (it != hostRunLoops.end()) hostRunLoops.erase (it); });]])

orvessandre_patch_juce_file(${mapping_file}
    [[const auto mapping = map[busIndex];]]
    [[const auto& mapping = map[busIndex];]])

# The package's CMake folder, with its configuration pointed at the copied modules.
orvessandre_mirror_juce_folder("${ORVESSANDRE_SYSTEM_JUCE_DIR}" "${patched_juce_dir}/cmake"
                               EXCEPT JUCEConfig.cmake)
string(REPLACE "${system_juce_modules}" "${patched_juce_dir}/modules" juce_config_text "${juce_config_text}")
orvessandre_write_if_different("${patched_juce_dir}/cmake/JUCEConfig.cmake" "${juce_config_text}")

# Debian's package accepts only its own exact version, so none is requested.
set(JUCE_DIR "${patched_juce_dir}/cmake" CACHE PATH "JUCE's CMake package: the patched copy in the build folder" FORCE)
find_package(JUCE CONFIG REQUIRED)
