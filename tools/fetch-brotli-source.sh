#!/usr/bin/env bash
# Debian ships the Brotli library for the build machine only; the Windows executable needs
# its decoder built by the cross compiler. This unpacks Debian's own source package of the
# same library (the version libbrotli-dev has) into DEST, using a private source list so the
# machine's apt configuration stays as it is. Usage: fetch-brotli-source.sh [DEST]
set -euo pipefail
dest=${1:-/usr/local/src/brotli}
[ -f "$dest/c/dec/decode.c" ] && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/parts" "$work/lists/partial"
cat >"$work/parts/debian-src.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$work/parts"
             -o "Dir::State::Lists=$work/lists" -o APT::Sandbox::User=root)
apt-get "${apt_options[@]}" update >/dev/null
version=$(dpkg-query -W -f='${source:Version}' libbrotli-dev 2>/dev/null || true)
(cd "$work" && apt-get "${apt_options[@]}" source --download-only "brotli${version:+=$version}" >/dev/null)
mkdir -p "$work/unpacked"
tar -xzf "$work"/brotli_*.orig.tar.gz -C "$work/unpacked" --strip-components=1
mkdir -p "$(dirname "$dest")"
rm -rf "$dest"
mv "$work/unpacked" "$dest"
