#!/bin/sh
# Receive from a private Dovecot side by side: this program's receive run,
# mpop, fetchmail, getmail6 and the protocol floor (bench/pop3_floor.py, one
# RETR at a time and pipelined), first and second run, interleaved rounds.
# Usage: bench/receive_vs_mpop.sh [BUILD_DIR] [receive_bench options...]
#   e.g. bench/receive_vs_mpop.sh build-bench --messages=1000,5000 --rounds=5
# Ours runs as `vostrel-store receive DIR` when the tool has that command,
# else inside the driver (pass --ours-command= to force that).
# Build a Release tree first, e.g.
#   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release
#   ninja -C build-bench receive_bench vostrel-store
# Peers: apt-get install -y dovecot-pop3d mpop fetchmail getmail6 strace
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build-bench}
[ $# -gt 0 ] && shift
driver="$build/bench/receive_bench"
tool="$build/tools/vostrel-store"
[ -x "$driver" ] || { echo "missing $driver: build the receive_bench target" >&2; exit 1; }
command -v dovecot >/dev/null 2>&1 || [ -x /usr/sbin/dovecot ] || { echo "install dovecot-pop3d" >&2; exit 1; }
for peer in mpop fetchmail getmail strace; do
  command -v $peer >/dev/null 2>&1 || { echo "install $peer (see the head of this script)" >&2; exit 1; }
done
# Debian's interpreter: the floor uses only its standard library.
python=/usr/bin/python3
[ -x $python ] || { echo "missing $python" >&2; exit 1; }

ours=
if [ -x "$tool" ] && "$tool" 2>&1 | grep -q ' receive '; then ours="--ours-command=$(cd "$(dirname "$tool")" && pwd)/vostrel-store"; fi

peers="peers: $(mpop --version | head -1);"\
" fetchmail $(fetchmail --version 2>&1 | sed -n 's/.*fetchmail release \([^+]*\).*/\1/p' | head -1);"\
" getmail $(getmail --version 2>&1 | awk '{print $2}'); $($python --version);"\
" Dovecot $(/usr/sbin/dovecot --version | cut -d' ' -f1)"
exec "$driver" $ours --mpop="$(command -v mpop)" --fetchmail="$(command -v fetchmail)" \
  --getmail="$(command -v getmail)" --strace="$(command -v strace)" --python=$python \
  --floor-script="$here/pop3_floor.py" --note="script: $0 $build $*" --note="$peers" "$@"
