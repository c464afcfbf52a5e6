#!/bin/sh
# A named mutex's wait and release, uncontended and handed between two processes, against
# a plain pthread mutex and a pipe ping-pong measured in the same run.
# Builds nothing: build first with -DLUMORA_BENCH=ON (target lumora-kernel-bench).
# Arguments: [uncontendedTimes] [roundTrips]
exec "$(dirname "$0")/../sandboxed-run" lumora-kernel-bench "$@"
