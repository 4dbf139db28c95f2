#!/bin/sh
# Runs a test inside a private D-Bus session with an unlocked gnome-keyring (the real Secret
# Service), with a throwaway HOME and XDG_RUNTIME_DIR so nothing touches the user's keyring.
set -eu
scratch=$(mktemp -d "${TMPDIR:-/tmp}/gs-secrets.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/run"
chmod 700 "$scratch/run"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run"
export XDG_DATA_HOME="$scratch/home/.local/share" XDG_CONFIG_HOME="$scratch/home/.config"
exec dbus-run-session -- sh -c 'printf throwaway | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 && exec "$@"' sh "$@"
