#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times vellicor-cli on a batch of tracks with one file at a time (-j 1)
# against two at once (-j 2), with every module on, for export (24-bit WAV
# into an output folder) and for analysis; prints the speed ratio of each
# (aim for export: >= 1.8 on two cores).
#
# Usage: bench/cli_batch.sh [--cli PATH] [--files N] [--minutes M] [--runs R]
#   --cli PATH   the vellicor-cli binary (default: build/cli/vellicor-cli,
#                or $VELLICOR_CLI)
#   --files N    tracks in the batch (default 8)
#   --minutes M  length of each generated track (default 2)
#   --runs R     timed runs per figure; the fastest counts (default 1)
#
# Needs sox.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cli="${VELLICOR_CLI:-$here/../build/cli/vellicor-cli}"
files=8
minutes=2
runs=1

while [[ $# -gt 0 ]]; do
    case "$1" in
        --cli) cli="$2"; shift 2 ;;
        --files) files="$2"; shift 2 ;;
        --minutes) minutes="$2"; shift 2 ;;
        --runs) runs="$2"; shift 2 ;;
        -h|--help) sed -n '2,15p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "Unknown option $1" >&2; exit 1 ;;
    esac
done

command -v sox > /dev/null || { echo "Missing sox" >&2; exit 1; }
[[ -x "$cli" ]] || { echo "No vellicor-cli at $cli (build it, or pass --cli)" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/vellicor-batch-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Pink noise with a slow swell, a different one per track; 44.1 kHz stereo 24 bit.
inputs=()
for (( i = 1; i <= files; i++ )); do
    sox -q -n -r 44100 -b 24 -c 2 "$work/track$i.wav" synth "$(( minutes * 60 ))" pinknoise tremolo "0.$i" 40 gain -12
    inputs+=("$work/track$i.wav")
done

"$cli" params --write "$work/all.mem" compressorMode=3 highpassOff=0 highpassHz=30 \
    'eqOff[0]=0' 'eqOff[1]=0' 'eqGainDb[0]=-2' 'eqGainDb[1]=2' subBassGainDb=3 stereoWidth=2 \
    'bandGainDb[0]=1' 'bandGainDb[3]=1.5' masterVolumeDb=4 limiterMode=3 > /dev/null

# Fastest wall-clock seconds of $runs runs of a command.
fastest() # command...
{
    local best=""
    for (( r = 0; r < runs; r++ )); do
        local start end seconds
        start="$(date +%s.%N)"
        "$@" > /dev/null 2> "$work/stderr.txt" || { echo "Failed: $*" >&2; cat "$work/stderr.txt" >&2; exit 1; }
        end="$(date +%s.%N)"
        seconds="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')"
        if [[ -z "$best" ]] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
            best="$seconds"
        fi
    done
    echo "$best"
}

audio_seconds=$(( files * minutes * 60 ))
speed() # seconds -> times faster than real time, over the whole batch
{
    awk -v d="$audio_seconds" -v t="$1" 'BEGIN { if (t < 0.01) t = 0.01; printf "%.1f", d / t }'
}

ratio() # slower faster
{
    awk -v a="$1" -v b="$2" 'BEGIN { if (b < 0.01) b = 0.01; printf "%.2f", a / b }'
}

echo "Batch: $files tracks of $minutes min, every module on, $(nproc) cores"
echo

mkdir -p "$work/out1" "$work/out2"
export_one="$(fastest "$cli" export -j 1 --out-dir "$work/out1" --params "$work/all.mem" "${inputs[@]}")"
export_two="$(fastest "$cli" export -j 2 --out-dir "$work/out2" --params "$work/all.mem" "${inputs[@]}")"
cmp -s "$work/out1/track1.wav" "$work/out2/track1.wav" || echo "Warning: -j 1 and -j 2 outputs differ" >&2
printf '%-30s %8s s  %7sx realtime\n' "export -j 1" "$export_one" "$(speed "$export_one")"
printf '%-30s %8s s  %7sx realtime\n' "export -j 2" "$export_two" "$(speed "$export_two")"
echo "Speed ratio export -j 2 / -j 1: $(ratio "$export_one" "$export_two") (aim >= 1.8)"
echo

analyze_one="$(fastest "$cli" analyze -j 1 --params "$work/all.mem" "${inputs[@]}")"
analyze_two="$(fastest "$cli" analyze -j 2 --params "$work/all.mem" "${inputs[@]}")"
printf '%-30s %8s s  %7sx realtime\n' "analyze -j 1" "$analyze_one" "$(speed "$analyze_one")"
printf '%-30s %8s s  %7sx realtime\n' "analyze -j 2" "$analyze_two" "$(speed "$analyze_two")"
echo "Speed ratio analyze -j 2 / -j 1: $(ratio "$analyze_one" "$analyze_two")"
