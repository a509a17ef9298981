#!/usr/bin/env bash
# The installed project as an outside project sees it: installs the build
# folder into a temporary prefix, checks that the programs, the plug-in
# bundles, the toolbox with its headers and its CMake package are there, then
# configures, builds and runs the outside project against the prefix alone
# and compares what it prints.
#   install_and_build.sh <cmake> <build folder> <outside project>
#                        <library folder> <generator> <C++ compiler> [<link flags>]
# The link flags are the build's own (the sanitizers' runtimes).
set -euo pipefail
cmake=$1
build=$2
outside=$3
libdir=$4
generator=$5
compiler=$6
linkflags=${7:-}

root=$(mktemp -d "${TMPDIR:-/tmp}/vemo-install-XXXXXX")
trap 'rm -rf "$root"' EXIT
trap 'exit 130' INT TERM
prefix=$root/prefix

# Runs a step quietly; shows its output when it fails.
step() {
    local what=$1
    shift
    if ! "$@" >"$root/step.log" 2>&1; then
        cat "$root/step.log"
        echo "install test: $what failed"
        exit 1
    fi
}

step "the install" "$cmake" --install "$build" --prefix "$prefix"

status=0
for file in \
    bin/updater bin/open bin/pagelens \
    "$libdir"/vemo/plugins/photodock.bundle/Contents/Info.plist \
    "$libdir"/vemo/plugins/photodock.bundle/Contents/MacOS/photodock \
    "$libdir"/vemo/plugins/taskroster.bundle/Contents/Info.plist \
    "$libdir"/vemo/plugins/taskroster.bundle/Contents/MacOS/taskroster \
    "$libdir"/libvemo_toolbox.a "$libdir"/libvemo_platform.a \
    "$libdir"/cmake/vemo/vemoConfig.cmake "$libdir"/cmake/vemo/vemoConfigVersion.cmake \
    "$libdir"/cmake/vemo/vemoTargets.cmake; do
    if [[ ! -s $prefix/$file ]]; then
        echo "install test: $file is not installed"
        status=1
    fi
done
# Every header of the toolbox and of the platform layer, in its folder.
source=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
while IFS= read -r header; do
    if ! cmp -s "$source/$header" "$prefix/include/$header"; then
        echo "install test: $header is not installed as it is in the sources"
        status=1
    fi
done < <(cd "$source" && find toolbox platform -maxdepth 1 -name '*.h' && find toolbox -mindepth 2 -name '*.h')
# What pagelens and the plug-ins stand on is no part of the toolbox.
for folder in include/platform/pagelens include/platform/plugins include/platform/charsets; do
    if [[ -e $prefix/$folder ]]; then
        echo "install test: $folder is installed"
        status=1
    fi
done
[[ $status == 0 ]] || exit 1

step "configuring the outside project" \
    "$cmake" -S "$outside" -B "$root/build" -G "$generator" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CXX_COMPILER="$compiler" \
        -DCMAKE_EXE_LINKER_FLAGS="$linkflags" \
        -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
# The package comes from the prefix, not from an installation elsewhere.
found=$(sed -n 's/^vemo_DIR:PATH=//p' "$root/build/CMakeCache.txt")
if [[ $found != "$prefix/$libdir/cmake/vemo" ]]; then
    echo "install test: the outside project found vemo in '$found'"
    exit 1
fi
step "building the outside project" "$cmake" --build "$root/build"

expected='json {"name":"vémo","list":[1,2.5,true,null]}
bag size 3'
outside_status=0
output=$("$root/build/outside" 2>&1) || outside_status=$?
if [[ $outside_status != 0 || $output != "$expected" ]]; then
    echo "install test: the outside program ended with status $outside_status, printing"
    echo "$output"
    echo "instead of"
    echo "$expected"
    exit 1
fi
echo "$output"
