#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine and builds Orvessandre.
#
#   scripts/setup.sh test   install what the build needs, build everything, run the tests, then
#                           build the tests again with ThreadSanitizer and run the concurrency tests,
#                           and once more with AddressSanitizer and UndefinedBehaviorSanitizer (clang)
#                           and run every test there, with the fuzz targets replaying their corpora,
#                           then fuzz the check in front of the XML parser for a minute and the
#                           formats' readers of host states for half a minute
#   scripts/setup.sh run    install what the build needs, build the Standalone and start it
#
# Safe to run again: packages already present are not reinstalled, and the build is incremental.
set -euo pipefail

mode=${1:-test}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${ORVESSANDRE_BUILD_DIR:-$root/build}
tsan_build_dir=${ORVESSANDRE_TSAN_BUILD_DIR:-$root/build-tsan}
asan_build_dir=${ORVESSANDRE_ASAN_BUILD_DIR:-$root/build-asan}

packages=(cmake ninja-build g++ pkg-config ccache juce-modules-source libgtest-dev)

# The host tests: lv2info checks the LV2 bundle, an LV2 host on liblilv (with the LV2 headers)
# restores its states, a virtual display runs the Standalone, and the real-window test takes
# screenshots (imagemagick) and clicks with the pointer (xdotool).
test_packages=(lilv-utils liblilv-dev xvfb xauth x11-utils imagemagick xdotool)

# The sanitizer build: clang, its sanitizer and fuzzer runtimes, and llvm-symbolizer (in llvm)
# for reports with function and file names.
sanitizer_packages=(clang libclang-rt-14-dev llvm)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
            || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

configure() {
    local dir=$1; shift
    # juce_core stamps __TIME__ into one unit; without time_macros ccache never hits on it.
    export CCACHE_SLOPPINESS=time_macros
    export CCACHE_BASEDIR=$root
    cmake -S "$root" -B "$dir" -G Ninja \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache \
        "$@"
}

configure_and_build() {
    local dir=$1; shift
    configure "$dir" "$@"
    cmake --build "$dir" --parallel "$(nproc)"
}

# The concurrency tests under ThreadSanitizer, in a build of their own: only the test
# executable, with the plug-in's code and the JUCE modules instrumented.
run_thread_sanitizer_tests() {
    configure "$tsan_build_dir" -DORVESSANDRE_SANITIZE_THREAD=ON -DORVESSANDRE_BUILD_BENCH=OFF
    cmake --build "$tsan_build_dir" --parallel "$(nproc)" --target orvessandre_tests
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
        ctest --test-dir "$tsan_build_dir" --output-on-failure --tests-regex '^Concurrency\.'
}

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer, in a build of its own
# with clang: the test executable, the fuzz targets, which replay their corpora as tests, and the
# VST3 and LV2 in their host tests, where the framework's wrappers read the states hosts hand
# them. The Standalone is left out (see tests/host/CMakeLists.txt).
run_address_sanitizer_tests() {
    configure "$asan_build_dir" -DORVESSANDRE_SANITIZE_ADDRESS=ON -DORVESSANDRE_BUILD_BENCH=OFF \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
    cmake --build "$asan_build_dir" --parallel "$(nproc)" \
        --target orvessandre_tests orvessandre_fuzz_host_state orvessandre_fuzz_preset_text orvessandre_fuzz_xml_shape \
        orvessandre_fuzz_wrapped_state Orvessandre_VST3 Orvessandre_LV2 orvessandre_host_test orvessandre_lv2_host_test
    ctest --test-dir "$asan_build_dir" --output-on-failure --parallel "$(nproc)"
    # A replay only tries the inputs already known. From their corpora, a minute on the walk
    # against the parser finds a tag the two read differently within seconds, and half a minute
    # on the formats' readers a state string decoded past its block's end.
    fuzz_from_corpus orvessandre_fuzz_xml_shape xml_shape 60 state.dict
    fuzz_from_corpus orvessandre_fuzz_wrapped_state wrapped_state 30
}

# Fuzzes a target from its corpus for some seconds, with a dictionary from fuzz/ if given:
#   fuzz_from_corpus <target> <corpus> <seconds> [dictionary]
# What it finds new stays in the build folder, in fuzz/fuzzed/<corpus>, never in the
# repository's corpus. An input that crashes or hangs is kept there too and fails the run.
fuzz_from_corpus() {
    local target=$1 corpus=$2 seconds=$3 dictionary=${4:-}
    local scratch=$asan_build_dir/fuzz/fuzzed/$corpus
    rm -rf "$scratch"
    mkdir -p "$scratch/new_inputs"
    "$asan_build_dir/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
        ${dictionary:+-dict="$root/fuzz/$dictionary"} -artifact_prefix="$scratch/" \
        "$scratch/new_inputs" "$root/fuzz/corpus/$corpus"
}

# The Standalone needs a display that answers; a stale DISPLAY would crash it at start-up.
display_answers() {
    if [ -n "${DISPLAY:-}" ]; then
        xdpyinfo >/dev/null 2>&1
    else
        [ -n "${WAYLAND_DISPLAY:-}" ]
    fi
}

case "$mode" in
    test)
        install_packages "${packages[@]}" "${test_packages[@]}" "${sanitizer_packages[@]}"
        configure_and_build "$build_dir" -DORVESSANDRE_BUILD_TESTS=ON -DORVESSANDRE_BUILD_BENCH=ON
        ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)"
        run_thread_sanitizer_tests
        run_address_sanitizer_tests
        ;;
    run)
        install_packages "${packages[@]}" x11-utils
        # Only the Standalone is built; the build folder stays the one the tests use.
        configure "$build_dir"
        cmake --build "$build_dir" --parallel "$(nproc)" --target Orvessandre_Standalone
        standalone="$build_dir/Orvessandre_artefacts/Release/Standalone/Orvessandre"
        if ! display_answers; then
            echo "No display found: Orvessandre is built at $standalone but needs a desktop session to start."
            exit 0
        fi
        exec "$standalone"
        ;;
    *)
        echo "usage: $0 test|run" >&2
        exit 2
        ;;
esac
