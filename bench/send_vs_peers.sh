#!/bin/sh
# Sending the outbox to a local aiosmtpd: this program's queue against msmtp
# and against Python's smtplib on one connection; then one 25 MB attachment.
# Usage: bench/send_vs_peers.sh [BUILD_DIR] [send_bench options...]
# Build a Release tree with the tests first, e.g.
#   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build-bench send_bench
set -eu
build=${1:-build-bench}
[ $# -gt 0 ] && shift
driver="$build/bench/send_bench"
[ -x "$driver" ] || { echo "missing $driver: build the send_bench target" >&2; exit 1; }
/usr/bin/python3 -c 'import aiosmtpd' 2>/dev/null || { echo "install python3-aiosmtpd" >&2; exit 1; }
command -v msmtp >/dev/null 2>&1 || { echo "install msmtp (apt-get install -y msmtp)" >&2; exit 1; }

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'),"\
     "$(awk '/MemTotal/ {printf "%.1f GB", $2 / 1048576}' /proc/meminfo) RAM"
echo "msmtp: $(msmtp --version | head -1); python: $(/usr/bin/python3 --version)"
QT_QPA_PLATFORM=offscreen exec "$driver" "$@"
