#!/usr/bin/env bash
# The README's maps of the toolbox are computed from the sources, so they
# cannot drift from them: which toolbox folder includes headers of which
# (from the '#include "toolbox/<folder>/..."' and '#include "platform/..."'
# lines), and which files outside the mac/ folders include platform/ headers.
# Each map stands in README.md between its two marker comments. The layout
# table, written by hand, must have a row for every top folder of the tree,
# and platform/ must include nothing of the toolbox, as the README says.
#
#   check_readme_maps.sh           compares and fails with the difference
#   check_readme_maps.sh --print   prints the maps as they should stand
#   check_readme_maps.sh --update  writes them into README.md
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

readme=README.md
include_line='^[[:space:]]*#[[:space:]]*include[[:space:]]*"'

toolbox_folders() {
    find toolbox -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | LC_ALL=C sort
}

sources_of() {
    find "$1" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \) -print0
}

# One row a folder: the other toolbox folders it includes, then platform/.
include_table() {
    echo '| folder | includes headers of |'
    echo '|---|---|'
    local folder
    while IFS= read -r folder; do
        local reached
        reached="$(sources_of "toolbox/$folder" | xargs -0 -r grep -hoE "${include_line}(toolbox/[A-Za-z0-9_]+|platform)/" \
            | sed -E 's/.*"//; s#^toolbox/##; s#/$##' | grep -vx "$folder" | LC_ALL=C sort -u || true)"
        local cells=() other has_platform=0
        while IFS= read -r other; do
            [[ -z $other ]] && continue
            if [[ $other == platform ]]; then has_platform=1; else cells+=("\`$other/\`"); fi
        done <<<"$reached"
        [[ $has_platform == 1 ]] && cells+=("\`platform/\`")
        local joined=""
        local cell
        for cell in "${cells[@]}"; do joined+="${joined:+, }$cell"; done
        echo "| \`$folder/\` | ${joined:-nothing} |"
    done < <(toolbox_folders)
}

# One row a folder: its files outside mac/ that include a platform/ header.
platform_callers() {
    echo '| folder | files outside `mac/` that include `platform/` headers |'
    echo '|---|---|'
    local folder
    while IFS= read -r folder; do
        local files
        files="$(sources_of "toolbox/$folder" | xargs -0 -r grep -lE "${include_line}platform/" \
            | grep -v '/mac/' | sed "s#^toolbox/$folder/##" | LC_ALL=C sort || true)"
        [[ -z $files ]] && continue
        local joined="" file
        while IFS= read -r file; do joined+="${joined:+, }\`$file\`"; done <<<"$files"
        echo "| \`$folder/\` | $joined |"
    done < <(toolbox_folders)
}

# The lines of README.md between <!-- $1:begin --> and <!-- $1:end -->.
current() {
    awk -v begin="<!-- $1:begin -->" -v end="<!-- $1:end -->" '
        $0 == end { inside = 0 }
        inside { print }
        $0 == begin { inside = 1; found = 1 }
        END { if (!found) exit 1 }' "$readme"
}

# README.md with the block $1 replaced by the file $2.
replaced() {
    awk -v begin="<!-- $1:begin -->" -v end="<!-- $1:end -->" -v with="$2" '
        $0 == end { inside = 0 }
        !inside { print }
        $0 == begin { inside = 1; while ((getline line < with) > 0) print line }' "$readme"
}

maps=(include-table platform-callers)
generate() {
    case $1 in
        include-table) include_table ;;
        platform-callers) platform_callers ;;
    esac
}

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

case "${1:-}" in
    --print)
        for map in "${maps[@]}"; do
            echo "<!-- $map:begin -->"; generate "$map"; echo "<!-- $map:end -->"
        done
        exit 0 ;;
    --update)
        for map in "${maps[@]}"; do
            if ! grep -qxF "<!-- $map:begin -->" "$readme" || ! grep -qxF "<!-- $map:end -->" "$readme"; then
                echo "README.md lacks the <!-- $map:begin --> or <!-- $map:end --> marker" >&2
                exit 1
            fi
            generate "$map" >"$work/$map"
            replaced "$map" "$work/$map" >"$work/readme"
            cat "$work/readme" >"$readme"
        done
        exit 0 ;;
    "") ;;
    *) echo "usage: $0 [--print | --update]" >&2; exit 2 ;;
esac

status=0
maps_differ=0
for map in "${maps[@]}"; do
    generate "$map" >"$work/expected"
    if ! current "$map" >"$work/actual"; then
        echo "README.md has no <!-- $map:begin --> marker"
        status=1
        continue
    fi
    if ! diff -u --label "README.md ($map)" --label "the sources" "$work/actual" "$work/expected"; then
        maps_differ=1
    fi
done
if [[ $maps_differ != 0 ]]; then
    echo "README.md's maps differ from the sources: bash scripts/check_readme_maps.sh --update rewrites them."
    status=1
fi
# The README says platform/ uses nothing of the toolbox.
while IFS= read -r hit; do
    echo "platform/ includes the toolbox, which README.md denies: $hit"
    status=1
done < <(sources_of platform | xargs -0 -r grep -HnE "${include_line}toolbox/" || true)

# The layout table is written by hand, but every top folder of the tree has
# a row in it.
layout="$(awk '/^## Layout$/ { inside = 1; next } /^#/ { inside = 0 } inside' "$readme")"
while IFS= read -r top; do
    if [[ $layout != *"\`$top/"* ]]; then
        echo "README.md's layout table has no row for $top/: add one."
        status=1
    fi
done < <(find . -mindepth 1 -maxdepth 1 -type d ! -name '.*' ! -name build -printf '%f\n' | LC_ALL=C sort)
exit "$status"
