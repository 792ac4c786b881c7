# Shared by the tests that run the built program: a work folder removed on
# exit with every process started here, failing with a screenshot, waiting for
# a condition, and a private JACK dummy device and Xvfb display.
# Source it after setting `artifacts` and `testName`; it sets `work` and `pids`.

work=$(mktemp -d "/tmp/vellicor-$testName.XXXXXX")
pids=()

cleanup()
{
    for pid in "${pids[@]}"; do
        kill "$pid" 2> /dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2> /dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail()
{
    echo "FAIL: $*" >&2
    [ -n "${DISPLAY:-}" ] && import -window root "$artifacts/${testName}_failure.png" 2> /dev/null || true
    exit 1
}

waitFor() # seconds command...
{
    local deadline=$((SECONDS + $1))
    shift
    until "$@" > /dev/null 2>&1; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.1
    done
}

# The virtual output device: JACK's dummy driver, paced in real time, on a
# server of this test's own.
startJack()
{
    export JACK_DEFAULT_SERVER=vellicor-$testName-$$
    export JACK_NO_AUDIO_RESERVATION=1
    jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 > "$work/jackd.log" 2>&1 &
    pids+=($!)
    waitFor 10 jack_lsp system:playback_1 || fail "jackd did not start: $(cat "$work/jackd.log")"
}

# A display of this test's own. -noreset: otherwise the server resets, and
# forgets the atoms the test creates, whenever its last client disconnects.
startXvfb()
{
    exec 3> "$work/display"
    Xvfb -displayfd 3 -noreset -screen 0 1280x800x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
    pids+=($!)
    waitFor 10 test -s "$work/display" || fail "Xvfb did not start"
    export DISPLAY=:$(head -n1 "$work/display")
}
