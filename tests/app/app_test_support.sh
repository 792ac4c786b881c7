# SPDX-License-Identifier: GPL-3.0-or-later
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

# A home folder of the test's own for the program, without desktop settings.
useFreshHome()
{
    export HOME=$work/home
    mkdir -p "$HOME"
    unset XDG_CONFIG_HOME XDG_DATA_HOME
}

# The settings file of an earlier run in which the agreement was accepted, so
# that only the launch screen lies over the main screen at start-up; both
# folders are Documents. Sets `settingsDir`.
writeAcceptedSettings()
{
    settingsDir=$HOME/Documents/Orvanel/Vellicor
    mkdir -p "$settingsDir"
    cat > "$settingsDir/settings.xml" << XML
<?xml version="1.0" encoding="UTF-8"?>
<vellicor_settings>
  <file_settings last_file_import_directory="$HOME/Documents" last_file_export_directory="$HOME/Documents"/>
  <upgrade_status last_dismissed="0"/>
  <eula user_accepted_agreement="1"/>
</vellicor_settings>
XML
}

# Sends the window a close request (with `sendClose`, the test's helper) and
# checks that the program exits within 10 s, with code 0, and without an
# assertion or a leak in its log.
closeProgram() # window pid log
{
    "$sendClose" "$1" || fail "close request not sent"
    for _ in $(seq 100); do
        kill -0 "$2" 2> /dev/null || break
        sleep 0.1
    done
    kill -0 "$2" 2> /dev/null && fail "Vellicor did not exit after the close request"
    wait "$2" || fail "Vellicor exited with $?"
    grep -E "JUCE Assertion failure|Leaked objects" "$3" && fail "assertion or leak: $(cat "$3")"
    return 0
}
