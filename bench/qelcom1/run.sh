#!/bin/sh
# An image event from ComSaveImageEvent in one process to WM_IMAGE_EVENT handled in
# another, against a plain Unix-socket round trip in the same run; and
# ComAddNewVisitedAddress with a nearly full list.
# Builds nothing: build first with -DLUMORA_BENCH=ON (target lumora-qelcom1-bench).
# Arguments: [events]
exec "$(dirname "$0")/../sandboxed-run" lumora-qelcom1-bench "$@"
