#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that every source file of this checkout carries its licence line.
# Builds the Debian package from a built tree, checks it with lintian, installs
# it with apt, checks what was installed (the programs on PATH and their
# licence, the desktop entry, the AppStream metadata, the manual pages, the
# icons, the bash completion, the copyright file), then removes it with --purge
# and checks that nothing of it is left.
# The package needs root and apt: anywhere else the test reports itself skipped
# (exit 77) after the licence lines.
# Usage: package_test.sh BUILD_DIR ARTIFACT_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
artifacts=$2
mkdir -p "$artifacts"

# Whether the input has a line that grep matches. Unlike grep -q it reads the
# input to its end: with pipefail, a writer cut off by an early exit of grep -q
# would fail the pipeline even when the line is there.
contains()
{
    grep "$@" > /dev/null
}

fail()
{
    echo "FAIL: $*" >&2
    exit 1
}

# The licence line of every source file, whoever runs the test.
checkout=$(cd "$(dirname "$0")/../.." && pwd)
spdx=$(bash "$checkout/scripts/add-spdx-headers.sh" --check "$checkout" 2>&1) || fail "$spdx"
echo "$spdx"

if [ "$(id -u)" -ne 0 ] || ! command -v apt-get > /dev/null; then
    echo "SKIPPED: installing a package needs root and apt"
    exit 77
fi
if dpkg-query -W -f '${Status}' vellicor 2> /dev/null | contains "ok installed"; then
    echo "SKIPPED: a vellicor package is installed already; this test does not replace it"
    exit 77
fi

work=$(mktemp -d /tmp/vellicor-package.XXXXXX)
installed=no

cleanup()
{
    if [ "$installed" = yes ]; then
        apt-get remove --purge -y -qq -o DPkg::Lock::Timeout=300 vellicor > /dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake" | head -n1)
[ -n "$version" ] || fail "no package version in $build/CPackConfig.cmake"

# What "cmake --build build --target package" does, with the package written
# outside the build tree.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 \
    || fail "cpack: $(cat "$work/cpack.log")"
deb=$(ls "$work"/out/vellicor_"$version"_*.deb 2> /dev/null | head -n1)
[ -n "$deb" ] || fail "no vellicor_${version}_*.deb: $(cat "$work/cpack.log")"
echo "package: $(basename "$deb")"
cp "$deb" "$artifacts/"

dpkg-deb --info "$deb" > "$artifacts/package_info.txt"
dpkg-deb --contents "$deb" > "$artifacts/package_contents.txt"
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
[[ $depends == *fonts-liberation* ]] || fail "fonts-liberation is not a dependency"
[[ $depends == *libc6* ]] || fail "the dependencies were not computed from the binaries"

# The package carries exactly what "cmake --install" installs under the prefix.
cmake --install "$build" --prefix "$work/stage/usr" > /dev/null || fail "cmake --install failed"
(cd "$work/stage" && find . -type f -o -type l) | sed 's|^\.||' | sort > "$work/installed.txt"
awk '{ print $6 }' "$artifacts/package_contents.txt" | sed 's|^\.||; s| ->.*||' | grep -v '/$' | sort > "$work/packaged.txt"
diff "$work/installed.txt" "$work/packaged.txt" > "$work/difference.txt" \
    || fail "the package and cmake --install differ: $(cat "$work/difference.txt")"
grep -q -v -e '^/usr/' "$work/packaged.txt" && fail "files outside /usr: $(grep -v '^/usr/' "$work/packaged.txt")"

# lintian: neither errors nor warnings.
lintian --tag-display-limit 0 --display-info "$deb" > "$artifacts/lintian.txt" 2>&1 || true
cat "$artifacts/lintian.txt"
grep -q '^[EW]: ' "$artifacts/lintian.txt" && fail "lintian reports errors or warnings"

# Installed from a file as a user would, dependencies from the archive.
installed=yes
apt-get install -y -qq -o DPkg::Lock::Timeout=300 "$deb" > "$work/apt.log" 2>&1 \
    || fail "apt-get install: $(cat "$work/apt.log")"

[ "$(command -v vellicor-cli)" = /usr/bin/vellicor-cli ] || fail "vellicor-cli is not on PATH"
[ "$(command -v vellicor)" = /usr/bin/vellicor ] || fail "vellicor is not on PATH"
# --version as GNU programs print it, the desktop program's without a display.
for program in vellicor-cli vellicor; do
    printed=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --version 2>&1) || fail "$program --version: $printed"
    [ "$(head -n1 <<< "$printed")" = "$program $version" ] || fail "$program --version says: $printed"
    contains -x 'License GPLv3: GNU GPL version 3 <https://gnu.org/licenses/gpl-3.0.html>.' <<< "$printed" \
        && contains -x 'There is NO WARRANTY, to the extent permitted by law.' <<< "$printed" \
        || fail "$program --version does not state the licence: $printed"
