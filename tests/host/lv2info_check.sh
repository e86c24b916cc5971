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
