#!/usr/bin/env bash
# Installs the build into a temporary prefix, as a user installs Tovi, and checks what the desktop and
# the programs find there: both programs in bin, a valid menu entry with its icon, every script file of
# the installed resources parsing, and the installed program running from elsewhere without --resources.
# Usage: installed_app_test.sh BUILD_DIR CMAKE
set -euo pipefail
build="$1"
cmake="$2"
prefix=$(mktemp -d)
elsewhere=$(mktemp -d)
trap 'rm -rf "$prefix" "$elsewhere"' EXIT

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

failed=0
for file in bin/tovi bin/tovi-script share/applications/tovi.desktop \
  share/icons/hicolor/scalable/apps/tovi.svg share/tovi/resources/index_output.html \
  share/tovi/resources/page/tovi.js share/tovi/resources/jquery.js; do
  [[ -e "$prefix/$file" ]] || { echo "not installed: $file"; failed=1; }
done
for program in bin/tovi bin/tovi-script; do
  [[ -x "$prefix/$program" ]] || { echo "not executable: $program"; failed=1; }
done
((failed == 0)) || exit 1

desktop-file-validate "$prefix/share/applications/tovi.desktop"
grep -qx 'Exec=tovi' "$prefix/share/applications/tovi.desktop"
grep -qx 'Icon=tovi' "$prefix/share/applications/tovi.desktop"
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/tovi.svg"

mapfile -t scripts < <(find "$prefix/share/tovi/resources" -name '*.php' | sort)
if ((${#scripts[@]} != 14)); then
  echo "expected the 14 script files, found ${#scripts[@]}"
  exit 1
fi
"$prefix/bin/tovi-script" check "${scripts[@]}"

# From another folder, with no resources named: the installed ones beside bin.
cd "$elsewhere"
XDG_DATA_HOME="$elsewhere/data" "$prefix/bin/tovi-script" run --timeout 60 >/dev/null
for database in main.db ToviCinema.db ToviTV.db; do
  [[ -f "$elsewhere/data/tovi/$database" ]] || { echo "the installed program did not open $database"; exit 1; }
done
echo "installed and runs"
