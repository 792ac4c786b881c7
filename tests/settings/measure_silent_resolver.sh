#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Measures how long the update check waits when the DNS resolver never
# answers: runs the disabled resolver test of settings_tests in private user,
# mount and network namespaces whose resolv.conf names a local resolver that
# reads queries and drops them. Needs unprivileged user namespaces and `ip`.
# Usage: measure_silent_resolver.sh BUILD_DIR/tests/settings_tests
set -euo pipefail
tests=$(realpath "$1")

exec unshare --user --map-root-user --mount --net bash -s "$tests" << 'INNER'
set -euo pipefail
tests=$1
ip link set lo up
work=$(mktemp -d)
echo "nameserver 127.0.0.1" > "$work/resolv.conf"
mount --bind "$work/resolv.conf" /etc/resolv.conf
python3 -c '
import socket
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 53))
while True:
    s.recvfrom(4096)
' &
resolver=$!
sleep 0.3
status=0
"$tests" --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_AResolverThatNeverAnswers*' || status=$?
kill "$resolver"
exit $status
INNER
