#!/bin/sh
# Runs a program from inside a temporary application bundle whose Info.plist
# selects the toolbox heaps ("MemoryAllocator" = "vemo"), so that the process
# memory manager, which reads the nearest enclosing bundle's Info.plist before
# main, serves every raw block from the heaps.
#   run_in_bundle.sh <program> [arguments...]
# The program sees VEMO_EXPECT_HEAP_MODE=1, so that a test can tell a bundle
# that failed to select the heaps. The bundle is removed afterwards; the exit
# status is the program's.
set -eu
program=$1
shift
name=$(basename "$program")
root=$(mktemp -d "${TMPDIR:-/tmp}/vemo-heapmode-XXXXXX")
trap 'rm -rf "$root"' EXIT
trap 'exit 130' INT TERM
bundle="$root/$name.app"
mkdir -p "$bundle/Contents/MacOS"
cp "$program" "$bundle/Contents/MacOS/$name"
cat > "$bundle/Contents/Info.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>CFBundleExecutable</key>
    <string>$name</string>
    <key>MemoryAllocator</key>
    <string>vemo</string>
</dict>
</plist>
PLIST
status=0
VEMO_EXPECT_HEAP_MODE=1 "$bundle/Contents/MacOS/$name" "$@" || status=$?
exit "$status"
