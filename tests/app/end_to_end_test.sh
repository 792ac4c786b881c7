#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the built Vellicor under Xvfb with a virtual JACK output device and a
# fresh home folder, accepts the agreement, dismisses the launch screen with a
# click on its version label, loads a 96 kHz tone through the load dialog,
# plays it with Space while recording the program's output, stops with s and
# closes the window. Checks the recording (level and pitch), the settings file,
# the accepted agreement copy and a clean exit, then starts once more and
# checks that only the launch screen shows; leaves screenshots in the
# artifacts folder.
# Usage: end_to_end_test.sh VELLICOR_BINARY SEND_CLOSE_REQUEST ARTIFACT_DIR
set -euo pipefail

app=$1
sendClose=$2
artifacts=$3
mkdir -p "$artifacts"

testName=end_to_end
source "$(dirname "$0")/app_test_support.sh"

useFreshHome
startJack

startXvfb

# A 96 kHz stereo tone of 1 kHz, 20 s.
mkdir -p "$work/music"
track=$work/music/tone96k.wav
python3 - "$track" << 'PY'
import math, struct, sys, wave
rate, seconds, hz = 96000, 20, 1000.0
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(rate)
    frames = bytearray()
    for i in range(rate * seconds):
        v = int(16000 * math.sin(2 * math.pi * hz * i / rate))
        frames += struct.pack("<hh", v, v)
    w.writeframes(bytes(frames))
PY

# There is no window manager: create the atoms of the close request first, as
# a desktop has them before any application starts.
"$sendClose" --intern-atoms || fail "could not create the window manager atoms"

# Start-up to a visible window.
start=$(date +%s.%N)
# The program drops JUCE's assertion lines unless told to keep them; here they fail the test.
export VELLICOR_LOG_ASSERTIONS=1
"$app" > "$work/app.log" 2>&1 &
appPid=$!
pids+=($appPid)
waitFor 20 xdotool search --onlyvisible --name '^Vellicor$' || fail "no window"
visible=$(date +%s.%N)
window=$(xdotool search --onlyvisible --name '^Vellicor$' | head -n1)
echo "start-up to visible window: $(echo "$visible - $start" | bc) s"

# The colour of one pixel of the window, as RRGGBB.
pixel() # window x y
{
    import -window "$1" "$work/pixel.png"
    convert "$work/pixel.png" -format "%[hex:u.p{$2,$3}]" info: | cut -c1-6
}

background=202328  # the launch and agreement screens' background
acceptButton=505358 # the overlay buttons

# A fresh home: the agreement lies over everything.
sleep 0.5
import -window root "$artifacts/end_to_end_agreement.png"
[ "$(pixel "$window" 455 598)" = "$acceptButton" ] || fail "no agreement with its I Accept button"

# I Accept reveals the launch screen: its splash strip, no buttons.
xdotool mousemove --window "$window" 455 603 click 1
sleep 0.5
import -window root "$artifacts/end_to_end_launch.png"
[ "$(pixel "$window" 455 598)" = "$background" ] || fail "the agreement stayed"
splash=$(pixel "$window" 500 295)
[ "$splash" != "$background" ] || fail "no launch screen"

# A click on the version label reveals the main screen.
xdotool mousemove --window "$window" 500 601 click 1
sleep 0.5
[ "$(pixel "$window" 500 295)" != "$splash" ] || fail "the launch screen stayed after a click on its label"

# Load the track through the load dialog: Load Track, then the file name.
xdotool mousemove --window "$window" 623 18 click 1
waitFor 10 xdotool search --onlyvisible --name 'Select an audio file' || fail "no load dialog"
dialog=$(xdotool search --onlyvisible --name 'Select an audio file' | head -n1)
sleep 0.5
import -window root "$artifacts/end_to_end_dialog.png"
eval "$(xdotool getwindowgeometry --shell "$dialog")"

