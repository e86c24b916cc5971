// Linked into every executable of the sanitizer build, so that each runs with the same options
// however it is started: by ctest, by ctest listing the tests at build time, or by hand. Options
// in the environment (ASAN_OPTIONS, UBSAN_OPTIONS) still take precedence.

extern "C" const char* __asan_default_options();
extern "C" const char* __ubsan_default_options();

extern "C" const char* __asan_default_options()
{
    // Also catch use of a function's stack after it returned, and of globals before their
    // constructors ran. New memory is filled with non-zero bytes up to a megabyte, not only its
    // first 4 KB: a reader that runs past the zero it expected at the end of its text then runs
    // on to the end of the buffer, where it is caught, instead of stopping at a zero that was
    // never written.
    return "detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
           ":max_malloc_fill_size=1048576";
}

extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1";
}
