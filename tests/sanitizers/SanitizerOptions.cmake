# The sanitizer build's default options, for an executable of that build.
function(orvessandre_add_sanitizer_options target)
    target_sources(${target} PRIVATE "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/SanitizerOptions.cpp")
endfunction()