# The file name box sits above the dialog's buttons at the bottom.
xdotool mousemove --window "$dialog" $((WIDTH / 2)) $((HEIGHT - 63)) click 1
xdotool type --window "$dialog" --delay 5 "$track"
xdotool key --window "$dialog" Return
sleep 0.3
# Return shows the file selected in its folder; Open confirms it.
xdotool mousemove --window "$dialog" $((WIDTH - 56)) $((HEIGHT - 24)) click 1
waitFor 10 bash -c "! xdotool search --onlyvisible --name 'Select an audio file'" || fail "the dialog stayed open"

# Play with Space while recording the program's output ports.
xdotool mousemove --window "$window" 500 400 click 1
ports=$(jack_lsp -p | awk '/^[^ \t]/ { port = $0 } /properties: output/ && port !~ /^system:/ { print port }')
[ -n "$ports" ] || fail "Vellicor has no output ports on the device: $(jack_lsp)"
echo "output ports: $ports"
xdotool windowfocus "$window" || true
sleep 0.2
xdotool key space
sleep 0.5
# shellcheck disable=SC2086
timeout 20 jack_rec -f "$work/capture.wav" -d 3 -b 16 $ports > "$work/jack_rec.log" 2>&1 || fail "jack_rec: $(cat "$work/jack_rec.log")"
import -window root "$artifacts/end_to_end.png"

# ---- Master Volume and hover help, while playing -----------------------------
# The mouse wheel turns the Master Volume knob down: the short-term loudness
# readout, steady before, shows another figure once the 3 s window has passed.
# Then the pointer rests on Play and the help line shows its text.
crop() # name width height x y: the window's rectangle into $work/name.png
{
    import -window "$window" "$work/window.png"
    convert "$work/window.png" -crop "$2x$3+$4+$5" +repage "$work/$1.png"
}

sameImage() # image image
{
    [ "$(compare -metric AE "$1" "$2" null: 2>&1 || true)" = 0 ]
}

loudnessReadout="76 31 876 184"  # the short-term loudness readout
helpLineArea="850 16 10 612"     # the hover help line
masterVolumeX=419                # the middle of the Master Volume knob
masterVolumeY=313
playX=40
playY=71

# shellcheck disable=SC2086
crop loudness_steady1 $loudnessReadout
sleep 0.6
# shellcheck disable=SC2086
crop loudness_steady2 $loudnessReadout
sameImage "$work/loudness_steady1.png" "$work/loudness_steady2.png" \
    || fail "the short-term loudness of a steady tone keeps changing"
xdotool mousemove --window "$window" $masterVolumeX $masterVolumeY
sleep 0.2
xdotool click --repeat 6 --delay 50 5
sleep 3.5
# shellcheck disable=SC2086
crop loudness_lowered $loudnessReadout
cp "$work/window.png" "$artifacts/end_to_end_master_volume.png"
sameImage "$work/loudness_steady2.png" "$work/loudness_lowered.png" \
    && fail "the short-term loudness readout did not follow the Master Volume knob"
convert "$work/loudness_steady2.png" "$work/loudness_lowered.png" -append "$artifacts/end_to_end_loudness_readouts.png"
# Back up by as many steps.
xdotool click --repeat 6 --delay 50 4
sleep 0.2

# The help line needs the keyboard focus on the screen: without a window
# manager the window may not have it back from the load dialog, so click on
# an empty spot of the screen first, as a user would.
xdotool mousemove --window "$window" 500 400 click 1
sleep 0.6
# shellcheck disable=SC2086
crop help_before $helpLineArea
xdotool mousemove --window "$window" $playX $playY
sleep 1.2
# shellcheck disable=SC2086
crop help_play $helpLineArea
cp "$work/window.png" "$artifacts/end_to_end_hover_play.png"
convert "$work/help_before.png" "$work/help_play.png" -append "$artifacts/end_to_end_help_line.png"
sameImage "$work/help_before.png" "$work/help_play.png" && fail "hovering Play changed nothing on the help line"
helpText=$(convert "$work/help_play.png" -colorspace Gray -threshold 50% -format "%[fx:round(mean*w*h)]" info:)
[ "$helpText" -gt 150 ] || fail "the help line shows no text over Play ($helpText light pixels)"
xdotool mousemove --window "$window" 500 400
# ---- end of Master Volume and hover help -------------------------------------

