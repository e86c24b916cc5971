#!/usr/bin/env bash
# Usage: standalone_outside_bytes_check.sh <Standalone executable>
# What the Standalone reads from outside, tried through its real window on a virtual display:
# settings files it must not believe at start-up, and files chosen in "Load a saved state..."
# that hold no saved state. Each row starts the Standalone from a fresh home and checks what a
# person would meet: the window comes up promptly, an alert says what was refused, the refused
# file is kept, the instrument is as it was, and the settings written on closing are read again
# without complaint. Every row runs even when an earlier one fails; the failures are listed at
# the end.
set -euo pipefail

if [ -z "${ORVESSANDRE_IN_XVFB:-}" ]; then
    ORVESSANDRE_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

standalone=$1

# Bounds, in milliseconds. Here the window comes up within a second and a refusal takes no
# reading; the framework's own reading of the same files hangs, aborts or takes 13 s.
window_wait_ms=10000
alert_wait_ms=3000
quit_wait_ms=5000
poll_seconds=0.02

# No row may take the machine's memory: the framework reads a device of zeros until it fails.
memory_limit_kb=$(( 1024 * 1024 ))

# The editor's design size. The window's frame is equal on every side, with the title bar
# above the editor.
design_width=900
design_height=700
# In window pixels: the Options button at the title bar's left end, and the close button at
# its right end, measured from the window's top right corner inside the frame.
options_button_point="38 15"
close_button_offset="16 13"
# In editor pixels: the master panel's AMP fader near its left end, far from its value, and
# a strip of that fader wide enough to show it move.
amp_click_point="700 405"
amp_strip="120x20+690+395"
# A screen corner outside every window, where the pointer highlights nothing.
parking_point="1279 1023"

# The Options menu's items counted up from its last one. The menu opens under the pointer,
# which may have highlighted the first item or none; from either, the first Up goes to the last.
save_item_ups=3
load_item_ups=2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The desktop's file dialog, played by a script: the framework runs "zenity" found on PATH and
# takes what it prints as the chosen file. No answer cancels. The framework opens the dialog on
# the file it remembers by starting it in that file's folder with the file's name, which the
# script writes down once it has taken its answer, so the next answer can be written then.
dialog="$work/dialog"
mkdir "$dialog"
cat > "$dialog/zenity" <<'SCRIPT'
#!/bin/sh
chosen=$(cat "$(dirname "$0")/answer")
for argument in "$@"; do
    case $argument in
        --filename=*) printf '%s/%s\n' "$PWD" "${argument#--filename=}" > "$(dirname "$0")/opened_on" ;;
    esac
done
printf '%s\n' "$chosen"
SCRIPT
chmod +x "$dialog/zenity"
# A KDE session would have the framework run kdialog instead.
unset KDE_FULL_SESSION

answer() { printf '%s\n' "$1" > "$dialog/answer"; }

now_ms() {
    local microseconds=${EPOCHREALTIME/[.,]/}
    echo $(( microseconds / 1000 ))
}

fail() {
    echo "  $*" >&2
    exit 1
}

new_home() {
    local home
    home=$(mktemp -d "$work/home.XXXXXX")
    mkdir "$home/.config"
    echo "$home"
}

# --- The Standalone's process --------------------------------------------------------------

start_standalone() {
    (
        ulimit -v "$memory_limit_kb"
        ulimit -c 0
        exec env HOME="$home" XDG_CONFIG_HOME="$home/.config" PATH="$dialog:$PATH" "$standalone"
    ) >> "$home/output" 2>&1 &
    app=$!
    started_ms=$(now_ms)
    trap stop_standalone EXIT
}

alive() { [ -n "${app:-}" ] && kill -0 "$app" 2>/dev/null; }

# Collects the ended Standalone's exit status and says how it ended, in $ending.
reap() {
    local status=0
    wait "$app" 2>/dev/null || status=$?
    app=
    if (( status > 128 )); then
        ending="killed by SIG$(kill -l $(( status - 128 )))"
    else
        ending="exit status $status"
    fi
}

