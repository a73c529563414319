#!/usr/bin/env bash
# Builds the Debian package from a built tree into a temporary folder and checks it as a
# distribution would: lintian reports no error and no warning, the desktop entry and the
# AppStream metainfo validate without a remark (offline), every command in /usr/bin has its
# manual page, and the package, the changelog, the metainfo's release and velnor-cli --version
# give the same version (the About box's comes from the same CMake project version as
# velnor-cli's). Needs no root and no network.
#
#   packaging/check-package.sh <build folder> [folder to keep the .deb in]
set -euo pipefail
build=$(cd "${1:?usage: check-package.sh <build folder> [output folder]}" && pwd)
keep=${2:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/velnor-package.XXXXXX")
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/cpack" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; echo "FAIL cpack could not build the package"; exit 1; }
debs=("$work"/cpack/*.deb)
deb=${debs[0]}
[ -f "$deb" ] || { echo "FAIL no package was built"; exit 1; }
[ -z "$keep" ] || cp "$deb" "$keep/"
echo "package: ${deb##*/}"

status=0
fail() { echo "FAIL $*"; status=1; }
ok() { echo "ok   $*"; }

# lintian: nothing at error or warning level (informational tags are shown, not failed on).
if lintian --fail-on error,warning --display-info "$deb" >"$work/lintian.txt" 2>&1; then
  ok "lintian reports no error and no warning"
else
  fail "lintian:"
fi
sed 's/^/     /' "$work/lintian.txt"

root=$work/root
dpkg-deb -x "$deb" "$root"

# The program folder is one folder; the commands are links into it.
[ -x "$root/usr/lib/velnor/Velnor" ] && [ -f "$root/usr/lib/velnor/Velnorr.so" ] ||
  fail "the program folder /usr/lib/velnor lacks the program or its resource library"
[ ! -e "$root/opt" ] || fail "the package still installs into /opt"
for command in velnor velnor-cli velnor-mfpsim; do
  link=$root/usr/bin/$command
  if [ -L "$link" ] && [ -e "$link" ] && [[ $(readlink "$link") == ../lib/velnor/* ]]; then
    ok "/usr/bin/$command links into the program folder"
  else
    fail "/usr/bin/$command is not a working link into /usr/lib/velnor"
  fi
  [ -f "$root/usr/share/man/man1/$command.1.gz" ] || fail "$command has no manual page"
done

# The desktop entry: no error, no warning, no hint.
desktop=$root/usr/share/applications/velnor.desktop
remarks=$(desktop-file-validate "$desktop" 2>&1) || true
if [ -z "$remarks" ]; then ok "the desktop entry validates with no remark"; else fail "$remarks"; fi
grep -qx 'Exec=/usr/bin/velnor' "$desktop" || fail "the desktop entry does not start /usr/bin/velnor"

# AppStream metainfo, offline.
metainfos=("$root"/usr/share/metainfo/*.metainfo.xml)
metainfo=${metainfos[0]}
if [ -f "$metainfo" ] && appstreamcli validate --no-net "$metainfo" >"$work/appstream.txt" 2>&1 &&
  appstreamcli validate-tree --no-net "$root" >>"$work/appstream.txt" 2>&1; then
  ok "appstreamcli accepts ${metainfo##*/} and the installed tree"
else
  fail "appstreamcli:"; cat "$work/appstream.txt"
fi
grep -q '<screenshot type="default">' "$metainfo" || fail "the metainfo has no screenshot"

# One version everywhere.
package_version=$(dpkg-deb -f "$deb" Version)
cli_version=$("$root/usr/lib/velnor/velnor-cli" --version 2>&1)
changelog_version=$(zcat "$root/usr/share/doc/velnor/changelog.gz" | head -1 | sed -n 's/^velnor (\([^)]*\)).*/\1/p')
metainfo_version=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -1)
echo "     package $package_version, $cli_version, changelog $changelog_version," \
  "metainfo $metainfo_version"
if [ "$cli_version" = "velnor-cli $package_version" ] &&
  [ "$changelog_version" = "$package_version" ] && [ "$metainfo_version" = "$package_version" ]; then
  ok "the package, velnor-cli, the changelog and the metainfo give one version"
else
  fail "the versions differ"
fi

# Depends names every package once.
depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | sort)
repeated=$(uniq -d <<<"$depends")
if [ -z "$repeated" ]; then ok "Depends names every package once"; else fail "Depends repeats: $repeated"; fi

exit $status
