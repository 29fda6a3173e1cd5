#!/usr/bin/env bash
# Builds the Debian package with scripts/package, checks it with lintian and
# its metadata with the freedesktop.org validators, installs it with apt into
# a clean Debian 12 made by debootstrap from the configured apt mirror, runs
# the programs from there, and purges it again, checking that nothing of it
# is left.
#   package_test.sh SOURCE_DIR WORK_DIR VERSION
# TAMVEX_TEST_PACKAGE: a package built already, checked in place of one
# built here.
# WORK_DIR keeps the Release tree and the pristine Debian base between runs.
# Exit 77 (skipped) when the clean install cannot be made here: when not run
# as root (as CI runs), or, unless TAMVEX_TEST_REQUIRE_SERVICES=1, when no
# mirror answers.
set -euo pipefail
source_dir=$1
work=$2
version=$3
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
export LC_ALL=C.UTF-8

step() { printf '\n== %s\n' "$*"; }
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
skip() {
  if [ "${TAMVEX_TEST_REQUIRE_SERVICES:-}" = 1 ] && [ "$(id -u)" -eq 0 ]; then
    fail "$* (TAMVEX_TEST_REQUIRE_SERVICES=1)"
  fi
  echo "SKIPPED: $*"
  exit 77
}

mkdir -p "$work"
scratch=$(mktemp -d "$work/run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

if [ -n "${TAMVEX_TEST_PACKAGE:-}" ]; then
  # scripts/test builds the package once, in its g++ build, and checks that.
  step "the package of the g++ build"
  deb=$TAMVEX_TEST_PACKAGE
  [ -f "$deb" ] || fail "no package $deb"
else
  step "build the package"
  # The machine is shared with other builds: at most 8 compile jobs.
  cores=$(nproc)
  TAMVEX_PACKAGE_BUILD="$work/release" TAMVEX_PACKAGE_JOBS=${TAMVEX_PACKAGE_JOBS:-$((cores < 8 ? cores : 8))} \
    "$source_dir/scripts/package" >"$scratch/package.log" 2>&1 ||
    { tail -40 "$scratch/package.log"; fail "scripts/package"; }
  deb=$(tail -1 "$scratch/package.log")
fi
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "tamvex-manager_${version}_${arch}.deb" ] || fail "package file $deb"
echo "$deb"

step "control fields"
[ "$(dpkg-deb -f "$deb" Package)" = tamvex-manager ] || fail "Package field"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version field"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# What dpkg-shlibdeps found in the programs: the toolkit, RtMidi and the C++
# runtime at least.
for library in libwxgtk3.2 libwxbase3.2 librtmidi libstdc++6 libc6; do
  [[ $depends == *"$library"* ]] || fail "Depends lacks $library"
done

step "contents"
dpkg-deb -x "$deb" "$scratch/contents"
for file in usr/bin/tamvex-manager usr/bin/tamvex-cli usr/bin/tamvex-drum \
  usr/share/applications/example.halvik.TamvexManager.desktop \
  usr/share/metainfo/example.halvik.TamvexManager.metainfo.xml \
  usr/share/icons/hicolor/48x48/apps/tamvex-manager.png \
  usr/share/icons/hicolor/128x128/apps/tamvex-manager.png \
  usr/share/man/man1/tamvex-manager.1.gz usr/share/man/man1/tamvex-cli.1.gz \
  usr/share/man/man1/tamvex-drum.1.gz usr/share/bash-completion/completions/tamvex-cli \
  usr/share/doc/tamvex-manager/copyright usr/share/doc/tamvex-manager/changelog.gz; do
  [ -f "$scratch/contents/$file" ] || fail "the package lacks /$file"
done
# Release programs: no sanitizer runtime, no symbols.
for program in tamvex-manager tamvex-cli tamvex-drum; do
  binary=$scratch/contents/usr/bin/$program
  if readelf -d "$binary" | grep -q 'libasan\|libubsan'; then
    fail "$program is linked with a sanitizer"
  fi
  if readelf -S "$binary" | grep -q '\.symtab'; then
    fail "$program is not stripped"
  fi
done
zcat "$scratch/contents/usr/share/doc/tamvex-manager/changelog.gz" | head -1 |
  grep -qF "tamvex-manager ($version)" || fail "the changelog's first entry is not $version"

step "lintian"
status=0
lintian --fail-on error --display-info "$deb" >"$scratch/lintian.log" 2>&1 || status=$?
# Root is how CI runs; lintian only warns about it.
grep -v 'running with root privileges' "$scratch/lintian.log" || true
[ "$status" -eq 0 ] || fail "lintian found errors"

step "AppStream metadata and desktop entry"
metainfo=$scratch/contents/usr/share/metainfo/example.halvik.TamvexManager.metainfo.xml
appstreamcli validate --no-net --explain "$metainfo" || fail "appstreamcli validate"
grep -qF "<release version=\"$version\"" "$metainfo" || fail "the metadata's release is not $version"
desktop-file-validate "$scratch/contents/usr/share/applications/example.halvik.TamvexManager.desktop" ||
  fail "desktop-file-validate"

