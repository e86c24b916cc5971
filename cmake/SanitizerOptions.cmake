# The sanitizer build's default options, for an executable of that build: the test executable
# and the fuzz targets alike, which is why they live here beside the other build helpers rather
# than with either.
function(orvessandre_add_sanitizer_options target)
    target_sources(${target} PRIVATE "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/SanitizerOptions.cpp")
endfunction()
