#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Gives every source file of ours its one-line licence identifier, in the
# comment form of its type:
#
#   C++ sources and headers              // SPDX-License-Identifier: GPL-3.0-or-later   (line 1)
#   CMake, shell, Python, completion,    # SPDX-License-Identifier: GPL-3.0-or-later    (line 1, or
#   suppressions, dictionaries, desktop                                                   after a #! line)
#   entry, .gitignore, .clang-format
#   manual pages (troff)                 .\" SPDX-License-Identifier: GPL-3.0-or-later  (line 1)
#   SVG                                  <!-- SPDX-License-Identifier: GPL-3.0-or-later -->
#   AppStream metadata                   <!-- SPDX-License-Identifier: FSFAP -->  (its metadata_license)
#
# The line goes after a "#!" line, an XML declaration or a troff preprocessor
# line, and after a Python encoding line that follows a "#!" line. Files that
# already have it are left as they are, so running the script again changes
# nothing. Left alone: data the programs and tests read (fuzz/corpus/,
# tests/data/), binary files, the README (it states the licence itself),
# JSON (no comments), the Debian changelog and copyright templates (their
# formats have no place for it), and anything in a build folder.
#
# The files are those git knows in ROOT (tracked, and new ones not ignored),
# or every file under ROOT outside .git and build* folders when ROOT is not
# a git checkout.
#
# Usage: add-spdx-headers.sh [--check] [ROOT]
#   (default ROOT: the checkout this script is in)
#   --check  changes nothing; lists the files that lack the line and exits
#            with 1 if there are any.
set -euo pipefail

check=no
if [ "${1:-}" = --check ]; then
    check=yes
    shift
fi
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$root"

identifier="SPDX-License-Identifier: GPL-3.0-or-later"

# The line a file of ours carries, or nothing for a file that carries none.
headerFor() # path
{
    case "$1" in
        fuzz/corpus/* | tests/data/* | build*/* | */build*/*) ;;
        *.cpp | *.h | *.c | *.cc | *.hpp) echo "// $identifier" ;;
        CMakeLists.txt | */CMakeLists.txt | *.cmake) echo "# $identifier" ;;
        *.sh | *.py | *.bash-completion | *.supp | *.dict | *.desktop | .gitignore | */.gitignore | .clang-format | .ci/run)
            echo "# $identifier" ;;
        *.1) echo ".\\\" $identifier" ;;
        *.metainfo.xml) echo "<!-- SPDX-License-Identifier: FSFAP -->" ;;
        *.svg) echo "<!-- $identifier -->" ;;
        *)
            # Any other script: by its "#!" line.
            if [ "$(head -c 2 "$1")" = "#!" ]; then
                echo "# $identifier"
            fi
            ;;
    esac
}

# The line number the header goes on.
positionFor() # path
{
    local first second
    first=$(head -n 1 "$1")
    second=$(head -n 2 "$1" | tail -n +2)

    case "$first" in
        "#!"*)
            if [[ $second =~ ^#.*coding[:=] ]]; then
                echo 3
            else
                echo 2
            fi
            ;;
        "<?xml"* | "'\\\""*) echo 2 ;;
        *) echo 1 ;;
    esac
}

listFiles()
{
    if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
        git ls-files -z --cached --others --exclude-standard
    else
        find . -path ./.git -prune -o -path './build*' -prune -o -type f -printf '%P\0'
    fi
}

missing=0
checked=0
changed=0

while IFS= read -r -d '' path; do
    [ -f "$path" ] && [ ! -L "$path" ] || continue
    header=$(headerFor "$path")
    [ -n "$header" ] || continue
    checked=$((checked + 1))
    position=$(positionFor "$path")

    if [ "$(sed -n "${position}p" "$path")" = "$header" ]; then
        continue
    fi

    if [ "$check" = yes ]; then
        echo "no licence line ($header) on line $position: $path"
        missing=$((missing + 1))
        continue
    fi

    temporary=$(mktemp)
    # The header through the environment: awk -v would read its backslash as an escape.
    HEADER=$header awk -v position="$position" \
        'NR == position { print ENVIRON["HEADER"] } { print } END { if (NR < position) print ENVIRON["HEADER"] }' \
        "$path" > "$temporary"
    # Written through the file, so that its mode stays.
    cat "$temporary" > "$path"
    rm -f "$temporary"
    changed=$((changed + 1))
done < <(listFiles)

if [ "$check" = yes ]; then
    if [ "$missing" -gt 0 ]; then
        echo "$missing of $checked files of ours lack their licence line: bash scripts/add-spdx-headers.sh adds it"
        exit 1
    fi
    echo "all $checked files of ours carry their licence line"
else
    echo "licence line added to $changed of $checked files of ours"
fi
