#!/bin/sh
# Runs a command inside a D-Bus session of its own, with gnome-keyring-daemon serving the Secret
# Service and its login keyring unlocked by a test password, so keyring code is tested without
# touching the user's keyring; the daemon ends with the session's bus. Exits 77 (skipped) only
# where the tools are missing.
set -eu
if ! command -v dbus-run-session >/dev/null 2>&1 || ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
  echo "dbus-run-session or gnome-keyring-daemon is missing (scripts/install-deps installs them): the keyring test is skipped"
  exit 77
fi
keyring_home=$(mktemp -d)
trap 'rm -rf "$keyring_home"' EXIT
export XDG_DATA_HOME="$keyring_home/data" XDG_RUNTIME_DIR="$keyring_home/run" HOME="$keyring_home"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export KELVARO_EXPECT_SECRET_SERVICE=1
dbus-run-session -- sh -c '
  printf "kelvaro-test-password" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  exec "$@"
' with_secret_service "$@"
