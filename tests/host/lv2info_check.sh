#!/usr/bin/env bash
# Usage: lv2info_check.sh <folder holding the .lv2 bundle> <plug-in URI>
# Passes when lv2info finds the plug-in there and describes the instrument: its name, a stereo
# output and an event input for MIDI.
set -euo pipefail

bundle_folder=$1
uri=$2

description=$(LV2_PATH="$bundle_folder" lv2info "$uri")
echo "$description"

grep -q "^$uri\$" <<<"$description"
grep -Eq "Name: +Orvessandre\$" <<<"$description"
grep -Eq "Symbol: +audio_out_1\$" <<<"$description"
grep -Eq "Symbol: +audio_out_2\$" <<<"$description"
grep -q "atom#AtomPort" <<<"$description"

# The input is off in the LV2, so a host cannot route a track through it instead of the MIDI.
if grep -Eq "Symbol: +audio_in" <<<"$description"; then
    echo "the LV2 has audio inputs" >&2
    exit 1
fi

# An empty link resolves to the description file itself.
if grep -n "<>" "$bundle_folder"/*.lv2/*.ttl; then
    echo "the LV2 description holds an empty link" >&2
    exit 1
fi
