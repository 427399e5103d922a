#!/usr/bin/env bash
# Writes NAME.gz and NAME.br beside each file of the page's folder that
# compresses, once per build, so kx-server hands out the smallest form a
# browser takes without compressing anything while it serves.
#   tools/server/precompress.sh build-web/site
set -euo pipefail
site=${1:?usage: precompress.sh SITE_FOLDER}
[ -d "$site" ] || { echo "precompress.sh: no folder $site" >&2; exit 1; }
command -v brotli >/dev/null || { echo "precompress.sh: brotli is not installed" >&2; exit 1; }
find "$site" -type f \( -name '*.html' -o -name '*.js' -o -name '*.wasm' -o -name '*.css' -o -name '*.svg' \
    -o -name '*.ico' -o -name '*.json' -o -name '*.txt' \) -print0 |
while IFS= read -r -d '' file; do
    # Only what changed since its forms were made.
    if [ ! "$file.gz" -nt "$file" ] || [ ! "$file.br" -nt "$file" ]; then
        # Written aside and moved, so the server never reads half a form.
        gzip -9nc "$file" >"$file.gz.tmp" && mv -f "$file.gz.tmp" "$file.gz"
        # brotli gives its output the file's time cut to the second, which
        # would make the form look older than the file.
        brotli -q 11 -f -o "$file.br.tmp" "$file" && touch "$file.br.tmp" && mv -f "$file.br.tmp" "$file.br"
    fi
done
