#!/bin/sh
# SPDX-License-Identifier: MIT
# Makes the web viewer page: page.html with the module (base64) and the
# script put in place of their marker lines. Usage: page.sh PAGE SCRIPT WASM
page=$1 script=$2 wasm=$3
# Nothing in the script may end its element early.
if grep -qi -e '</script' -e '<!--' "$script"; then
    echo "page.sh: $script holds </script or <!--" >&2
    exit 1
fi
while IFS= read -r line; do
    case $line in
    @VIEWER@) base64 -w 0 "$wasm" && echo ;;
    @SCRIPT@) cat "$script" ;;
    *) printf '%s\n' "$line" ;;
    esac
done <"$page"
