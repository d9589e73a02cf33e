#!/bin/sh
# Runs a program with a fresh, unlocked GNOME Keyring (the Secret Service) in a home of its
# own; start it on a session bus of its own: dbus-run-session -- with-keyring.sh PROGRAM
set -e
HOME="$(mktemp -d)"
export HOME
eval "$(printf 'korvan-test\n' | gnome-keyring-daemon --unlock --components=secrets)"
export KORVAN_KEYRING=1
status=0
"$@" || status=$?
rm -rf "$HOME"
exit $status