done

desktop=/usr/share/applications/vellicor.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
grep -qx 'Exec=vellicor %f' "$desktop" || fail "the desktop entry does not pass a file"
for type in audio/x-wav audio/x-aiff audio/flac audio/mpeg audio/ogg; do
    grep -q "^MimeType=.*$type;" "$desktop" || fail "the desktop entry does not open $type"
done

metainfo=$(grep '^/usr/share/metainfo/.*\.metainfo\.xml$' "$work/packaged.txt")
[ -n "$metainfo" ] || fail "no AppStream metadata in the package"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $metainfo"
grep -q '<launchable type="desktop-id">vellicor.desktop</launchable>' "$metainfo" || fail "the metadata names another desktop entry"
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" || fail "the metadata names another licence"
grep -q -E '<metadata_license>(FSFAP|CC0-1.0)</metadata_license>' "$metainfo" || fail "the metadata's own licence is not FSFAP or CC0-1.0"

for page in vellicor vellicor-cli; do
    file=/usr/share/man/man1/$page.1.gz
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" > "$work/$page.txt" 2> "$work/$page.err" || fail "man -l $file"
    [ ! -s "$work/$page.err" ] || fail "man -l $file warns: $(cat "$work/$page.err")"
    grep -q "^NAME" "$work/$page.txt" && grep -q "^EXIT STATUS" "$work/$page.txt" && grep -q "^FILES" "$work/$page.txt" \
        || fail "$page(1) lacks a section"
    cp "$work/$page.txt" "$artifacts/$page.1.txt"
done
# Every option the programs' own help names has its entry in the manual's
# OPTIONS section, and every vellicor-cli command one in COMMANDS.
describes() # page section name: whether the section has an entry for the name
{
    sed -n "/^$2/,/^[A-Z]/p" "$work/$1.txt" | contains -E -e "^       (-[a-z], )?$3( |\$)"
}
for topic in "" analyze export params; do
    # shellcheck disable=SC2086
    for option in $(vellicor-cli $topic --help | grep -o -e '--[a-z][a-z-]*[a-z]' | sort -u); do
        describes vellicor-cli OPTIONS "$option" || fail "vellicor-cli(1) does not describe $option of ${topic:-the program}"
    done
    [ -z "$topic" ] || describes vellicor-cli COMMANDS "$topic" || fail "vellicor-cli(1) does not describe $topic"
done
for option in $(vellicor --help | grep -o -e '--[a-z]\+' | sort -u); do
    describes vellicor OPTIONS "$option" || fail "vellicor(1) does not describe $option"
done
for code in 0 1 2 3 130; do
    grep -A 40 '^EXIT STATUS' "$work/vellicor-cli.txt" | contains "^       $code\b" || fail "vellicor-cli(1) does not explain exit code $code"
done

[ -f /usr/share/icons/hicolor/scalable/apps/vellicor.svg ] || fail "no scalable icon"
for size in 16 22 24 32 48 64 128 256; do
    icon=/usr/share/icons/hicolor/${size}x${size}/apps/vellicor.png
    [ "$(identify -format '%wx%h' "$icon" 2> /dev/null)" = "${size}x${size}" ] || fail "$icon is not a ${size}x${size} image"
done

