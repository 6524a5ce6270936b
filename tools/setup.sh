#!/usr/bin/env bash
# Installs what the build needs from Debian's packages and fetches the third-party sources into
# third_party/. Safe to run again: it only does what is still missing.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/tools/phase.sh"
tp="$top/third_party"
sudo=""
[ "$(id -u)" = 0 ] || sudo="sudo"

packages=(cmake make g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64
          googletest rapidjson-dev xvfb 7zip dpkg-dev xz-utils
          python3-pymodbus python3-serial-asyncio)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# Source packages need a deb-src entry; make it from the machine's own Debian entries.
src_list=/etc/apt/sources.list.d/third-party-src.sources
need_src=0
for d in pugixml 7zip benchmark; do [ -d "$tp/$d" ] || need_src=1; done
[ -f "$tp/fastlz/fastlz.c" ] || need_src=1
updated=0
apt_update() {
  [ "$updated" = 0 ] || return 0
  phase "Updating Debian's package lists"
  $sudo apt-get update -qq
  updated=1
}

if [ "$need_src" = 1 ] && [ ! -f "$src_list" ]; then
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  tmp=$(mktemp)
  # deb822 stanzas whose suites are this release's, with the type switched to deb-src.
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v RS= -v ORS='\n\n' -v c="$codename" '$0 ~ ("Suites:[^\n]*" c) && /Types: deb/' "$f" |
      sed 's/^Types: deb$/Types: deb-src/' >> "$tmp"
  done
  # One-line entries of the classic list.
  if [ -f /etc/apt/sources.list ]; then
    grep -E "^deb [^#]*\b$codename\b" /etc/apt/sources.list | sed 's/^deb /deb-src /' > "$tmp.list" || true
    [ -s "$tmp.list" ] && $sudo cp "$tmp.list" /etc/apt/sources.list.d/third-party-src.list
  fi
  [ -s "$tmp" ] && $sudo cp "$tmp" "$src_list"
  rm -f "$tmp" "$tmp.list"
  apt_update
fi

if [ "${#missing[@]}" -gt 0 ]; then
  apt_update
  phase "Installing Debian packages (a few minutes on a fresh machine): ${missing[*]}"
  quietly $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

mkdir -p "$tp/downloads"
fetch_source() {  # package, folder
  [ -d "$tp/$2" ] && return 0
  apt_update
  phase "Fetching the third-party sources of $1 from Debian into third_party/$2"
  (cd "$tp/downloads" && quietly apt-get source -qq --download-only "$1")
  local dsc
  dsc=$(ls "$tp/downloads/$1"_*.dsc | head -n 1)
  # Unpacked beside the downloads (dpkg-source puts the tarballs next to the target), then moved.
  rm -rf "$tp/downloads/$2"
  quietly dpkg-source --no-check -x "$dsc" "$tp/downloads/$2"
  mv "$tp/downloads/$2" "$tp/$2"
}
fetch_source pugixml pugixml
fetch_source 7zip 7zip
fetch_source benchmark benchmark

if [ ! -f "$tp/fastlz/fastlz.c" ]; then
  apt_update
  phase "Fetching FastLZ from Debian's verilator package into third_party/fastlz"
  (cd "$tp/downloads" && quietly apt-get download -qq verilator)
  mkdir -p "$tp/fastlz"
  dpkg-deb --fsys-tarfile "$(ls "$tp"/downloads/verilator_*.deb | head -n 1)" |
    tar -x -C "$tp/fastlz" --strip-components=6 \
      ./usr/share/verilator/include/gtkwave/fastlz.c ./usr/share/verilator/include/gtkwave/fastlz.h
fi

# A cross build must not see the host's /usr/include, so RapidJSON gets an include folder of its own.
if [ ! -d "$tp/include/rapidjson" ]; then
  mkdir -p "$tp/include"
  cp -r /usr/include/rapidjson "$tp/include/"
fi