# A row that failed may leave the Standalone hanging or blocked: it is ended, the hard way if
# it does not go at once.
stop_standalone() {
    alive || return 0
    kill "$app" 2>/dev/null || true
    for _ in $(seq 50); do
        alive || break
        sleep "$poll_seconds"
    done
    kill -KILL "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    app=
}

# Runs a check until it passes; fails with the message when the time runs out or the
# Standalone ends first. Leaves the time taken in $waited_ms.
await() {
    local bound_ms=$1 message=$2 started
    shift 2
    started=$(now_ms)
    until "$@"; do
        alive || { reap; fail "$message: the Standalone ended first, $ending"; }
        (( $(now_ms) - started < bound_ms )) || fail "$message after $(( bound_ms / 1000 )) s"
        sleep "$poll_seconds"
    done
    waited_ms=$(( $(now_ms) - started ))
}

close_standalone() {
    local x y started
    read -r x y <<< "$close_button_offset"
    xdotool mousemove $(( X + WIDTH - frame - x )) $(( Y + frame + y )) click 1
    started=$(now_ms)
    while alive; do
        (( $(now_ms) - started < quit_wait_ms )) || fail "the Standalone did not quit from its close button"
        sleep "$poll_seconds"
    done
    reap
    [ "$ending" = "exit status 0" ] || fail "the Standalone failed on closing: $ending"
}

# --- Its windows -----------------------------------------------------------------------------

window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true; }
shows() { [ -n "$(window_named "$1")" ]; }
hidden() { ! shows "$1"; }

# Waits for the main window and takes its place: X, Y, WIDTH, HEIGHT, the frame and the editor.
find_main_window() {
    await "$window_wait_ms" "no Standalone window" shows Orvessandre
    window_ms=$(( $(now_ms) - started_ms ))
    eval "$(xdotool getwindowgeometry --shell "$(window_named Orvessandre)")"
    frame=$(( (WIDTH - design_width) / 2 ))
    editor_x=$(( X + frame ))
    editor_y=$(( Y + HEIGHT - frame - design_height ))
}

# The start-up alert is put up before the window takes its first click, and would take that
# click for itself: once the Options menu opens to a click, an alert that is not there by then
# never comes.
expect_no_start_up_alert() {
    click_options
    await "$alert_wait_ms" "neither the Options menu nor an alert" shows_menu_or "Settings not read"
    if shows "Settings not read"; then
        fail "an alert \"Settings not read\" showed"
    fi
    xdotool key Escape
    await "$alert_wait_ms" "the Options menu stayed after Escape" hidden menu
}

shows_menu_or() { shows menu || shows "$1"; }

# The alert's OK button answers the Return key.
dismiss() {
    xdotool key Return
    await "$alert_wait_ms" "the alert \"$1\" stayed after Return" hidden "$1"
}

click_options() {
    local x y
    read -r x y <<< "$options_button_point"
    xdotool mousemove $(( X + x )) $(( Y + y )) click 1
}

choose_option() {
    local ups=$1
    click_options
    await "$alert_wait_ms" "no Options menu" shows menu
    xdotool mousemove $parking_point
    xdotool key $(printf 'Up %.0s' $(seq "$ups")) Return
}

save_state() {
    answer "$1"
    choose_option "$save_item_ups"
    await "$alert_wait_ms" "no saved state written to $1" test -s "$1"
}

load_state() {
    rm -f "$dialog/opened_on"
    answer "$1"
    choose_option "$load_item_ups"
}

# The file "Load a saved state..." opens on, which is the one the Standalone remembers.
remembered_file() {
    load_state ""
    await "$alert_wait_ms" "no dialog for loading" test -f "$dialog/opened_on"
    cat "$dialog/opened_on"
}