copyright=/usr/share/doc/vellicor/copyright
head -n1 "$copyright" | contains -x 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    || fail "the copyright file is not in the machine-readable format"
licenceOf() # Files pattern: the License field of its stanza in the copyright file
{
    awk -v files="Files: $1" '$0 == files { found = 1; next } /^$/ { found = 0 } found && /^License:/ { print; exit }' "$copyright"
}
[ "$(licenceOf '*')" = "License: GPL-3+" ] || fail "Vellicor's files are not GPL-3+ in the copyright file"
[ "$(licenceOf 'juce/*')" = "License: GPL-3" ] || fail "JUCE is not GPL-3 in the copyright file"
grep -q '"/usr/share/common-licenses/GPL-3"' "$copyright" || fail "the copyright file does not point at the GPL's text"
# lintian parses a machine-readable copyright file only in a source package:
# this one in a source package of nothing else, with a file for each of its
# Files patterns, so that lintian judges the copyright file alone.
dep5=$work/copyright-check/vellicor-$version
mkdir -p "$dep5/debian/source"
cp "$copyright" "$dep5/debian/copyright"
zcat /usr/share/doc/vellicor/changelog.gz > "$dep5/debian/changelog"
printf '3.0 (native)\n' > "$dep5/debian/source/format"
printf '#!/usr/bin/make -f\nbuild build-arch build-indep binary binary-arch binary-indep clean:\n' > "$dep5/debian/rules"
chmod +x "$dep5/debian/rules"
cat > "$dep5/debian/control" << EOF
Source: vellicor
Section: sound
Priority: optional
Maintainer: $(dpkg-deb --field "$deb" Maintainer)
Standards-Version: 4.6.2
Rules-Requires-Root: no

Package: vellicor
Architecture: any
Description: $(dpkg-deb --field "$deb" Description | head -n1)
 The copyright file of the vellicor package, for lintian's checks of it.
EOF
sed -n 's/^Files: *//p' "$copyright" | tr ' ' '\n' | grep '/' | while read -r pattern; do
    mkdir -p "$dep5/${pattern%/*}" && touch "$dep5/${pattern%/*}/file"
done
(cd "$dep5/.." && dpkg-source -b "vellicor-$version" > "$work/dpkg-source.log" 2>&1) || fail "dpkg-source: $(cat "$work/dpkg-source.log")"
lintian --tag-display-limit 0 "$work/copyright-check/vellicor_$version.dsc" > "$artifacts/lintian-copyright.txt" 2>&1 || true
grep -q '^[EW]: ' "$artifacts/lintian-copyright.txt" && fail "lintian on the copyright file: $(cat "$artifacts/lintian-copyright.txt")"
zcat /usr/share/doc/vellicor/changelog.gz | sed -n 1p | contains "^vellicor ($version) " || fail "the changelog does not start with $version"

completion=/usr/share/bash-completion/completions/vellicor-cli
offered() # words...: what completing the last word offers
{
    mkdir -p "$work/empty"
    # compopt works only inside a completion bash itself runs: a no-op here.
    (cd "$work/empty" && bash -c 'source /usr/share/bash-completion/bash_completion; source "$1"; shift
             compopt() { :; }
             COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
             _vellicor_cli vellicor-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
             printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@")
}
[ "$(offered vellicor-cli ex)" = export ] || fail "completion of a command: $(offered vellicor-cli ex)"
[ "$(offered vellicor-cli export a.wav b.wav --bits "" | tr '\n' ' ')" = "16 24 32 " ] || fail "completion of --bits"
[ "$(offered vellicor-cli export a.wav b.wav --d)" = --dither ] || fail "completion of --dither"
[ "$(offered vellicor-cli params masterV)" = "masterVolumeDb=" ] || fail "completion of a parameter name"
# The names completed and those in the manual are the ones the tool knows.
vellicor-cli params | sed 's/ = .*//' | sort > "$work/names.txt"
offered vellicor-cli params "" | sed 's/=$//' | sort > "$work/offered.txt"
diff "$work/names.txt" "$work/offered.txt" > "$work/names.diff" \
    || fail "completion offers other parameter names than vellicor-cli knows: $(cat "$work/names.diff")"
for name in $(sed 's/\[.*//' "$work/names.txt" | sort -u); do
    grep -q -e "\b$name\b" "$work/vellicor-cli.txt" || fail "vellicor-cli(1) does not name the parameter $name"
done

# Removal leaves nothing of the package behind.
apt-get remove --purge -y -qq -o DPkg::Lock::Timeout=300 vellicor > "$work/apt-remove.log" 2>&1 \
    || fail "apt-get remove --purge: $(cat "$work/apt-remove.log")"
installed=no
dpkg-query -W -f '${Status}' vellicor 2> /dev/null | contains "installed" && fail "dpkg still lists vellicor"
while read -r path; do
    [ ! -e "$path" ] && [ ! -L "$path" ] || fail "$path is left after removal"
done < "$work/packaged.txt"
# (/usr/local is not the package's: a "cmake --install" by hand may live there.)
left=$(find /usr /etc /var/lib/dpkg/info -path /usr/local -prune -o -iname '*vellicor*' -print 2> /dev/null || true)
[ -z "$left" ] || fail "left after removal: $left"
echo "PASS"
