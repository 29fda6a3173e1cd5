#!/usr/bin/env bash
# Builds the two Debian packages with scripts/package (twice: the same bytes
# each time), checks them with lintian, their metadata with the freedesktop.org
# validators and their manual pages with man and mandoc, installs them with apt
# into a clean Debian 12 made by debootstrap from the configured apt mirror
# (tamvex-cli first and alone, without a GUI library), runs the programs and
# asks the desktop's tools about a bank file there, and purges them again,
# checking that nothing of them is left.
#   package_test.sh SOURCE_DIR WORK_DIR VERSION
# WORK_DIR keeps the Release tree and the pristine Debian base between runs.
# TAMVEX_TEST_PACKAGE_BUILD: a Release tree made already (scripts/test's g++
# build), packed here in place of one of WORK_DIR's own; its cmake options
# come with TAMVEX_PACKAGE_CMAKE_ARGS, so packing builds nothing again.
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

step "build the packages"
release=${TAMVEX_TEST_PACKAGE_BUILD:-$work/release}
# The machine is shared with other builds: at most 8 compile jobs.
cores=$(nproc)
package() {
  TAMVEX_PACKAGE_BUILD="$release" TAMVEX_PACKAGE_JOBS=${TAMVEX_PACKAGE_JOBS:-$((cores < 8 ? cores : 8))} \
    "$source_dir/scripts/package" >"$scratch/package.log" 2>&1 ||
    { tail -40 "$scratch/package.log"; fail "scripts/package"; }
}
package
arch=$(dpkg --print-architecture)
cli_deb=$(tail -2 "$scratch/package.log" | head -1)
deb=$(tail -1 "$scratch/package.log")
[ "$(basename "$cli_deb")" = "tamvex-cli_${version}_${arch}.deb" ] || fail "package file $cli_deb"
[ "$(basename "$deb")" = "tamvex-manager_${version}_${arch}.deb" ] || fail "package file $deb"
echo "$cli_deb"
echo "$deb"

step "the same commit gives the same bytes"
# Packed again later, from programs whose files are newer: every time in the
# packages is the commit's, not the build's.
mkdir "$scratch/first"
cp "$cli_deb" "$deb" "$scratch/first/"
touch "$release"/src/app/tamvex-manager "$release"/tools/cli/tamvex-cli \
  "$release"/tools/emulator/tamvex-drum
package
for file in "$cli_deb" "$deb"; do
  cmp "$scratch/first/$(basename "$file")" "$file" || fail "$(basename "$file") differs when packed again"
done
echo "byte-identical"

step "control fields"
for file in "$cli_deb" "$deb"; do
  [ "$(dpkg-deb -f "$file" Version)" = "$version" ] || fail "$(basename "$file"): Version field"
  [ "$(dpkg-deb -f "$file" Source)" = tamvex-manager ] || fail "$(basename "$file"): Source field"
done
[ "$(dpkg-deb -f "$cli_deb" Package)" = tamvex-cli ] || fail "Package field of tamvex-cli"
[ "$(dpkg-deb -f "$deb" Package)" = tamvex-manager ] || fail "Package field of tamvex-manager"
cli_depends=$(dpkg-deb -f "$cli_deb" Depends)
depends=$(dpkg-deb -f "$deb" Depends)
echo "tamvex-cli Depends: $cli_depends"
echo "tamvex-manager Depends: $depends"
# What dpkg-shlibdeps found in the programs: the console part of the toolkit,
# the labels library and the C++ runtime for the command line, and no GUI;
# the toolkit's GUI for the window, which brings tamvex-cli along. The MIDI
# transports are our own, on alsa-lib and libjack: no MIDI library besides.
for library in libwxbase3.2 libsqlite3 libstdc++6 libc6; do
  [[ $cli_depends == *"$library"* ]] || fail "tamvex-cli's Depends lacks $library"
done
for library in libwxgtk libgtk libgdk libx11 librtmidi; do
  [[ $cli_depends != *"$library"* ]] || fail "tamvex-cli depends on $library"
done
for library in "tamvex-cli (= $version)" libwxgtk3.2 libwxbase3.2 libstdc++6 libc6; do
  [[ $depends == *"$library"* ]] || fail "tamvex-manager's Depends lacks $library"
done
[[ $depends$cli_depends != *librtmidi* ]] || fail "a package depends on librtmidi"

step "contents"
dpkg-deb -x "$cli_deb" "$scratch/cli"
dpkg-deb -x "$deb" "$scratch/contents"
for file in usr/bin/tamvex-cli usr/share/man/man1/tamvex-cli.1.gz \
  usr/share/bash-completion/completions/tamvex-cli \
  usr/share/doc/tamvex-cli/copyright usr/share/doc/tamvex-cli/changelog.gz; do
  [ -f "$scratch/cli/$file" ] || fail "tamvex-cli lacks /$file"