xdotool key s
sleep 0.5
import -window root "$artifacts/end_to_end_stopped.png"

# The settings menu lists the open device and its rate within its first
# refresh: both lists show a text (white on the list colour).
# The refresh comes once a second of timer ticks, later on a loaded machine:
# allow a few.
xdotool mousemove --window "$window" 946 18 click 1
textPixels() # x y w h
{
    convert "$work/settings.png" -crop "$3x$4+$1+$2" -colorspace Gray -threshold 70% -format "%[fx:round(mean*w*h)]" info:
}
for _ in $(seq 12); do
    sleep 0.5
    import -window "$window" "$work/settings.png"
    [ "$(textPixels 362 142 270 18)" -gt 20 ] && [ "$(textPixels 362 172 90 18)" -gt 20 ] && break
done
cp "$work/settings.png" "$artifacts/end_to_end_settings.png"
[ "$(textPixels 362 142 270 18)" -gt 20 ] || fail "the settings menu shows no device"
[ "$(textPixels 362 172 90 18)" -gt 20 ] || fail "the settings menu shows no sample rate"
xdotool mousemove --window "$window" 500 521 click 1
sleep 0.3

# Level and pitch of what reached the device.
python3 - "$work/capture.wav" << 'PY' || fail "the recording is wrong"
import struct, sys, wave
with wave.open(sys.argv[1]) as w:
    rate, channels, n = w.getframerate(), w.getnchannels(), w.getnframes()
    data = struct.unpack("<%dh" % (n * channels), w.readframes(n))
