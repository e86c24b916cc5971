#!/usr/bin/env bash
# Usage: editor_window_check.sh <Standalone executable> <artefact folder>
# Starts the Standalone on a virtual display and looks at its editor as a person would: takes a
# screenshot and checks pixels whose colours the design fixes, clicks a fader with the pointer
# and sees the picture change, closes the window with its close button and finds the editor's
# preferences file written. The screenshots stay in the artefact folder.
set -euo pipefail

if [ -z "${ORVESSANDRE_IN_XVFB:-}" ]; then
    ORVESSANDRE_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

standalone=$1
artefacts=$2
window_wait_seconds=20
settle_seconds=2

# The editor's design size, and the colours it paints.
design_width=900
design_height=700
black=000000
panel_background=232323
accent=1C91AB

# Points in editor pixels at design size: the outer border, the background of the notes panel
# below its controls, and the filled part of the mixer's OSC 1 level fader.
border_points=("0 0" "1 350" "450 1" "898 350" "450 698")
panel_background_point="560 40"
fader_fill_point="700 71"
# The master panel's AMP fader, clicked near its left end to move it far from its value.
click_point="700 405"

mkdir -p "$artefacts"
window_shot="$artefacts/standalone_window.png"
clicked_shot="$artefacts/standalone_window_clicked.png"

# A fresh home and config folder, so the run neither reads nor leaves the user's settings.
home=$(mktemp -d)
config="$home/.config"
preferences="$config/Brosquel/Orvessandre.prefs"
trap 'rm -rf "$home"' EXIT

HOME="$home" XDG_CONFIG_HOME="$config" "$standalone" &
app=$!
trap 'kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; rm -rf "$home"' EXIT

fail() {
    echo "$*" >&2
    exit 1
}

window=
for _ in $(seq "$window_wait_seconds"); do
    window=$(xdotool search --name '^Orvessandre$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    kill -0 "$app" 2>/dev/null || fail "Standalone exited before showing its window"
    sleep 1
done
[ -n "$window" ] || fail "no Standalone window after $window_wait_seconds s"
sleep "$settle_seconds"

# The window frame has the same border on every side; the editor fills its bottom.
eval "$(xdotool getwindowgeometry --shell "$window")"
frame=$(( (WIDTH - design_width) / 2 ))
editor_x=$(( X + frame ))
editor_y=$(( Y + HEIGHT - frame - design_height ))
echo "window ${WIDTH}x${HEIGHT} at $X,$Y; editor at $editor_x,$editor_y"

screenshot() {
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$1"
}

# The colour of an editor pixel in a screenshot of the window, as RRGGBB.
pixel() {
    local x=$(( $2 + frame )) y=$(( $3 + editor_y - Y ))
    convert "$1" -format "%[hex:p{$x,$y}]" info: | cut -c1-6
}

expect_pixel() {
    local what=$1 point=$2 expected=$3 actual
    actual=$(pixel "$window_shot" $point)
    [ "${actual^^}" = "$expected" ] || fail "$what at ($point): $actual, expected $expected"
    echo "$what at ($point): $expected"
}

screenshot "$window_shot"

for point in "${border_points[@]}"; do
    expect_pixel "border" "$point" "$black"
done
expect_pixel "panel background" "$panel_background_point" "$panel_background"
expect_pixel "fader fill" "$fader_fill_point" "$accent"

# A real click on a fader moves it, and the window shows it.
read -r click_x click_y <<< "$click_point"
xdotool mousemove $(( editor_x + click_x )) $(( editor_y + click_y )) click 1
sleep "$settle_seconds"
screenshot "$clicked_shot"
changed=$(compare -metric AE "$window_shot" "$clicked_shot" null: 2>&1 || true)
[ "${changed%% *}" -gt 0 ] 2>/dev/null || fail "the picture did not change after the click ($changed)"
echo "$changed pixels changed after the click"

# The close button sits at the right end of the title bar, above the editor.
xdotool mousemove $(( X + WIDTH - frame - 16 )) $(( Y + frame + 13 )) click 1
for _ in $(seq "$window_wait_seconds"); do
    kill -0 "$app" 2>/dev/null || break
    sleep 1
done
kill -0 "$app" 2>/dev/null && fail "the Standalone did not quit from its close button"
wait "$app" || fail "the Standalone failed on closing"

[ -f "$preferences" ] || fail "no preferences file at $preferences after closing"
grep -q 'name="width" val="900"' "$preferences" || fail "preferences lack the width: $(cat "$preferences")"
grep -q 'name="height" val="700"' "$preferences" || fail "preferences lack the height: $(cat "$preferences")"
echo "preferences written to XDG_CONFIG_HOME/Brosquel/Orvessandre.prefs"
