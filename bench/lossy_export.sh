#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Figures of the MP3, Ogg Vorbis and Opus exports on a hot master (master
# volume +9 dB into the Hard limiter at -1 dBTP) of one generated track:
# for each format and bitrate, the encoded file's true peak (ffmpeg's
# ebur128=peak=true on the decoded file) without the encoder check and with
# it, the trim the check applied, the loudness given up (LU), and the
# export's speed against ffmpeg encoding the same mastered WAV with its
# libmp3lame, libvorbis or libopus (the ratio of their times, one run each).
#
# Usage: bench/lossy_export.sh [--cli PATH] [--minutes N] [INPUT]
#   INPUT        a track to master (default: N minutes of generated audio)
#   --cli PATH   the vellicor-cli binary (default: build/cli/vellicor-cli,
#                or $VELLICOR_CLI)
#   --minutes N  length of the generated track (default 3)
#
# Needs sox and ffmpeg.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cli="${VELLICOR_CLI:-$here/../build/cli/vellicor-cli}"
minutes=3
input=""

while [[ $# -gt 0 ]]; do
    case "$1" in
        --cli) cli="$2"; shift 2 ;;
        --minutes) minutes="$2"; shift 2 ;;
        -h|--help) sed -n '2,17p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
        -*) echo "Unknown option $1" >&2; exit 1 ;;
        *) input="$1"; shift ;;
    esac
done

for tool in sox ffmpeg; do
    command -v "$tool" > /dev/null || { echo "Missing $tool" >&2; exit 1; }
done
[[ -x "$cli" ]] || { echo "No vellicor-cli at $cli (build it, or pass --cli)" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/vellicor-lossy-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Music-like material: a chord with a slow swell over pink noise, 44.1 kHz stereo.
if [[ -z "$input" ]]; then
    input="$work/track.wav"
    seconds=$(( minutes * 60 ))
    sox -q -n -r 44100 -b 24 -c 2 "$work/chord.wav" synth "$seconds" sine 110 sine 220 sine 330 sine 495 \
        remix 1,3 2,4 tremolo 0.3 30 gain -6
    sox -q -n -r 44100 -b 24 -c 2 "$work/noise.wav" synth "$seconds" pinknoise tremolo 4 60 gain -12
    sox -q -m "$work/chord.wav" "$work/noise.wav" "$input"
fi

"$cli" params --write "$work/hot.mem" masterVolumeDb=9 limiterMode=2 hardLimitDb=-1 > /dev/null
"$cli" export "$input" "$work/master.wav" --params "$work/hot.mem" --bits 24 > /dev/null

# "truePeak integrated" of a file, by ffmpeg.
loudness() # file
{
    ffmpeg -nostdin -nostats -hide_banner -i "$1" -filter_complex ebur128=peak=true -f null - 2>&1 |
        awk '/Integrated loudness:/ { getline; i = $2 } /True peak:/ { getline; p = $2 } END { print p, i }'
}

seconds_of() # command...
{
    local start end
    start=$(date +%s.%N)
    "$@" > "$work/out.txt" 2> "$work/err.txt" || { echo "Failed: $*" >&2; cat "$work/err.txt" >&2; exit 1; }
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}

printf '%-22s %12s %12s %8s %10s %8s\n' "format" "TP unchecked" "TP checked" "trim dB" "LU given" "speed x"

while read -r name extension options ffmpeg_codec ffmpeg_options; do
    "$cli" export "$input" "$work/unchecked.$extension" --params "$work/hot.mem" $options --no-encoder-check > /dev/null
    time_ours=$(seconds_of "$cli" export "$input" "$work/checked.$extension" --params "$work/hot.mem" $options)
    trim=$(awk '{ for (i = 1; i < NF; ++i) if ($i == "after" && $(i + 1) == "a") print $(i + 2) }' "$work/out.txt")
    time_ffmpeg=$(seconds_of ffmpeg -nostdin -v error -y -i "$work/master.wav" -c:a "$ffmpeg_codec" ${ffmpeg_options/=/ } \
        "$work/ffmpeg.$extension")
    read -r tp_before lufs_before < <(loudness "$work/unchecked.$extension")
    read -r tp_after lufs_after < <(loudness "$work/checked.$extension")
    printf '%-22s %12s %12s %8s %10.2f %8.2f\n' "$name" "$tp_before" "$tp_after" "${trim:-0}" \
        "$(echo "$lufs_before - $lufs_after" | bc -l)" "$(echo "$time_ffmpeg / $time_ours" | bc -l)"
done << 'TABLE'
MP3_128_kbit/s mp3 --bitrate=128 libmp3lame -b:a=128k
MP3_320_kbit/s mp3 --bitrate=320 libmp3lame -b:a=320k
MP3_V2 mp3 --quality=2 libmp3lame -q:a=2
Ogg_Vorbis_q6 ogg --quality=6 libvorbis -q:a=6
Opus_64_kbit/s opus --bitrate=64 libopus -b:a=64k
Opus_160_kbit/s opus --bitrate=160 libopus -b:a=160k
TABLE
