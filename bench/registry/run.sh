#!/bin/sh
# A registry value read and written through our registry against the same SQL on a plain
# sqlite3 connection with the same settings, in the same run.
# Builds nothing: build first with -DLUMORA_BENCH=ON (target lumora-registry-bench).
# Arguments: [reads] [writes] [rounds]
exec "$(dirname "$0")/../sandboxed-run" lumora-registry-bench "$@"
