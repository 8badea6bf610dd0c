#!/bin/sh
# Runs one emulated test program in a process namespace of its own. Under user-mode emulation Qt's
# QProcess can lose a child's process id and then signal -1, which would reach every process of the
# user; in the namespace it reaches only the test's own.
#   isolated.sh <emulator> <program> [arguments]
if [ "$(id -u)" -eq 0 ]; then
  exec unshare --pid --fork --mount-proc --kill-child "$@"
fi
exec unshare --user --map-root-user --pid --fork --mount-proc --kill-child "$@"
