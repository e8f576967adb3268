#!/usr/bin/env bash
# The Debian package a shop installs: built from the shop build (the release build the C++ layer
# already made under <build>/release, so only the packing is new work), lintian without errors,
# its control fields, its files, and the packaged executable started from the unpacked tree
# under a private Xvfb display, with the package's icon on its window.
# Usage: tests/desktop/package.sh <build-dir>
set -uo pipefail

source "$(dirname "$0")/desktop-check.sh"
desktop_check_setup "${1:-build}"

release="$build/release"
if ! "$root/scripts/package.sh" "$release" "$root/config/sandbox.json" 2 >"$work/package.out" 2>&1; then
  fail "make package builds the package and lintian finds no error" "$(tail -n 20 "$work/package.out")"
  finish
  exit
fi
pass "make package builds the package and lintian finds no error"
deb=$(sed -n 's/^package: ok (\([^,]*\),.*/\1/p' "$work/package.out")
field() { dpkg-deb -f "$deb" "$1"; }

# --- control fields ---------------------------------------------------------------------------
version=$(sed -n 's/^project(norvek_desktop VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")
check "the package is norvek-desktop (got $(field Package))" test "$(field Package)" = norvek-desktop
check "its version is the build's $version (got $(field Version))" test "$(field Version)" = "$version"
check "its file is named norvek-desktop_${version}_amd64.deb" \
  test "$(basename "$deb")" = "norvek-desktop_${version}_$(dpkg --print-architecture).deb"
check "it is for this architecture" test "$(field Architecture)" = "$(dpkg --print-architecture)"
maintainer=$(field Maintainer)
check "it names a maintainer with an address (got $maintainer)" grep -qE '^.+ <[^ ]+@[^ ]+>$' <<<"$maintainer"
# Each name alone, before a version or the list's next comma.
depends=",$(field Depends | tr -d ' '),"
depends_on() { [[ $depends == *",$1,"* || $depends == *",$1("* ]]; }
for p in libwebkit2gtk-4.1-0 libgtk-3-0 libserialport0 libespeak-ng1 espeak-ng-data \
  libgstreamer1.0-0 gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad \
  gstreamer1.0-nice; do
  check "it depends on $p" depends_on "$p"
done

# --- files ------------------------------------------------------------------------------------
tree="$work/root"
dpkg-deb -x "$deb" "$tree"
dpkg-deb -e "$deb" "$work/DEBIAN"
pkg_exe="$tree/usr/bin/norvek-desktop"
check "the executable is usr/bin/norvek-desktop, mode 755, owned by root" \
  test "$(dpkg-deb -c "$deb" | awk '$6 == "./usr/bin/norvek-desktop" {print $1, $2}')" = "-rwxr-xr-x root/root"
check "every file matches its checksum in md5sums" \
  bash -c "cd '$tree' && md5sum --quiet -c '$work/DEBIAN/md5sums'"
check "every file of the package is in md5sums" test "$(cd "$tree" && find usr -type f | sort)" = \
  "$(awk '{print $2}' "$work/DEBIAN/md5sums" | sort)"
check "the packaged executable carries no test hook" "$root/scripts/release.sh" --scan "$pkg_exe"
check "every library the executable links is installed" bash -c "! ldd '$pkg_exe' | grep -q 'not found'"
check "usr/share/doc holds the copyright and the changelog" \
  test -s "$tree/usr/share/doc/norvek-desktop/copyright" -a -s "$tree/usr/share/doc/norvek-desktop/changelog.gz"
check "the manual page is there" test -s "$tree/usr/share/man/man1/norvek-desktop.1.gz"

app_id=com.ostravin.norvekpro.desktop
entry="$tree/usr/share/applications/$app_id.desktop"
key() { sed -n "s/^$1=//p" "$entry"; }
if [ -f "$entry" ]; then
  pass "the desktop entry is named after the application ($app_id.desktop)"
  check "the desktop entry is valid" desktop-file-validate "$entry"
  check "the entry is named Norvek Pro (got $(key Name))" test "$(key Name)" = "Norvek Pro"
  check "its comment is in Spanish (got $(key Comment))" test "$(key Comment)" = \
    "Vende, emite boletas y facturas e imprime tickets en tu tienda"
  check "it is in the Office category (got $(key Categories))" grep -qE '(^|;)Office;' <<<"$(key Categories)"
  check "it starts the packaged executable (Exec $(key Exec))" test -x "$tree/usr/bin/$(key Exec)"
  check "its icon is the application's (got $(key Icon))" test "$(key Icon)" = "$app_id"
else
  fail "the desktop entry is named after the application ($app_id.desktop)"
fi
for size in 16 22 24 32 48 64 128 256 512; do
  png="$tree/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  got=$(identify -format '%wx%h %m' "$png" 2>/dev/null)
  check "hicolor ${size}x${size} holds a ${size}x${size} PNG icon (got ${got:-none})" test "$got" = "${size}x${size} PNG"
done
check "hicolor scalable holds the SVG icon" test -s "$tree/usr/share/icons/hicolor/scalable/apps/$app_id.svg"

# --- the packaged executable --------------------------------------------------------------------
check "the packaged executable says the package's version (got $("$pkg_exe" --version))" \
  test "$("$pkg_exe" --version)" = "Norvek Pro Desktop $(field Version)"

windows() { xdotool search --onlyvisible --name '^Norvek Pro$' 2>/dev/null; }
# The icon theme of the unpacked tree, as an installed package's would be found.
XDG_DATA_DIRS="$tree/usr/share:/usr/share" "$pkg_exe" >"$work/packaged.out" 2>"$work/packaged.err" &
shell_pid=$!
started+=("$shell_pid")
if timeout 30 bash -c "until [ -n \"\$(xdotool search --onlyvisible --name '^Norvek Pro\$' 2>/dev/null)\" ]; do sleep 0.1; done"; then
  win=$(windows | head -n1)
  pass "the packaged executable opens its window"
  check "the window belongs to the application $app_id" \
    bash -c "xprop -id $win _GTK_APPLICATION_ID | grep -q '\"$app_id\"'"
  check "the window's class is the entry's StartupWMClass ($(key StartupWMClass))" \
    bash -c "xprop -id $win WM_CLASS | grep -q '\"$(key StartupWMClass)\"'"
  check "the window shows the package's icon" bash -c "xprop -id $win _NET_WM_ICON | grep -q 'Icon (32 x 32)'"
  # The sign-in page paints over the window's plain background colour.
  painted=no
  for _ in $(seq 1 150); do
    colours=$(import -window "$win" -resize 64x40! -depth 8 txt:- 2>/dev/null | grep -oE '#[0-9A-F]{6}' | sort -u | wc -l)
    if [ "${colours:-0}" -gt 8 ]; then painted=yes; break; fi
    sleep 0.1
  done
  import -window "$win" "$work/packaged.png" 2>/dev/null
  check "the window paints the sign-in page" test "$painted" = yes
  close_all
  await_exit "$shell_pid" 20
  check "closing the window ends it with status 0 (got $status)" test "$status" -eq 0
else
  fail "the packaged executable opens its window" "$(tail -n 3 "$work/packaged.err")"
fi

finish
