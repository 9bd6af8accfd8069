#!/bin/sh
# SPDX-License-Identifier: MIT
# What a built viewer asks of the system it lands on: no glibc symbol newer
# than 2.34 and no libgcc_s symbol newer than GCC_7.0.0 (what RHEL 9, the
# oldest system of that glibc, has), and no library but libc, libm, libgcc_s
# and the dynamic loader. A dependency that raises the floor fails here, not
# on a friend's machine.
# Usage: floor.sh OBJDUMP PROGRAM...
objdump=$1
shift
status=0
for program in "$@"; do
    symbols=$("$objdump" -T "$program") || { echo "$program: $objdump -T failed"; status=1; continue; }
    libraries=$("$objdump" -p "$program" | awk '$1 == "NEEDED" { print $2 }')
    report=$(printf '%s\n' "$symbols" | awk '
        # a.b.c against x.y.z, numerically
        function newer(v, limit,    a, b, i, n) {
            n = split(v, a, ".")
            split(limit, b, ".")
            for (i = 1; i <= 3; i++) {
                if (a[i] + 0 > b[i] + 0) return 1
                if (a[i] + 0 < b[i] + 0) return 0
            }
            return 0
        }
        {
            for (i = 1; i < NF; i++) if ($i ~ /^\(.*\)$/) break
            if (i >= NF) next
            version = substr($i, 2, length($i) - 2)
            name = $NF
            if (version ~ /^GLIBC_[0-9.]+$/) {
                if (newer(substr(version, 7), "2.34")) print name " needs " version
            } else if (version ~ /^GCC_[0-9.]+$/) {
                if (newer(substr(version, 5), "7.0.0")) print name " needs " version
            } else {
                print name " needs " version ", from a library the viewer must not need"
            }
        }')
    for library in $libraries; do
        case $library in
        libc.so.6 | libm.so.6 | libgcc_s.so.1 | ld-linux-x86-64.so.2 | ld-linux-aarch64.so.1) ;;
        *) report="$report
needs the library $library" ;;
        esac
    done
    if [ -n "$(printf '%s' "$report" | tr -d '\n')" ]; then
        printf '%s:\n%s\n' "$program" "$report" | sed '/^$/d'
        status=1
    else
        newest=$(printf '%s\n' "$symbols" | grep -o '(GLIBC_[0-9.]*)' | tr -d '()' | sort -uV | tail -1)
        echo "$program: $newest at most; needs" $libraries
    fi
done
exit $status