left = [data[i] / 32768.0 for i in range(0, len(data), channels)][rate // 2:]
peak = max(abs(v) for v in left)
crossings = sum(1 for a, b in zip(left, left[1:]) if a < 0 <= b)
hz = crossings * rate / len(left)
print("captured %d Hz, %d channels, peak %.3f, tone %.1f Hz" % (rate, channels, peak, hz))
sys.exit(0 if rate == 48000 and peak > 0.3 and abs(hz - 1000.0) < 5.0 else 1)
PY

# ---- Export and analysis: the e and a keys -----------------------------------
# e opens the export form for the loaded track; a new name is typed and Export
# writes it into Documents at the rate chosen from the source (96 kHz) and the
# form's 16 bits. Then a analyses the whole track twice (the same figures) and
# once more in bypass (other figures), and Escape closes the analyzer.
focusScreen()
{
    xdotool mousemove --window "$window" 500 400 click 1
    xdotool windowfocus "$window" || true
    sleep 0.2
}

exportBox=505358  # the file-name box, and the overlay buttons
ring=2476E2       # the analyzer's ring once the analysis is complete

focusScreen
xdotool key e
sleep 0.5
[ "$(pixel "$window" 660 206)" = "$exportBox" ] || fail "e did not open the export form"
xdotool mousemove --window "$window" 500 206 click 1
xdotool key ctrl+a
xdotool type --delay 5 "e2e take.wav"
sleep 0.3
import -window "$window" "$artifacts/end_to_end_export_form.png"
xdotool mousemove --window "$window" 454 401 click 1
exported="$HOME/Documents/e2e take.wav"
waitFor 60 test -f "$exported" || fail "the export wrote no file"
sleep 0.5
import -window "$window" "$artifacts/end_to_end_export_complete.png"
[ "$(pixel "$window" 556 364)" = "$exportBox" ] || fail "the export form shows no completion (no second Close button)"
written="$(soxi -r "$exported") Hz, $(soxi -b "$exported") bit, $(soxi -c "$exported") channels, $(soxi -s "$exported") frames"
echo "exported: $written"
[ "$written" = "96000 Hz, 16 bit, 2 channels, 1920000 frames" ] || fail "the exported file is $written"
leftover=$(ls -A "$HOME/Documents" | grep -v -x -e Orvanel -e "e2e take.wav" || true)
[ -z "$leftover" ] || fail "the export left files behind: $leftover"
xdotool mousemove --window "$window" 593 371 click 1
sleep 0.3

analyse() # name: press a, wait for the finished ring, keep the result text
{
    focusScreen
    xdotool key a
    local deadline=$((SECONDS + 60))
    until [ "$(pixel "$window" 500 87)" = "$ring" ]; do
        [ $SECONDS -lt $deadline ] || fail "the analysis did not complete ($1)"
        sleep 0.2
    done
    sleep 0.1
    import -window "$window" "$artifacts/end_to_end_analysis_$1.png"
    # The four result lines, clear of the ring; the speed line lies below.
    convert "$artifacts/end_to_end_analysis_$1.png" -crop 320x100+340+230 +repage "$work/results_$1.png"
    [ "$(convert "$work/results_$1.png" -colorspace Gray -threshold 70% -format "%[fx:round(mean*w*h)]" info:)" -gt 200 ] \
        || fail "no result text on the analyzer ($1)"
    xdotool key Escape
    sleep 0.3
    [ "$(pixel "$window" 500 87)" != "$ring" ] || fail "Escape did not close the analyzer ($1)"
}

differingPixels() # image image
{
    compare -metric AE "$1" "$2" null: 2>&1 || true
}

analyse first
analyse second
[ "$(differingPixels "$work/results_first.png" "$work/results_second.png")" = 0 ] \
    || fail "two analyses of the same track show different figures"
xdotool key b
analyse bypass
xdotool key b
[ "$(differingPixels "$work/results_first.png" "$work/results_bypass.png")" != 0 ] \
    || fail "the analysis in bypass shows the processed figures"
# ---- end of export and analysis ---------------------------------------------

# Quit with the window's close request.
"$sendClose" "$window" || fail "close request not sent"
for _ in $(seq 100); do
    kill -0 "$appPid" 2> /dev/null || break
    sleep 0.1
done
if kill -0 "$appPid" 2> /dev/null; then
    fail "Vellicor did not exit after the close request: $(cat "$work/app.log")"
fi
wait "$appPid" || fail "Vellicor exited with $?"
grep -E "JUCE Assertion failure|Leaked objects" "$work/app.log" && fail "assertion or leak: $(cat "$work/app.log")"

settings=$HOME/Documents/Orvanel/Vellicor/settings.xml
grep -q "last_file_import_directory=\"$work/music\"" "$settings" || fail "import folder not stored: $(cat "$settings")"
grep -q 'user_accepted_agreement="1"' "$settings" || fail "acceptance not stored: $(cat "$settings")"
copy="$HOME/Documents/Orvanel/Vellicor/end user license agreement.txt"
[ -s "$copy" ] || fail "no copy of the accepted agreement"
python3 - "$copy" << 'PY' || fail "the agreement copy is not UTF-8 with CR LF line ends"
import sys
data = open(sys.argv[1], "rb").read()
data.decode("utf-8")
ok = not data.startswith(b"\xef\xbb\xbf") and data.count(b"\n") > 10 and data.count(b"\n") == data.count(b"\r\n")
sys.exit(0 if ok else 1)
PY

# The next start shows the launch screen only.
"$app" > "$work/app2.log" 2>&1 &
appPid=$!
pids+=($appPid)
waitFor 20 xdotool search --onlyvisible --name '^Vellicor$' || fail "no window at the second start"
window=$(xdotool search --onlyvisible --name '^Vellicor$' | head -n1)
sleep 0.5
import -window root "$artifacts/end_to_end_second_start.png"
[ "$(pixel "$window" 455 598)" = "$background" ] || fail "the agreement showed again"
[ "$(pixel "$window" 500 295)" = "$splash" ] || fail "no launch screen at the second start"
closeProgram "$window" "$appPid" "$work/app2.log"
echo "PASS"
