#!/usr/bin/env bash
# Updates a sample application bundle end to end with the built updater: a
# caller process that quits, the swap, the relaunch through the open program,
# the backup in the Trash, then the run's log file. Called by scripts/demo.sh
# with the build folder.
set -euo pipefail
build="$(cd "${1:-build/release}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The demo's own Trash, so the user's is left alone.
export XDG_DATA_HOME="$work/data"

# A bundle of the sample application in version $2 at $1; its executable
# notes each start in $work/started.
make_bundle() {
    mkdir -p "$1/Contents/MacOS" "$1/Contents/Resources"
    cat >"$1/Contents/Info.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
<key>CFBundleExecutable</key><string>Sample</string>
<key>CFBundleShortVersionString</key><string>$2</string>
</dict>
</plist>
PLIST
    printf '#!/bin/sh\necho "Sample %s started with: $*" >>"%s"\n' "$2" "$work/started" >"$1/Contents/MacOS/Sample"
    chmod 755 "$1/Contents/MacOS/Sample"
    echo "Sample, version $2" >"$1/Contents/Resources/readme.txt"
}

make_bundle "$work/Applications/Sample.app" 1.0
make_bundle "$work/Downloads/Sample.app" 2.0
echo "-- installed: $(cat "$work/Applications/Sample.app/Contents/Resources/readme.txt")"

# The caller: the running application, which quits once told to.
sleep 2 &
caller=$!
echo "-- updater --pid=$caller --caller-log=1 --log-dir=... Applications/Sample.app Downloads/Sample.app"
status=0
"$build/updater/updater" --pid="$caller" --caller-log=1 --log-dir="$work/logs" --restart-headless \
    "$work/Applications/Sample.app" "$work/Downloads/Sample.app" || status=$?
echo "-- exit status: $status"
wait "$caller" || true

for _ in $(seq 50); do
    [[ -s "$work/started" ]] && break
    sleep 0.1
done
echo "-- installed: $(cat "$work/Applications/Sample.app/Contents/Resources/readme.txt")"
echo "-- relaunched: $(cat "$work/started" 2>/dev/null || echo nothing)"
echo "-- in the Trash: $(ls "$XDG_DATA_HOME/Trash/files" 2>/dev/null | tr '\n' ' ')"
echo "-- log file:"
cat "$work"/logs/*_1.txt