done
for file in usr/bin/tamvex-manager usr/bin/tamvex-drum \
  usr/share/applications/example.halvik.TamvexManager.desktop \
  usr/share/metainfo/example.halvik.TamvexManager.metainfo.xml \
  usr/share/mime/packages/example.halvik.TamvexManager.xml \
  usr/share/icons/hicolor/48x48/apps/tamvex-manager.png \
  usr/share/icons/hicolor/128x128/apps/tamvex-manager.png \
  usr/share/icons/hicolor/256x256/apps/tamvex-manager.png \
  usr/share/icons/hicolor/scalable/apps/tamvex-manager.svg \
  usr/share/man/man1/tamvex-manager.1.gz usr/share/man/man1/tamvex-drum.1.gz \
  usr/share/doc/tamvex-manager/copyright usr/share/doc/tamvex-manager/changelog.gz; do
  [ -f "$scratch/contents/$file" ] || fail "tamvex-manager lacks /$file"
done
# No file in both: dpkg refuses a second package's copy of a file.
shared=$(comm -12 <(cd "$scratch/cli" && find . -type f | sort) <(cd "$scratch/contents" && find . -type f | sort))
[ -z "$shared" ] || fail "files in both packages: $shared"
# Release programs: no sanitizer runtime, no symbols, no compiler notes.
for binary in "$scratch"/cli/usr/bin/* "$scratch"/contents/usr/bin/*; do
  program=$(basename "$binary")
  if readelf -d "$binary" | grep -q 'libasan\|libubsan'; then
    fail "$program is linked with a sanitizer"
  fi
  if readelf -S "$binary" | grep -q '\.symtab\|\.comment'; then
    fail "$program is not stripped"
  fi
done
for package in tamvex-cli tamvex-manager; do
  tree=$scratch/contents
  [ "$package" = tamvex-cli ] && tree=$scratch/cli
  zcat "$tree/usr/share/doc/$package/changelog.gz" | head -1 |
    grep -qF "tamvex-manager ($version)" || fail "$package: the changelog's first entry is not $version"
done

step "lintian"
status=0
lintian --fail-on error,warning --display-info "$cli_deb" "$deb" >"$scratch/lintian.log" 2>&1 || status=$?
# Root is how CI runs; lintian only warns about it.
grep -v 'running with root privileges' "$scratch/lintian.log" >"$scratch/tags" || true
cat "$scratch/tags"
[ "$status" -eq 0 ] || fail "lintian found errors or warnings"
# The informational tags too: each was about these packages.
[ ! -s "$scratch/tags" ] || fail "lintian tags"

step "AppStream metadata and desktop entry"
metainfo=$scratch/contents/usr/share/metainfo/example.halvik.TamvexManager.metainfo.xml
appstreamcli validate --no-net --explain "$metainfo" || fail "appstreamcli validate"
grep -qF "<release version=\"$version\"" "$metainfo" || fail "the metadata's release is not $version"
desktop-file-validate "$scratch/contents/usr/share/applications/example.halvik.TamvexManager.desktop" ||
  fail "desktop-file-validate"

step "manual pages"
for page in "$scratch"/cli/usr/share/man/man1/*.1.gz "$scratch"/contents/usr/share/man/man1/*.1.gz; do
  name=$(basename "$page" .1.gz)
  # man reports every groff warning on standard error.
  warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$name: $warnings"
  MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null | grep -q '^NAME' || fail "$name has no NAME"
  lint=$(zcat "$page" | mandoc -Tlint -W warning 2>&1) || fail "$name: mandoc: $lint"
  [ -z "$lint" ] || fail "$name: $lint"
  # whatis shows "NAME (1)" padded to 20 columns, " - " and the summary: on
  # one line of an 80-column terminal.
  summary=$(lexgrog -w "$page" | sed -n 's/^[^"]*"'"$name"' - \(.*\)"$/\1/p')
  [ -n "$summary" ] || fail "$name: no whatis line ($(lexgrog -w "$page"))"
  line=$(printf '%-20s - %s' "$name (1)" "$summary")
  [ ${#line} -le 80 ] || fail "$name: the whatis line has ${#line} columns: $line"
  echo "$line"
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
cp "$cli_deb" "$deb" "$root/tmp/"
# A ZIP archive that is not a bank, for the bank type's magic.
(cd "$scratch" && echo notes >notes.txt && cmake -E tar cf "$root/tmp/plain.zip" --format=zip notes.txt)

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
apt_install() {
  in_root "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $*"
}
cli=/tmp/$(basename "$cli_deb")
manager=/tmp/$(basename "$deb")

step "apt install ./$(basename "$cli_deb") alone, as on a machine without a desktop"
in_root "apt-get update -qq" >"$scratch/apt.log" 2>&1 || { tail -30 "$scratch/apt.log"; fail "apt-get update"; }
apt_install "$cli" >"$scratch/apt-cli.log" 2>&1 || { tail -30 "$scratch/apt-cli.log"; fail "apt install tamvex-cli"; }
grep -c '^Setting up' "$scratch/apt-cli.log" | sed 's/$/ packages set up/'
in_root 'dpkg-query -W -f "\${binary:Package}\n" | grep -E "^(libgtk|libwxgtk|libx11|libgdk)"' &&
  fail "tamvex-cli brought a GUI library"
in_root 'if ldd /usr/bin/tamvex-cli | grep "not found"; then exit 1; fi' ||
  fail "tamvex-cli's library is not installed with the package"
got=$(in_root 'tamvex-cli --version')
# The product version is major.minor, the third number its build.
[ "$got" = "tamvex-cli ${version%.*} (build ${version##*.})" ] || fail "tamvex-cli --version says '$got'"
echo "$got"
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

step "apt install ./$(basename "$deb"), on a desktop's MIME and menu tools"
# What any desktop has: the MIME database, the menus' MIME cache, xdg-mime
# and the shared-mime-info reader it asks.
apt_install "$manager" xdg-utils shared-mime-info desktop-file-utils libfile-mimeinfo-perl \
  >"$scratch/apt-manager.log" 2>&1 || { tail -30 "$scratch/apt-manager.log"; fail "apt install tamvex-manager"; }
grep -c '^Setting up' "$scratch/apt-manager.log" | sed 's/$/ packages set up/'
in_root 'for program in tamvex-manager tamvex-drum; do
  if ldd /usr/bin/$program | grep "not found"; then echo "$program lacks a library"; exit 1; fi
done' || fail "a program's library is not installed with the package"
# The clean system has no display at all.
got=$(in_root 'tamvex-manager --version') || fail "tamvex-manager --version without a display"
[ "$got" = "tamvex-manager ${version%.*} (build ${version##*.})" ] ||
  fail "tamvex-manager --version says '$got'"
echo "$got"
in_root 'tamvex-manager --help | grep -q "^Usage: tamvex-manager"' || fail "tamvex-manager --help without a display"
in_root 'tamvex-drum --help | head -1'

step "the bank file's type"
# The backup made above, the same under a name without the extension, and a
# ZIP archive that is no bank, renamed likewise.
in_root 'cd /tmp/home && cp backup.tvx_bank "Bank 1 from the drum" && cp /tmp/plain.zip plain &&
  for file in backup.tvx_bank "Bank 1 from the drum" /tmp/plain.zip plain; do
    printf "%s: %s\n" "$file" "$(xdg-mime query filetype "$file")"
  done' >"$scratch/types"
cat "$scratch/types"
grep -qxF "backup.tvx_bank: application/x-tamvex-bank" "$scratch/types" || fail "a bank file's type"
grep -qxF "Bank 1 from the drum: application/x-tamvex-bank" "$scratch/types" ||
  fail "a renamed bank file's type"
grep -qxF "plain: application/zip" "$scratch/types" || fail "a ZIP archive is taken for a bank"
got=$(in_root 'xdg-mime query default application/x-tamvex-bank')
[ "$got" = example.halvik.TamvexManager.desktop ] || fail "the bank file's default application is '$got'"
echo "opened by $got"
# The file manager's Open hands that entry the file: one, in place of %f.
got=$(in_root "grep '^Exec=' /usr/share/applications/$got")
[ "$got" = "Exec=tamvex-manager %f" ] || fail "the desktop entry's '$got' takes no file"
echo "$got"

step "dpkg --purge"
# (one list after the other, with an empty line between them)
in_root 'dpkg-query -L tamvex-manager tamvex-cli' | grep -v '^$' >"$scratch/files"
in_root 'dpkg --purge tamvex-manager' >"$scratch/purge.log" 2>&1 ||
  { cat "$scratch/purge.log"; fail "dpkg --purge tamvex-manager"; }
in_root 'test -x /usr/bin/tamvex-cli && tamvex-cli --version >/dev/null' ||
  fail "tamvex-cli went with tamvex-manager"
in_root 'dpkg --purge tamvex-cli' >"$scratch/purge.log" 2>&1 ||
  { cat "$scratch/purge.log"; fail "dpkg --purge tamvex-cli"; }
# Every path of the packages is gone, but for folders that other packages of
# the system hold as well.
while IFS= read -r path; do
  [ -e "$root$path" ] || continue
  [ -d "$root$path" ] || fail "left after purge: $path"
  in_root "dpkg-query -S '$path' >/dev/null 2>&1" || fail "left after purge: $path/"
done <"$scratch/files"
in_root 'xdg-mime query filetype /tmp/home/backup.tvx_bank' | grep -q x-tamvex-bank &&
  fail "the bank file's type is left in the MIME database"
# Installed once more and purged, with their dependencies in place, they
# leave the system exactly as they found it.
snapshot >"$scratch/before"
in_root "dpkg -i $cli $manager && dpkg --purge tamvex-manager tamvex-cli" >"$scratch/again.log" 2>&1 ||
  { cat "$scratch/again.log"; fail "dpkg -i and --purge with the dependencies in place"; }
snapshot >"$scratch/after"
if ! diff "$scratch/before" "$scratch/after" >"$scratch/leftovers"; then
  cat "$scratch/leftovers"
  fail "the purge left the system changed"
fi
echo "purged: nothing left"