amp_fader_picture() {
    local size=${amp_strip%%+*} offset=${amp_strip#*+}
    import -window root -crop "${size}+$(( editor_x + ${offset%+*} ))+$(( editor_y + ${offset#*+} ))" +repage "$1"
}

amp_fader_moved_from() {
    amp_fader_picture "$home/now.png"
    [ "$(compare -metric AE "$1" "$home/now.png" null: 2>&1 || true)" != 0 ]
}

filter_state() { grep -o 'name="filterState" val="[^"]*"' "$1" || true; }

# --- Rows ------------------------------------------------------------------------------------

# Saved states of the default instrument and of one with its AMP fader moved, and the settings
# the Standalone writes holding the changed one.
prepared="$work/prepared"
default_state="$prepared/default.state"
changed_state="$prepared/changed.state"
changed_settings="$prepared/changed.settings"

prepare_states() {
    home=$prepared
    mkdir -p "$home/.config"
    start_standalone
    find_main_window
    save_state "$default_state"

    local x y
    read -r x y <<< "$amp_click_point"
    xdotool mousemove $(( editor_x + x )) $(( editor_y + y )) click 1 mousemove $parking_point
    save_state "$changed_state"
    if cmp -s "$default_state" "$changed_state"; then
        fail "a click on the AMP fader left the saved state as it was"
    fi

    close_standalone
    cp "$home/.config/Orvessandre.settings" "$changed_settings"
    [ -n "$(filter_state "$changed_settings")" ] || fail "no filter state in the settings written on closing"
}

# Settings files, each made at the given path. The framework's own reading of the first four
# never shows a window: the text after a processing instruction loops its parser for ever, a
# filter state's size of -1 asks for (size_t) -1 bytes and aborts, a channel mask a million
# long is read in time that grows with the square of its length, and a named pipe blocks it
# waiting for a writer.
settings_processing_instruction() { printf '<PROPERTIES><?a?>x</PROPERTIES>' > "$1"; }

settings_negative_state_size() { printf '<PROPERTIES><VALUE name="filterState" val="-1.AAAA"/></PROPERTIES>' > "$1"; }

settings_long_channel_mask() {
    {
        printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES><VALUE name="audioSetup"><DEVICESETUP deviceType="ALSA" audioDeviceOutChans="'
        head -c 1000000 /dev/zero | tr '\0' 1
        printf '"/></VALUE></PROPERTIES>\n'
    } > "$1"
}

settings_named_pipe() { mkfifo "$1"; }

settings_written_by_the_standalone() { cp "$changed_settings" "$1"; }

settings_row() {
    local make=$1 expected=$2
    home=$(new_home)
    local settings="$home/.config/Orvessandre.settings" kept="$home/.config/Orvessandre.settings.refused"
    "$make" "$settings"
    local was_pipe=
    if [ -p "$settings" ]; then was_pipe=1; else cp "$settings" "$home/original"; fi

    start_standalone
    find_main_window
    echo "  window after $window_ms ms"

    if [ "$expected" = refused ]; then
        await "$alert_wait_ms" "no alert \"Settings not read\"" shows "Settings not read"
        dismiss "Settings not read"
    else
        expect_no_start_up_alert
        # The instrument's state came from the file.
        save_state "$home/restored.state"
        cmp -s "$changed_state" "$home/restored.state" || fail "the instrument's state was not restored from the settings"
    fi
    close_standalone

    # The refused file is kept as it was, beside a fresh one the Standalone writes in its place.
    local kept_files
    kept_files=$(cd "$home/.config" && find . -maxdepth 1 -name '*.refused' | sort)
    if [ "$expected" = refused ]; then
        [ "$kept_files" = "./${kept##*/}" ] || fail "kept aside: ${kept_files:-nothing}, expected $kept"
        if [ -n "$was_pipe" ]; then
            [ -p "$kept" ] || fail "the named pipe was not kept at $kept"
        else
            cmp -s "$home/original" "$kept" || fail "$kept does not hold the refused bytes"
        fi
    else
        [ -z "$kept_files" ] || fail "a file that was read was kept aside: $kept_files"
    fi
    [ -f "$settings" ] || fail "no settings written at $settings on closing"

    # What was written on closing is read at the next start without complaint.
    start_standalone
    find_main_window
    expect_no_start_up_alert
    close_standalone
}

# Files chosen in "Load a saved state...", each made in the given folder; prints its path. The
# framework reads a device of zeros until memory runs out, waits on a pipe for a writer with
# the window frozen, and hands the instrument whatever a regular file holds, empty or large.
chosen_device_of_zeros() { echo /dev/zero; }

chosen_named_pipe() {
    mkfifo "$1/chosen.state"
    echo "$1/chosen.state"
}

# A real saved state, padded past the largest the instrument writes.
chosen_file_too_large() {
    cat "$default_state" /dev/zero | head -c $(( 300 * 1024 )) > "$1/chosen.state" || true
    echo "$1/chosen.state"
}

chosen_empty_file() {
    : > "$1/chosen.state"
    echo "$1/chosen.state"
}

# Small, regular and readable, but no saved state: the framework hands it to the instrument,
# which refuses it, and says nothing.
chosen_text_file() {
    printf 'Some notes, no saved state.\n' > "$1/notes.txt"
    echo "$1/notes.txt"
}

# Starts on the changed instrument, so that a load that went through would show.
start_on_the_changed_state() {
    home=$(new_home)
    cp "$changed_settings" "$home/.config/Orvessandre.settings"
    start_standalone
    find_main_window
}

refused_load_row() {
    start_on_the_changed_state
    local chosen remembered
    chosen=$("$1" "$home")
    remembered=$(remembered_file)

    load_state "$chosen"
    await "$alert_wait_ms" "no alert \"Error whilst loading\"" shows "Error whilst loading"
    echo "  refused after $waited_ms ms"
    dismiss "Error whilst loading"

    # The next dialog opens where the last one that loaded did.
    [ "$(remembered_file)" = "$remembered" ] || fail "the refused file is remembered as the last state file"

    # Still answering, and the instrument as it was, now and in what it saves on closing.
    save_state "$home/after.state"
    cmp -s "$changed_state" "$home/after.state" || fail "the instrument changed"
    close_standalone
    [ "$(filter_state "$home/.config/Orvessandre.settings")" = "$(filter_state "$changed_settings")" ] \
        || fail "the filter state saved on closing changed"
}

good_load_row() {
    start_on_the_changed_state
    # Saving first also lets the window finish painting before its picture is taken.
    save_state "$home/before.state"
    amp_fader_picture "$home/before.png"

    load_state "$default_state"
    await "$alert_wait_ms" "the AMP fader did not move on loading" amp_fader_moved_from "$home/before.png"
    echo "  loaded after $waited_ms ms"
    if shows "Error whilst loading"; then
        fail "an alert \"Error whilst loading\" showed"
    fi

    save_state "$home/after.state"
    cmp -s "$default_state" "$home/after.state" || fail "the instrument is not the loaded one"
    close_standalone
}

failures=()

# Runs a row in a shell of its own, so that a failure ends only that row and its Standalone.
row() {
    local description=$1 started status=0
    shift
    echo "$description"
    started=$(now_ms)
    set +e
    (
        set -e
        "$@"
    )
    status=$?
    set -e
    local took=$(( $(now_ms) - started ))
    if (( status == 0 )); then
        echo "  ok in $took ms"
    else
        echo "  FAILED in $took ms"
        failures+=("$description")
    fi
}

script_started=$(now_ms)

row "saved states made through the Options menu" prepare_states
if [ ${#failures[@]} -gt 0 ]; then
    exit 1
fi

row "settings: text after a processing instruction" settings_row settings_processing_instruction refused
row "settings: filter state of size -1" settings_row settings_negative_state_size refused
row "settings: channel mask of a million characters" settings_row settings_long_channel_mask refused
row "settings: a named pipe" settings_row settings_named_pipe refused
row "settings: as the Standalone wrote them" settings_row settings_written_by_the_standalone read

row "load: /dev/zero" refused_load_row chosen_device_of_zeros
row "load: a named pipe" refused_load_row chosen_named_pipe
row "load: a file of 300 KB" refused_load_row chosen_file_too_large
row "load: an empty file" refused_load_row chosen_empty_file
row "load: a text file" refused_load_row chosen_text_file
row "load: a saved state" good_load_row

echo "all rows in $(( $(now_ms) - script_started )) ms"
if [ ${#failures[@]} -gt 0 ]; then
    printf 'failed: %s\n' "${failures[@]}" >&2
    exit 1
fi
