#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs vellicor_soak for the given number of seconds on a private JACK dummy
# device (48 kHz, 512 samples, paced in real time) with generated tracks: a
# 44.1 kHz stereo WAV, a 96 kHz mono FLAC, an MP3, and a 32-bit float WAV
# holding NaN and infinite samples. Prints the runner's figures and the xruns
# the JACK server saw.
# With STOP_DEVICE_AFTER the JACK server is stopped that many seconds into
# the run: the program must carry on without a crash or a hang and show that
# no output device is available. JUCE's JACK device asserts that the server
# gave no reason for shutting down; a server that quits gives one, so that
# one assertion inside JUCE is left out of the output.
# Usage: soak.sh SECONDS VELLICOR_SOAK_BINARY [STOP_DEVICE_AFTER]
set -euo pipefail

seconds=$1
soak=$(realpath "$2")
stopDeviceAfter=${3:-}
work=$(mktemp -d /tmp/vellicor-soak.XXXXXX)
jackPid=

cleanup()
{
    [ -n "$jackPid" ] && kill "$jackPid" 2> /dev/null && wait "$jackPid" 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# The runner needs no display; one that happens to exist (the end-to-end
# test's Xvfb, started alongside and gone a moment later) must not be used.
export DISPLAY=:65000
export HOME=$work/home
mkdir -p "$HOME" "$work/tracks"
export JACK_DEFAULT_SERVER=vellicor-soak-$$
export JACK_NO_AUDIO_RESERVATION=1

jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 > "$work/jackd.log" 2>&1 &
jackPid=$!
for _ in $(seq 100); do
    jack_lsp system:playback_1 > /dev/null 2>&1 && break
    sleep 0.1
done
jack_lsp system:playback_1 > /dev/null 2>&1 || { echo "FAIL: jackd did not start: $(cat "$work/jackd.log")"; exit 1; }

cd "$work/tracks"
sox -n -r 44100 -c 2 -b 16 stereo44.wav synth 20 sine 220 pinknoise gain -6
sox -n -r 96000 -c 1 -b 24 mono96.flac synth 10 sine 3000 gain -3
ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=10" -ac 2 -b:a 192k tone.mp3
python3 - nonfinite.wav << 'PY'
import math, struct, sys
rate, n = 48000, 48000 * 8
samples = []
for i in range(n):
    v = 0.5 * math.sin(2 * math.pi * 500 * i / rate)
    if i % 24000 == 100: v = float("nan")
    if i % 24000 == 200: v = float("inf")
    if i % 24000 == 300: v = float("-inf")
    samples += [v, v]
data = struct.pack("<%df" % len(samples), *samples)
fmt = struct.pack("<HHIIHH", 3, 2, rate, rate * 8, 8, 32)
with open(sys.argv[1], "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE")
    f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
    f.write(b"data" + struct.pack("<I", len(data)) + data)
PY

if [ -n "$stopDeviceAfter" ]; then
    (sleep "$stopDeviceAfter" && kill "$jackPid") &
fi

status=0
timeout $((seconds + 60)) "$soak" "$seconds" stereo44.wav mono96.flac tone.mp3 nonfinite.wav 2>&1 \
    | grep -v "JUCE Assertion failure in juce_linux_JackAudio.cpp:549" | tee "$work/soak.log" || status=${PIPESTATUS[0]}
echo "xrun lines in the JACK server's log: $(grep -ci xrun "$work/jackd.log" || true)"

if [ -n "$stopDeviceAfter" ] && ! grep -q "^device line at the end: Audio Device: no output device available$" "$work/soak.log"; then
    echo "FAIL: the device line does not say that the device is gone"
    exit 1
fi

[ "$status" -eq 0 ] && echo "PASS" || echo "FAIL: the soak runner exited with $status"
exit "$status"
