#!/bin/sh
# Message round trips between two processes (SendMessage; PostMessage answered by a post
# back) against a plain Unix-socket round trip of the same frame size, in the same run
# (ratios above 1: slower than the socket).
# Builds nothing: build first with -DLUMORA_BENCH=ON (target lumora-user-bench).
# Arguments: [round trips, default 20000]
exec "$(dirname "$0")/../sandboxed-run" lumora-user-bench "${1:-20000}"
