#!/usr/bin/env bash
# Runs an end-to-end test script against the real program: a virtual X display with a
# small window manager (so the program gets the keyboard focus), a private D-Bus session
# with the accessibility bus, and the script driving the program through AT-SPI.
# Usage: run_e2e.sh SCRIPT [ARGS...]
set -euo pipefail
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --disable-background-networking --force-renderer-accessibility"
export PYTHONDONTWRITEBYTECODE=1
exec xvfb-run -a -s "-screen 0 1280x900x24" dbus-run-session -- bash -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  matchbox-window-manager -use_titlebar no >/dev/null 2>&1 &
  trap "kill %1 %2 2>/dev/null" EXIT
  sleep 1
  /usr/bin/python3 "$@"
' run_e2e "$@"
