#!/usr/bin/env bash
# The Debian package a shop installs: the shop build (scripts/release.sh) with its desktop entry,
# its icons in the hicolor sizes and its runtime dependencies. Fails when lintian finds an error.
# Usage: scripts/package.sh [release-dir] [settings.json] [jobs]
#        NORVEK_PACKAGE_LINTIAN=0 skips lintian (the package test, which runs it on its own terms)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
release_dir=${1:-build-release}
settings=${2:-$root/config/sandbox.json}
jobs=${3:-$(nproc)}
umask 022

fail() {
  echo "package: $*" >&2
  exit 1
}

scripts/release.sh "$release_dir" "$settings" "$jobs"
release_dir=$(realpath "$release_dir")
exe="$release_dir/norvek-desktop"

# The version is the one the executable reports, which the build took from CMakeLists.txt; the
# release date (for the changelog) sits beside it there.
version=$("$exe" --version | awk '{print $NF}')
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "the executable reports no version: $version"
fecha=$(sed -n 's/^set(NORVEK_RELEASE_DATE "\([0-9]*\)\/\([0-9]*\)\/\([0-9]*\)")$/\3-\2-\1/p' CMakeLists.txt)
[ -n "$fecha" ] || fail "CMakeLists.txt sets no NORVEK_RELEASE_DATE (dd/mm/yyyy)"
arch=$(dpkg --print-architecture)
app_id=com.ostravin.norvekpro.desktop
name=norvek-desktop
# The shop's support address of the settings the build carries answers for the package.
support=$(node -e 'process.stdout.write(String(require(process.argv[1]).SUPPORT_EMAIL || ""))' "$settings")
[ -n "$support" ] || fail "the settings file $settings has no SUPPORT_EMAIL for the Maintainer field"

# dpkg-shlibdeps reads the tree the way a Debian source package lays it out.
work="$release_dir/package"
rm -rf "$work"
tree="$work/debian/$name"
mkdir -p "$tree/DEBIAN" "$tree/usr/bin" "$tree/usr/share/applications" "$tree/usr/share/doc/$name" \
  "$tree/usr/share/man/man1"
install -m 0755 "$exe" "$tree/usr/bin/$name"
gzip -9n <"packaging/$name.1" >"$tree/usr/share/man/man1/$name.1.gz"
chmod 0644 "$tree/usr/share/man/man1/$name.1.gz"
install -m 0644 "packaging/$app_id.desktop" "$tree/usr/share/applications/$app_id.desktop"

logo=www/img/norvek-logo.svg
install -D -m 0644 "$logo" "$tree/usr/share/icons/hicolor/scalable/apps/$app_id.svg"
for size in 16 22 24 32 48 64 128 256 512; do
  dir="$tree/usr/share/icons/hicolor/${size}x${size}/apps"
  mkdir -p "$dir"
  rsvg-convert -w "$size" -h "$size" "$logo" -o "$dir/$app_id.png"
done

# Copyright: the program's, and the page libraries the executable carries with their licences.
{
  cat packaging/copyright
  echo "Comment: The executable carries these page libraries, each under its own licence:"
  node -e '
    const m = require(process.argv[1]);
    const seen = new Set();
    for (const [k, v] of Object.entries(m)) {
      if (k.startsWith("_")) continue;
      const p = v.startsWith("@") ? v.split("/").slice(0, 2).join("/") : v.split("/")[0];
      if (seen.has(p)) continue;
      seen.add(p);
      const j = require(`${process.argv[2]}/${p}/package.json`);
      console.log(` ${p} ${j.version} (${j.license})`);
    }
    console.log(" The Apache-2.0 text is in /usr/share/common-licenses/Apache-2.0; MIT follows.");
  ' "$root/tools/stage-pages/vendor-files.json" "$root/node_modules"
  printf '\n'
  cat packaging/mit-license
} >"$tree/usr/share/doc/$name/copyright"
chmod 0644 "$tree/usr/share/doc/$name/copyright"
{
  echo "$name ($version) stable; urgency=medium"
  echo
  echo "  * Norvek Pro Desktop $version."
  echo
  echo " -- Norvek Pro <$support>  $(LC_ALL=C date -u -R -d "$fecha 12:00")"
} | gzip -9n >"$tree/usr/share/doc/$name/changelog.gz"
chmod 0644 "$tree/usr/share/doc/$name/changelog.gz"

# Libraries from the executable's links; the GStreamer plug-ins and the Spanish voice data are
# loaded at run time, so they are named here.
mkdir -p "$work/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$name" "$name" >"$work/debian/control"
shlibs=$(cd "$work" && dpkg-shlibdeps -O "debian/$name/usr/bin/$name" 2>"$work/shlibdeps.err" |
  sed -n 's/^shlibs:Depends=//p') || true
[ -n "$shlibs" ] || fail "dpkg-shlibdeps found no libraries: $(cat "$work/shlibdeps.err")"
depends="$shlibs, espeak-ng-data, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good"
depends+=", gstreamer1.0-plugins-bad, gstreamer1.0-nice"
rm -rf "$work/debian/control"

size=$(du -sk --exclude=DEBIAN "$tree" | cut -f1)
sed -e "s|@VERSION@|$version|" -e "s|@ARCH@|$arch|" -e "s|@SIZE@|$size|" \
  -e "s|@MAINTAINER@|Norvek Pro <$support>|" -e "s|@DEPENDS@|$depends|" packaging/control.in \
  >"$tree/DEBIAN/control"
(cd "$tree" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$tree/DEBIAN/md5sums"
chmod 0644 "$tree/DEBIAN/control" "$tree/DEBIAN/md5sums"

deb="$release_dir/${name}_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$tree" "$deb" >/dev/null

if [ "${NORVEK_PACKAGE_LINTIAN:-1}" != 0 ]; then
  if ! lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1; then
    cat "$work/lintian.txt" >&2
    fail "lintian finds errors in $deb"
  fi
  notes=$(grep -c '^[WIP]: ' "$work/lintian.txt" || true)
  echo "package: lintian finds no error (${notes} warnings and notes: $work/lintian.txt)"
fi
echo "package: ok ($deb, $(du -h "$deb" | cut -f1))"
