#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times vellicor-cli against ffmpeg on one track.
#
#  1. analyze with every module on (compressor, highpass, both EQ bands,
#     sub-bass, width, band gains, dual limiter) against ffmpeg's
#     ebur128=peak=true loudness measurement alone, on the same file in the
#     same run; prints the ratio of their speeds (aim: >= 1.0);
#  2. export speed, at the track's rate and with resampling, and the ratio of
#     the same-rate export's speed to a comparable sox chain's (highpass, two
#     equalizer bands, a 4-band mcompand, gain -l; no true-peak limiter and no
#     oversampling) writing the same 24-bit WAV (aim: >= 2.0);
#  3. peak memory (max RSS) of analyze and export on the track and on a
#     one-hour track: it must not grow with the track's length.
#
# Usage: bench/cli_vs_ffmpeg.sh [--cli PATH] [--minutes N] [--long-minutes N] [--runs N] [INPUT]
#   INPUT           a track to measure (default: N minutes of generated audio)
#   --cli PATH      the vellicor-cli binary (default: build/cli/vellicor-cli,
#                   or $VELLICOR_CLI)
#   --minutes N     length of the generated track (default 10)
#   --long-minutes N  length of the memory check's track (default 60; 0 skips it)
#   --runs N        timed runs per figure; the fastest counts (default 3)
#
# Needs sox, ffmpeg and GNU time (/usr/bin/time).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cli="${VELLICOR_CLI:-$here/../build/cli/vellicor-cli}"
minutes=10
long_minutes=60
runs=3
input=""

while [[ $# -gt 0 ]]; do
    case "$1" in
        --cli) cli="$2"; shift 2 ;;
        --minutes) minutes="$2"; shift 2 ;;
        --long-minutes) long_minutes="$2"; shift 2 ;;
        --runs) runs="$2"; shift 2 ;;
        -h|--help) sed -n '2,21p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
        -*) echo "Unknown option $1" >&2; exit 1 ;;
        *) input="$1"; shift ;;
    esac
done

for tool in sox ffmpeg /usr/bin/time; do
    command -v "$tool" > /dev/null || { echo "Missing $tool" >&2; exit 1; }
