#!/usr/bin/env bash
# Builds the Debian package from a build tree, unpacks it into a temporary
# root with dpkg -x, checks what it installs and declares, and starts the
# unpacked program through its desktop entry's command, offscreen, with a
# fresh home: it must make the per-user folder with the five stores, write its
# skin module there rather than beside the executable, and stay up.
# usage: package_test.sh BUILD_DIR CPACK
set -uo pipefail
build=$1
cpack=$2
work=$(mktemp -d)
program=""
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null && wait "$program" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
stores=(data.edb xuhao.edb fujian.edb id.edb box.edb)

# The package builds.
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb=$(ls "$work"/out/vostrel_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { echo "FAIL: no vostrel_*.deb in $work/out"; exit 1; }

# What apt needs to bring on a fresh machine.
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
for needed in fonts-wqy-microhei qt6-translations-l10n ca-certificates libqt6widgets6 libsqlite3-0 libgmime-3.0-0; do
  grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
grep -qE "(^|, )fcitx5-frontend-qt6( |,|$)" <<<"$recommends" || fail "Recommends lacks fcitx5-frontend-qt6: $recommends"

root=$work/root
dpkg -x "$deb" "$root" || { echo "FAIL: dpkg -x"; exit 1; }
for file in usr/bin/vostrel usr/bin/vostrel-store usr/lib/vostrel/vostrel; do
  [ -x "$root/$file" ] || fail "$file is missing or not executable"
done
for size in 16 32 48 128 256; do
  icon=usr/share/icons/hicolor/${size}x${size}/apps/vostrel.png
  file -b "$root/$icon" 2>/dev/null | grep -q "PNG image data, $size x $size" || fail "$icon is not a $size px PNG"
done

entry=$root/usr/share/applications/vostrel.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
for line in "Name=Vostrel" "Name[zh_CN]=Vostrel 邮件" "Icon=vostrel" "Categories=Network;Email;"; do
  grep -qxF "$line" "$entry" || fail "the entry lacks the line $line"
done
command=$(sed -n 's/^Exec=//p' "$entry")

# Starts the entry's command with the unpacked usr/bin first on the path;
# the rest of the environment is given as NAME=VALUE arguments.
start() {
  env -i PATH="$root/usr/bin:/usr/bin:/bin" QT_QPA_PLATFORM=offscreen \
    ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}" "$@" sh -c "exec $command" >"$work/program.log" 2>&1 &
  program=$!
}
# Waits up to 20 s for the folder to hold the stores and the skin module.
wait_for_folder() {
  local folder=$1
  for _ in $(seq 200); do
    local all=yes
    for name in "${stores[@]}" SkinH_EL.dll; do [ -e "$folder/$name" ] || all=no; done
    [ $all = yes ] && return 0
    kill -0 "$program" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
stop() {
  kill "$program" 2>/dev/null
  wait "$program" 2>/dev/null
  program=""
}
# Runs the program in a fresh home and checks the folder it should make.
check_start() {
  local label=$1 folder=$2
  shift 2
  start "$@"
  if ! wait_for_folder "$folder"; then
    fail "$label: $folder did not get the five stores and the skin module"
    ls -la "$folder" 2>&1
    cat "$work/program.log"
    stop
    return
  fi
  sleep 3
  kill -0 "$program" 2>/dev/null || { fail "$label: the program did not stay up"; cat "$work/program.log"; }
  stop
  [ "$(stat -c %a "$folder")" = 700 ] || fail "$label: $folder is not its owner's alone"
}

home=$work/home-default
mkdir -p "$home"
check_start "default folder" "$home/.local/share/vostrel" HOME="$home"
# A relative XDG_DATA_HOME is ignored, as the base-directory rules say.
home=$work/home-relative
mkdir -p "$home"
check_start "relative XDG_DATA_HOME" "$home/.local/share/vostrel" HOME="$home" XDG_DATA_HOME=relative/share
home=$work/home-xdg
mkdir -p "$home"
check_start "XDG_DATA_HOME" "$work/xdg/vostrel" HOME="$home" XDG_DATA_HOME="$work/xdg"

# A later start keeps the stores it finds: the account written between two
# starts is still there after the second.
folder=$work/xdg/vostrel
"$root/usr/bin/vostrel-store" account "$folder" --pop3 127.0.0.1:1110 --smtp 127.0.0.1:1025 \
  --user keeper --password secret --address keeper@example.test || fail "writing the account"
check_start "second start" "$folder" HOME="$home" XDG_DATA_HOME="$work/xdg"
"$root/usr/bin/vostrel-store" dump "$folder/id.edb" | grep -q keeper || fail "the second start lost the account"

# Nothing is written beside the installed executables.
extra=$(find "$root/usr/bin" "$root/usr/lib/vostrel" -newer "$deb" -type f)
[ -z "$extra" ] || fail "files written beside the executables: $extra"

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package checks passed"
