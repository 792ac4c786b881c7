# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that run tests under the sanitizers: how a report ends
# the run, and the suppressions kept next to this file.
suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# abort_on_error makes a report end the process with a signal, which ctest
# counts as a failure even in a test that forks (vellicor-cli, the app).
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$suppressions/ubsan.supp"
