#!/usr/bin/env bash
# The platform rule: only platform/ includes the operating system's headers
# (POSIX, glibc, Linux, and the C library's <name.h> forms; the toolbox uses
# the <cname> forms of standard C++). Tests and benchmarks may include what
# they need. Prints each offending line and
# fails when there is one.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

folders=(toolbox tools updater open pagelens photodock taskroster plugin_api)

# Files that still include a system header, each with the reason.
allowed=(
)

posix='aio|cpio|dirent|dlfcn|fcntl|fmtmsg|fnmatch|ftw|glob|grp|iconv|langinfo|libgen|monetary|mqueue|ndbm|netdb|nl_types|poll|pthread|pwd|regex|sched|search|semaphore|spawn|strings|stropts|syslog|tar|termios|trace|ulimit|unistd|utime|utmp|utmpx|wordexp'
glibc='alloca|elf|endian|err|error|execinfo|features|getopt|ifaddrs|link|malloc|mntent|paths|shadow|ucontext|xlocale'
clib='assert|complex|ctype|errno|fenv|float|inttypes|iso646|limits|locale|math|setjmp|signal|stdalign|stdarg|stdatomic|stdbool|stddef|stdint|stdio|stdlib|stdnoreturn|string|tgmath|threads|time|uchar|wchar|wctype'
pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*<((${posix}|${glibc}|${clib})\\.h|(sys|arpa|net|netinet|linux|asm|bits|gnu|scsi|mach)/[^>]*)>"

existing=()
for folder in "${folders[@]}"; do
    [[ -d $folder ]] && existing+=("$folder")
done

status=0
while IFS= read -r hit; do
    file="${hit%%:*}"
    skip=0
    for entry in "${allowed[@]}"; do
        [[ $file == "$entry" ]] && skip=1
    done
    if [[ $skip == 0 ]]; then
        echo "platform rule: $hit"
        status=1
    fi
done < <(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.c' "$pattern" "${existing[@]}" || true)

if [[ $status != 0 ]]; then
    echo "Only platform/ includes system headers: put the call behind a platform/ stand-in or use standard C++."
fi
exit "$status"
