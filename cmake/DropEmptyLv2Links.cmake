# Usage: cmake -D BUNDLE=<folder of the .lv2 bundle> -P DropEmptyLv2Links.cmake
#
# JUCE writes the maker's homepage and e-mail into the LV2 description whether or not they are
# set, and an empty one reads as "<>", which hosts resolve to the .ttl file itself. Lines
# holding an empty link are dropped; the description stays valid Turtle without them.
file(GLOB ttl_files "${BUNDLE}/*.ttl")

foreach(ttl IN LISTS ttl_files)
    file(READ "${ttl}" text)
    string(REGEX REPLACE "[ \t]*[A-Za-z0-9_]+:[A-Za-z0-9_]+[ \t]+<>[ \t]*;[ \t]*\n" "" cleaned "${text}")

    if(NOT cleaned STREQUAL text)
        file(WRITE "${ttl}" "${cleaned}")
    endif()
endforeach()
