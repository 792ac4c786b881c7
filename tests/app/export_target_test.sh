#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The export overlay's loudness target in the built program, under Xvfb with
# a virtual JACK output and the agreement already accepted: a music-like
# track named on the command line, the form opened with e, -14 LUFS chosen in
# the Loudness list with the keyboard, Export clicked. The written file
# measures -14 +- 0.2 LUFS by ffmpeg's EBU R128 meter, the choice is
# remembered in the settings file, and the complete face says what was
# reached. Leaves screenshots of the form and the complete face in the
# artifacts folder.
# Usage: export_target_test.sh VELLICOR_BINARY SEND_CLOSE_REQUEST ARTIFACT_DIR
set -euo pipefail

app=$(realpath "$1")
sendClose=$(realpath "$2")
artifacts=$3
mkdir -p "$artifacts"

testName=export_target
source "$(dirname "$0")/app_test_support.sh"

useFreshHome
startJack
startXvfb
"$sendClose" --intern-atoms || fail "could not create the window manager atoms"

writeAcceptedSettings
documents=$HOME/Documents

# Twelve seconds of a chord with vibrato and some noise, well below -14 LUFS.
music=$work/music
mkdir -p "$music"
python3 - "$music/Song.wav" << 'PY'
import math, random, struct, sys, wave
rate, seconds = 44100, 12
tones = [110.0, 164.8, 220.0, 277.2, 329.6, 440.0, 1318.5]
random.seed(3)
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(rate)
    frames = bytearray()
    for i in range(rate * seconds):
        t = i / rate
        beat = 0.6 + 0.4 * math.sin(2 * math.pi * 0.5 * t)
        x = sum(math.sin(2 * math.pi * f * t + 0.3 * math.sin(2 * math.pi * 5 * t) + k) / (1 + k)
                for k, f in enumerate(tones))
        left = int(3000 * beat * x + 600 * (random.random() * 2 - 1))
        right = int(3000 * beat * x * 0.9 + 600 * (random.random() * 2 - 1))
        frames += struct.pack("<hh", left, right)
    w.writeframes(bytes(frames))
PY

(cd "$music" && exec "$app" Song.wav) > "$work/app.log" 2>&1 &
appPid=$!
pids+=($appPid)
waitFor 20 xdotool search --onlyvisible --name '^Vellicor$' || fail "no window ($(cat "$work/app.log"))"
window=$(xdotool search --onlyvisible --name '^Vellicor$' | head -n1)
sleep 1

# The form: e opens it; a click on the Loudness list opens its menu, where
# Down moves from "Off" to the first target and Return chooses it.
xdotool mousemove --window "$window" 500 600 click 1
xdotool windowfocus "$window" || true
sleep 0.2
xdotool key e
sleep 0.5
xdotool mousemove --window "$window" 615 311 click 1
sleep 0.5
import -window root "$artifacts/export_target_menu.png"
xdotool key Down
sleep 0.2
xdotool key Return
sleep 0.5
import -window "$window" "$artifacts/export_target_form.png"
grep -q 'export_loudness_target="-14"' "$settingsDir/settings.xml" \
    || fail "the chosen target was not remembered: $(cat "$settingsDir/settings.xml")"

# Export, then the complete face once the file is in place.
target=$documents/Song_mastered.wav
xdotool mousemove --window "$window" 455 401 click 1
waitFor 60 test -f "$target" || fail "no exported file ($(ls -A "$documents"))"
sleep 1
import -window "$window" "$artifacts/export_target_complete.png"

# Nothing but the file and the settings folder is left beside it.
leftovers=$(ls -A "$documents" | grep -v -x -e Orvanel -e Song_mastered.wav || true)
[ -z "$leftovers" ] || fail "left in the export folder: $leftovers"

ffmpeg -nostats -hide_banner -i "$target" -filter_complex ebur128=peak=true -f null - > "$work/ebur128.log" 2>&1 \
    || fail "ffmpeg could not measure the file: $(tail -n3 "$work/ebur128.log")"
# The last summary is the whole file's (ffmpeg may print one for an empty
# first pass of the filter graph before it).
lufs=$(awk '/Integrated loudness:/ { section = 1; next } section && /I:/ { value = $2; section = 0 } END { print value }' "$work/ebur128.log")
peak=$(awk '/True peak:/ { section = 1; next } section && /Peak:/ { value = $2; section = 0 } END { print value }' "$work/ebur128.log")
echo "exported file: $lufs LUFS, true peak $peak dBFS (ffmpeg)"
awk -v l="$lufs" 'BEGIN { exit !(l >= -14.2 && l <= -13.8) }' || fail "the file measures $lufs LUFS, not -14 +- 0.2"

# The complete face's line, read back with OCR: it names the loudness reached.
# The red channel: white and red text alike become dark on light.
convert "$artifacts/export_target_complete.png" -crop 600x60+200+430 +repage -channel R -separate +channel -negate \
    -resize 300% "$work/reached.png"
reached=$(tesseract "$work/reached.png" - --psm 7 2> /dev/null | tr -s ' \n' ' ' | sed 's/ $//')
echo "complete face: $reached"
[[ $reached == *"14.0 LUFS, true peak"*"master volume"* ]] || fail "the complete face reads \"$reached\""

closeProgram "$window" "$appPid" "$work/app.log"
echo "PASS"
