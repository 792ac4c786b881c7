#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Regenerates the seed corpora in fuzz/corpus/: a few small files of every
# kind each reader accepts. The files are committed; run this only to change
# them. Needs ffmpeg (with libmp3lame and libvorbis) and python3.
set -euo pipefail
cd "$(dirname "$0")/corpus"

audio=audio_file_fuzzer
rm -rf "$audio" && mkdir -p "$audio"

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

# 0.05 s of a 997 Hz tone: long enough for a few decoder frames, a few KB.
tone="sine=frequency=997:sample_rate=8000:duration=0.05"
ff -f lavfi -i "$tone" -c:a pcm_s16le "$audio/mono16.wav"
ff -f lavfi -i "$tone" -ac 2 -c:a pcm_s24le "$audio/stereo24.wav"
ff -f lavfi -i "$tone" -c:a pcm_f32le "$audio/float32.wav"
ff -f lavfi -i "$tone" -c:a pcm_u8 "$audio/unsigned8.wav"
ff -f lavfi -i "$tone" -ac 2 -c:a pcm_s16be "$audio/stereo16.aiff"
ff -f lavfi -i "$tone" -c:a pcm_s24be "$audio/mono24.aiff"
# sox writes no padding block, which keeps the FLAC seeds small.
sox -n -r 8000 -c 2 -b 16 "$audio/stereo.flac" synth 0.05 sine 997
sox -n -r 8000 -c 1 -b 24 "$audio/mono24.flac" synth 0.05 sine 997
ff -f lavfi -i "sine=frequency=997:sample_rate=22050:duration=0.1" -ac 2 -c:a libmp3lame -b:a 32k "$audio/stereo.mp3"
ff -f lavfi -i "sine=frequency=997:sample_rate=22050:duration=0.1" -c:a libvorbis -q:a 0 "$audio/mono.ogg"

# A float WAV holding NaN and infinities among ordinary samples.
python3 - "$audio/nonfinite.wav" <<'PY'
import struct, sys, math
samples = [0.5, float('nan'), -0.25, float('inf'), float('-inf'), 0.125] * 40
data = b''.join(struct.pack('<f', s) for s in samples)
fmt = struct.pack('<HHIIHH', 3, 1, 8000, 32000, 4, 32)
body = b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', len(data)) + data
open(sys.argv[1], 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)
PY

# Parameter files: the factory set, one cut short, one with every byte 0xff.
params=parameter_file_fuzzer
rm -rf "$params" && mkdir -p "$params"
python3 - "$params" <<'PY'
import struct, sys, os
out = sys.argv[1]
ints = lambda *v: b''.join(struct.pack('<i', x) for x in v)
dbl = lambda *v: b''.join(struct.pack('<d', x) for x in v)
# The fields in file order: highpass, two EQ bands, compressor modes, limiter
# and volume values, band gains, crossovers, limiter mode, sub-bass frequency.
blob = (ints(0) + dbl(40.0) + ints(0) + dbl(2.0, 200.0, 0.7) + ints(1) + dbl(-3.0, 5000.0, 1.5)
        + ints(2, 1, 2) + dbl(3.0, -2.0, 5.0, -0.3, 1.5, 2.0) + dbl(1.0, -1.0, 0.5, 0.0)
        + dbl(120.0, 2500.0, 8500.0) + ints(2) + dbl(60.0))
assert len(blob) == 196
blob = (blob + bytes(196))[:196]
open(os.path.join(out, 'plausible.mem'), 'wb').write(blob)
open(os.path.join(out, 'short.mem'), 'wb').write(blob[:50])
open(os.path.join(out, 'ones.mem'), 'wb').write(b'\xff' * 196)
PY

settings=settings_file_fuzzer
rm -rf "$settings" && mkdir -p "$settings"
printf '%s\r\n' '<?xml version="1.0" encoding="UTF-8"?>' '' '<vellicor_settings>' \
    '  <file_settings last_file_import_directory="/home/user/Documents" last_file_export_directory="/home/user/Music"/>' \
    '  <upgrade_status last_dismissed="2026100"/>' '  <eula user_accepted_agreement="1"/>' '</vellicor_settings>' \
    > "$settings/default.xml"
printf '%s' '<vellicor_settings><file_settings last_file_import_directory="relative/path"/></vellicor_settings>' > "$settings/partial.xml"
printf '%s' '<?xml version="1.0"?><!DOCTYPE a [<!ENTITY e "&#x26;&#60;">]><vellicor_settings><eula user_accepted_agreement="&e;"/></vellicor_settings>' > "$settings/entity.xml"
printf '%s' '<vellicor_settings><upgrade_status last_dismissed="99999999999999999999"/>' > "$settings/truncated.xml"
