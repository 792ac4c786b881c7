#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop program's command line. Without a display: --help and --version
# print and exit, an unknown option is refused. Under Xvfb with a virtual JACK
# output and the agreement already accepted: "vellicor FILE" opens with the
# file loaded (its name in the file label, read back with OCR, the launch
# screen gone, the folder remembered), and a file that is not audio gives the
# drop's error text. Leaves the screenshots in the artifacts folder.
# Usage: startup_file_test.sh VELLICOR_BINARY SEND_CLOSE_REQUEST ARTIFACT_DIR
set -euo pipefail

app=$(realpath "$1")
sendClose=$(realpath "$2")
artifacts=$3
mkdir -p "$artifacts"

testName=startup
source "$(dirname "$0")/app_test_support.sh"

useFreshHome

# ---- No display needed ------------------------------------------------------
unset DISPLAY WAYLAND_DISPLAY
version=$(timeout 10 "$app" --version) || fail "--version failed"
[[ $(head -n1 <<< "$version") =~ ^vellicor\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version printed: $version"
[[ $version == *"There is NO WARRANTY"* ]] || fail "--version names no licence terms: $version"
timeout 10 "$app" --help > "$work/help.txt" || fail "--help failed"
head -n1 "$work/help.txt" | grep -q '^Usage: vellicor \[FILE\]' || fail "--help printed: $(cat "$work/help.txt")"
status=0
timeout 10 "$app" --no-such-option > "$work/refused.out" 2> "$work/refused.err" || status=$?
[ "$status" = 1 ] || fail "an unknown option gave exit code $status"
grep -q -e '--no-such-option' "$work/refused.err" || fail "the refusal does not name the option: $(cat "$work/refused.err")"
[ ! -e "$HOME/Documents" ] || fail "printing help or version touched the settings"

# ---- Under Xvfb ---------------------------------------------------------------
startJack
startXvfb
"$sendClose" --intern-atoms || fail "could not create the window manager atoms"

# The agreement was accepted on an earlier run, so only the launch screen
# lies over the main screen at start-up.
writeAcceptedSettings

music=$work/music
mkdir -p "$music"
python3 - "$music/Night Drive.wav" << 'PY'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100)
    w.writeframes(b"".join(struct.pack("<hh", v, v) for v in
                  (int(8000 * math.sin(2 * math.pi * 440 * i / 44100)) for i in range(44100 * 3))))
PY
echo "these are notes, not audio" > "$music/notes.txt"

window=
appPid=

start() # arguments...: starts the program in the music folder, waits for its window
{
    (cd "$music" && exec "$app" "$@") > "$work/app.log" 2>&1 &
    appPid=$!
    pids+=($appPid)
    waitFor 20 xdotool search --onlyvisible --name "^Vellicor$" || fail "no window for: $* ($(cat "$work/app.log"))"
    window=$(xdotool search --onlyvisible --name '^Vellicor$' | head -n1)
    sleep 1
}

close()
{
    closeProgram "$window" "$appPid" "$work/app.log"
}

pixel() # x y: the colour of one pixel of the window, as RRGGBB
{
    import -window "$window" "$work/pixel.png"
    convert "$work/pixel.png" -format "%[hex:u.p{$1,$2}]" info: | cut -c1-6
}

labelText() # name: the file label (28, 8, 500, 20) as text, via OCR
{
    import -window "$window" "$artifacts/startup_$1.png"
    convert "$artifacts/startup_$1.png" -crop 500x20+28+8 +repage -colorspace Gray -negate \
        -resize 400% "$artifacts/startup_$1_label.png"
    tesseract "$artifacts/startup_$1_label.png" - --psm 7 2> /dev/null | tr -s ' \n' ' ' | sed 's/ $//'
}

background=202328  # the launch screen's background

# The launch screen as a plain start shows it: its splash strip.
start
splash=$(pixel 500 295)
[ "$splash" != "$background" ] || fail "no launch screen at a plain start"
close

# A track named on the command line: loaded, with the launch screen gone.
start "Night Drive.wav"
[ "$(pixel 500 295)" != "$splash" ] || fail "the launch screen stayed with a track named on the command line"
text=$(labelText loaded)
echo "file label with a track: $text"
[ "$text" = "Night Drive.wav" ] || fail "the file label reads \"$text\""
grep -q "last_file_import_directory=\"$music\"" "$settingsDir/settings.xml" \
    || fail "the track's folder was not remembered: $(cat "$settingsDir/settings.xml")"
close

# A file that is not audio: the drop's refusal, the launch screen gone as well.
start notes.txt
[ "$(pixel 500 295)" != "$splash" ] || fail "the launch screen stayed with a refused file"
text=$(labelText refused)
echo "file label with a text file: $text"
[[ $text == "Error: supported input files types are"* ]] || fail "the file label reads \"$text\""
close

# Two files: refused as a drop of two would be.
start "Night Drive.wav" notes.txt
text=$(labelText two_files)
echo "file label with two files: $text"
[[ $text == "Error: only one audio file may be selected at a time" ]] || fail "the file label reads \"$text\""
close
echo "PASS"