done
[[ -x "$cli" ]] || { echo "No vellicor-cli at $cli (build it, or pass --cli)" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/vellicor-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# A track: pink noise with a slow level swell, stereo, 44.1 kHz, 24 bit.
make_track() # file minutes
{
    sox -q -n -r 44100 -b 24 -c 2 "$1" synth "$(( $2 * 60 ))" pinknoise tremolo 0.2 40 gain -12
}

if [[ -z "$input" ]]; then
    input="$work/track.wav"
    make_track "$input" "$minutes"
fi

duration="$(soxi -D "$input")"

"$cli" params --write "$work/all.mem" compressorMode=3 highpassOff=0 highpassHz=30 \
    'eqOff[0]=0' 'eqOff[1]=0' 'eqGainDb[0]=-2' 'eqGainDb[1]=2' subBassGainDb=3 stereoWidth=2 \
    'bandGainDb[0]=1' 'bandGainDb[3]=1.5' masterVolumeDb=4 limiterMode=3 > /dev/null

# Runs a command under GNU time; prints "seconds maxKiB".
measure() # command...
{
    /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" > /dev/null 2> "$work/stderr.txt" \
        || { echo "Failed: $*" >&2; cat "$work/stderr.txt" >&2; exit 1; }
    cat "$work/time.txt"
}

# Fastest of $runs runs; prints "seconds maxKiB".
fastest() # command...
{
    local best="" best_memory=0
    for (( i = 0; i < runs; i++ )); do
        read -r seconds memory < <(measure "$@")
        if [[ -z "$best" ]] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
            best="$seconds"
        fi
        (( memory > best_memory )) && best_memory="$memory"
    done
    echo "$best $best_memory"
}

speed() # seconds -> times faster than real time
{
    awk -v d="$duration" -v t="$1" 'BEGIN { if (t < 0.01) t = 0.01; printf "%.1f", d / t }'
}

echo "Track: $input ($(printf '%.0f' "$duration") s)"
echo

read -r cli_seconds cli_memory < <(fastest "$cli" analyze "$input" --params "$work/all.mem")
read -r ff_seconds ff_memory < <(fastest ffmpeg -nostats -hide_banner -i "$input" -filter_complex ebur128=peak=true -f null -)
ratio="$(awk -v a="$ff_seconds" -v b="$cli_seconds" 'BEGIN { if (b < 0.01) b = 0.01; printf "%.2f", a / b }')"

printf '%-44s %8s s  %7sx realtime  %7s MiB\n' "vellicor-cli analyze (everything on)" "$cli_seconds" "$(speed "$cli_seconds")" "$(( cli_memory / 1024 ))"
printf '%-44s %8s s  %7sx realtime  %7s MiB\n' "ffmpeg ebur128=peak=true" "$ff_seconds" "$(speed "$ff_seconds")" "$(( ff_memory / 1024 ))"
echo "Speed ratio vellicor-cli / ffmpeg: $ratio (aim >= 1.0)"
echo

read -r same_seconds same_memory < <(fastest "$cli" export "$input" "$work/out.wav" --params "$work/all.mem")
printf '%-44s %8s s  %7sx realtime  %7s MiB\n' "export WAV 24 bit, same rate" "$same_seconds" "$(speed "$same_seconds")" "$(( same_memory / 1024 ))"
read -r sox_seconds sox_memory < <(fastest sox "$input" -b 24 "$work/sox.wav" highpass 30 \
    equalizer 120 1q -2 equalizer 6000 1q 2 \
    mcompand "0.005,0.1 -47,-40,-34,-34,-17,-33,0,0" 150 \
             "0.003,0.05 -47,-40,-34,-34,-17,-33,0,0" 1200 \
             "0.000625,0.0125 -47,-40,-34,-34,-15,-33,0,0" 6000 \
             "0.0001,0.025 -47,-40,-34,-34,-31,-31,0,-30" \
    gain -l 4)
printf '%-44s %8s s  %7sx realtime  %7s MiB\n' "sox chain, WAV 24 bit (no true-peak limiter)" "$sox_seconds" "$(speed "$sox_seconds")" "$(( sox_memory / 1024 ))"
export_ratio="$(awk -v a="$sox_seconds" -v b="$same_seconds" 'BEGIN { if (b < 0.01) b = 0.01; printf "%.2f", a / b }')"
echo "Speed ratio vellicor-cli export / sox chain: $export_ratio (aim >= 2.0)"
read -r rs_seconds rs_memory < <(fastest "$cli" export "$input" "$work/out.flac" --params "$work/all.mem" --rate 48000)
printf '%-44s %8s s  %7sx realtime  %7s MiB\n' "export FLAC 24 bit, 44.1 -> 48 kHz" "$rs_seconds" "$(speed "$rs_seconds")" "$(( rs_memory / 1024 ))"
rm -f "$work/out.wav" "$work/out.flac" "$work/sox.wav"

if (( long_minutes > 0 )); then
    echo
    long="$work/long.wav"
    make_track "$long" "$long_minutes"
    read -r _ long_analyze_memory < <(measure "$cli" analyze "$long" --params "$work/all.mem")
    read -r _ long_export_memory < <(measure "$cli" export "$long" "$work/long-out.wav" --params "$work/all.mem" --rate 48000)
    rm -f "$work/long-out.wav"
    echo "Peak memory (max RSS), ${minutes:-?}-minute track -> ${long_minutes}-minute track:"
    printf '  analyze: %s MiB -> %s MiB\n' "$(( cli_memory / 1024 ))" "$(( long_analyze_memory / 1024 ))"
    printf '  export:  %s MiB -> %s MiB\n' "$(( rs_memory / 1024 ))" "$(( long_export_memory / 1024 ))"
fi