step "manual pages"
for page in "$scratch"/contents/usr/share/man/man1/*.1.gz; do
  # man reports every groff warning on standard error.
  warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
  MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null | grep -q '^NAME' || fail "$(basename "$page") has no NAME"
done

step "a clean Debian 12"
[ "$(id -u)" -eq 0 ] || skip "debootstrap and chroot need root"
command -v debootstrap >/dev/null || fail "debootstrap is missing (scripts/deps installs it)"
# The mirror that apt on this machine uses, for the base system and for the
# clean system's own sources.
mirror=$(apt-get indextargets --format '$(SITE) $(RELEASE) $(COMPONENT)' 'Created-By: Packages' |
  awk '$2 == "bookworm" && $3 == "main" { print $1; exit }')
[ -n "$mirror" ] || skip "apt has no Debian 12 (bookworm) main source"
base=$work/debian12-base
if [ ! -f "$base.done" ]; then
  rm -rf "$base"
  debootstrap --variant=minbase bookworm "$base" "$mirror" >"$scratch/debootstrap.log" 2>&1 ||
    { tail -20 "$scratch/debootstrap.log"; rm -rf "$base"; skip "debootstrap from $mirror failed"; }
  touch "$base.done"
fi
root=$scratch/root
cp -a "$base" "$root"
apt-get indextargets --format 'deb $(SITE) $(RELEASE) $(COMPONENT)' 'Created-By: Packages' |
  awk '$3 ~ /^bookworm(-updates|-security)?$/ && $4 == "main"' | sort -u >"$root/etc/apt/sources.list"
cp "$deb" "$root/tmp/"

# Runs a shell script in the clean system: its own /proc in a mount namespace
# of its own, so that nothing stays mounted when the run ends, however it ends.
in_root() {
  unshare --mount --propagation private --fork \
    sh -c 'mount -t proc proc "$1/proc" && exec chroot "$1" /bin/sh -euc "$2"' sh "$root" "$1"
}
# Every path of the system but the package tools' own records and the
# scratch places.
snapshot() {
  in_root 'find / -xdev \( -path /proc -o -path /tmp -o -path /var/cache -o -path /var/lib/apt \
    -o -path /var/lib/dpkg -o -path /var/log \) -prune -o -print' | sort
}

step "apt install ./$(basename "$deb")"
in_root "apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq --no-install-recommends /tmp/$(basename "$deb")" >"$scratch/apt.log" 2>&1 ||
  { tail -30 "$scratch/apt.log"; fail "apt install"; }
grep -c '^Setting up' "$scratch/apt.log" | sed 's/$/ packages set up/'

step "the installed programs"
in_root 'for program in tamvex-manager tamvex-cli tamvex-drum; do
  if ldd /usr/bin/$program | grep "not found"; then echo "$program lacks a library"; exit 1; fi
done' || fail "a program's library is not installed with the package"
got=$(in_root 'tamvex-cli --version')
# The product version is major.minor, the third number its build.
[ "$got" = "tamvex-cli ${version%.*} (build ${version##*.})" ] || fail "tamvex-cli --version says '$got'"
echo "$got"
in_root 'tamvex-drum --help | head -1'
in_root 'export HOME=/tmp/home XDG_CONFIG_HOME=/tmp/home/config XDG_DATA_HOME=/tmp/home/data
mkdir -p "$XDG_CONFIG_HOME" && cd /tmp/home
tamvex-cli --emulator get-bank --bank 1 backup | tail -1
tamvex-cli inspect backup.tvx_bank >inspect.txt
test "$(awk -F "\t" "\$6 == \"OK\"" inspect.txt | wc -l)" -gt 0
test "$(awk -F "\t" "\$6 != \"OK\"" inspect.txt | wc -l)" -eq 0
head -3 inspect.txt
# The labels library (SQLite) as installed, on a bank composed of the backup.
tamvex-cli compose new backup.tvx_bank:1 backup.tvx_bank:2=3
tamvex-cli label new.tvx_bank:3 Kick
test "$(tamvex-cli inspect new.tvx_bank | cut -f 8)" = "$(printf "\nKick")"
test -f "/tmp/home/data/Tamvex Manager/library.sqlite"' ||
  fail "the emulator job from the installed tamvex-cli"

step "dpkg --purge"
in_root 'dpkg-query -L tamvex-manager' >"$scratch/files"
in_root 'dpkg --purge tamvex-manager' >"$scratch/purge.log" 2>&1 ||
  { cat "$scratch/purge.log"; fail "dpkg --purge"; }
# Every path of the package is gone, but for folders that other packages of
# the system hold as well.
while IFS= read -r path; do
  [ -e "$root$path" ] || continue
  [ -d "$root$path" ] || fail "left after purge: $path"
  in_root "dpkg-query -S '$path' >/dev/null 2>&1" || fail "left after purge: $path/"
done <"$scratch/files"
# Installed once more and purged, with its dependencies in place, it leaves
# the system exactly as it found it.
snapshot >"$scratch/before"
in_root "dpkg -i /tmp/$(basename "$deb") && dpkg --purge tamvex-manager" >"$scratch/again.log" 2>&1 ||
  { cat "$scratch/again.log"; fail "dpkg -i and --purge with the dependencies in place"; }
snapshot >"$scratch/after"
if ! diff "$scratch/before" "$scratch/after" >"$scratch/leftovers"; then
  cat "$scratch/leftovers"
  fail "the purge left the system changed"
fi
echo "purged: nothing left"
