#!/bin/sh
# The installer's round trip under Wine: makes the installer with CPack's NSIS generator in a
# cross build, then, in a fresh prefix of its own, installs it silently for one user, uses the
# installed koru-sweep.exe, installs it again over itself (and over an earlier installer, when
# given one) and uninstalls it, checking that the user's settings, PATH and other programs' keys
# come through, and that nothing of the program is left. Then the same for user PATHs of several
# lengths, around the 1,024 characters where NSIS's own strings end. The prefix's server is
# started and stopped here, so that no Wine process outlives the script.
#
#   scripts/windows-installer.sh BUILD REFERENCE SWEEP-ARGS...
#     BUILD        the cross build (scripts/windows.sh's build-win)
#     REFERENCE    the Linux koru-sweep's results file for SWEEP-ARGS, which the installed
#                  koru-sweep.exe must write byte for byte
#   KORU_INSTALLER=...            test this installer instead of making one in BUILD
#   KORU_PREVIOUS_INSTALLER=...   an earlier version's installer to upgrade from
#   KORU_PATH_LENGTHS="0 1000"    the PATH lengths to try (default below)
set -eu
[ $# -ge 2 ] || { echo "usage: $0 BUILD REFERENCE SWEEP-ARGS..." >&2; exit 2; }
build=$(cd "$1" && pwd)
reference=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
shift 2
[ -f "$reference" ] || { echo "$0: no reference results $reference" >&2; exit 2; }
path_lengths=${KORU_PATH_LENGTHS:-0 1000 1023 1024 2047 8000}

if [ -n "${KORU_INSTALLER:-}" ]; then
  installer=$(cd "$(dirname "$KORU_INSTALLER")" && pwd)/$(basename "$KORU_INSTALLER")
else
  rm -f "$build"/KoruControl-*-win64.exe
  (cd "$build" && cpack -G NSIS)
  installer=$(ls "$build"/KoruControl-*-win64.exe)
fi
printf '%s\n' "installer: $(basename "$installer"), $(wc -c <"$installer") bytes"

tmp=$(mktemp -d)
export WINEPREFIX="$tmp/prefix" WINEARCH=win64 WINEDEBUG=-all
# No prompts for Wine's .NET and HTML engines, and no menu entries or file types of the host's
# desktop made from the installer's shortcut and "Open with" keys.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  status=$?
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  rm -rf "$tmp"
  exit $status
}
trap cleanup EXIT INT TERM
mkdir -p "$WINEPREFIX"
wineserver -p >/dev/null 2>&1 </dev/null
wineboot -i >"$tmp/wineboot.log" 2>&1 </dev/null

clsid="{6B1D2C0E-4F7A-4E55-9C1B-2A7D3E8F0C11}"
engine_key="HKCU\\Software\\Classes\\CLSID\\$clsid"
uninstall_key="HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KoruControl"
app_key="HKCU\\Software\\Classes\\Applications\\KoruControl.exe"
settings_key="HKCU\\Software\\Corvane\\KoruControl\\ControlForm"
other_key="HKCU\\Software\\Corvane\\OtherProgram"
other_class="HKCU\\Software\\Classes\\CLSID\\{0F0E0D0C-0B0A-0908-0706-050403020100}"
csv_key="HKCU\\Software\\Classes\\.csv"
ini_key="HKCU\\Software\\Classes\\.ini"
other_path='C:\Other\bin'
fail() { printf '%s\n' "installer: $*" >&2; exit 1; }
has_key() { wine reg query "$1" </dev/null >/dev/null 2>&1; }
# value KEY NAME: "TYPE DATA" of a value (NAME "" for the key's default), the data as reg shows
# it; nothing when there is no such value.
value() {
  if [ -z "$2" ]; then
    shown='(Default)'
    out=$(wine reg query "$1" /ve </dev/null 2>/dev/null) || return 0
  else
    shown=$2
    out=$(wine reg query "$1" /v "$2" </dev/null 2>/dev/null) || return 0
  fi
  printf '%s\n' "$out" | tr -d '\r' | awk -v name="$shown" '
    index($0, "    " name "    REG_") == 1 {
      rest = substr($0, length(name) + 9)
      type = rest; sub(/ .*/, "", type)
      print type " " substr(rest, length(type) + 5)
      exit
    }'
}
user_path() { value 'HKCU\Environment' Path; }
# set_path PATH [TYPE]: the user's PATH, REG_EXPAND_SZ unless TYPE says otherwise; none when empty.
set_path() {
  if [ -z "$1" ]; then
    wine reg delete 'HKCU\Environment' /v Path /f </dev/null >/dev/null 2>&1 || true
  else
    wine reg add 'HKCU\Environment' /v Path /t "${2:-REG_EXPAND_SZ}" /d "$1" /f </dev/null >/dev/null 2>&1
  fi
}

install_program() {
  wine "$installer" /S </dev/null
  installed=$(find "$WINEPREFIX/drive_c/users" -type d -path '*/AppData/Local/Programs/KoruControl' | head -n 1)
  [ -n "$installed" ] || fail "nothing installed below AppData\\Local\\Programs"
  bin_dir="$(value "$uninstall_key" InstallLocation | sed 's/^REG_SZ //')\\bin"
}
# The uninstaller copies itself away and returns at once; wait for its folder and key to go.
uninstall_program() {
  wine "$installed/Uninstall.exe" /S </dev/null
  for i in $(seq 1 60); do
    [ -e "$installed" ] || has_key "$uninstall_key" || break
    sleep 1
  done
  [ ! -e "$installed" ] || fail "the uninstaller left $(find "$installed" | tr '\n' ' ')"
}

# ---- Install, use, reinstall and uninstall, beside another program's keys and the user's own.
wine reg add "$other_key" /v Keep /d yes /f </dev/null >/dev/null 2>&1
wine reg add "$other_class\\InprocServer32" /ve /d 'C:\Other\other.dll' /f </dev/null >/dev/null 2>&1
wine reg add "$csv_key" /ve /d 'OtherProgram.csv' /f </dev/null >/dev/null 2>&1
set_path "$other_path"
if [ -n "${KORU_PREVIOUS_INSTALLER:-}" ]; then
  wine "$KORU_PREVIOUS_INSTALLER" /S </dev/null
  printf '%s\n' "installer: installed the earlier $(basename "$KORU_PREVIOUS_INSTALLER")"
fi
# A setting as the program keeps it, from the earlier version or an earlier run.
wine reg add "$settings_key" /v Left /t REG_DWORD /d 120 /f </dev/null >/dev/null 2>&1

install_program
for f in bin/koru-sweep.exe bin/koru_sim_engine.dll LICENSE.txt README.txt Uninstall.exe; do
  [ -f "$installed/$f" ] || fail "$f is missing from the installed folder"
done
printf '%s\n' "installer: /S installed $(cd "$installed" && find . -type f | sort | tr '\n' ' ')"
value "$engine_key\\InprocServer32" "" | grep -q 'koru_sim_engine.dll' || fail "the engine is not registered for the user"
[ "$(user_path)" = "REG_EXPAND_SZ $other_path;$bin_dir" ] || fail "the user's PATH is '$(user_path)'"
printf '%s\n' "installer: the user's PATH is now $(user_path | cut -d' ' -f2-)"

# The window's shortcut and "Open with" entries, once the build has the window.
shortcut=$(find "$WINEPREFIX/drive_c/users" -path '*/Start Menu/Programs/KoruControl.lnk' | head -n 1)
if [ -f "$installed/bin/KoruControl.exe" ]; then
  [ -n "$shortcut" ] || fail "no Start-menu shortcut"
  tr -d '\000' <"$shortcut" | grep -q 'KoruControl.exe' || fail "the shortcut does not name KoruControl.exe"
  [ "$(value "$app_key\\shell\\open\\command" "")" = "REG_SZ \"$bin_dir\\KoruControl.exe\" \"%1\"" ] ||
    fail "the Open-with command is '$(value "$app_key\\shell\\open\\command" "")'"
  for t in csv ini; do
    has_key "HKCU\\Software\\Classes\\.$t\\OpenWithList\\KoruControl.exe" || fail "KoruControl is not offered for .$t files"
  done
  [ "$(value "$csv_key" "")" = "REG_SZ OtherProgram.csv" ] || fail "the installer took over .csv files"
  printf '%s\n' "installer: a Start-menu shortcut to bin\\KoruControl.exe; KoruControl in Open with for .ini and .csv; .csv still opens with OtherProgram.csv"
else
  [ -z "$shortcut" ] && ! has_key "$app_key" || fail "a shortcut or Open-with entry without KoruControl.exe"
  printf '%s\n' "installer: no bin\\KoruControl.exe in this build, so no shortcut and no Open-with entries"
fi

# The installed koru-sweep.exe, through the engine the installer registered, against Linux.
(cd "$tmp" && wine "$installed/bin/koru-sweep.exe" "$@" -o installed.csv </dev/null)
cmp "$reference" "$tmp/installed.csv" || fail "the installed koru-sweep.exe's grid differs from Linux's"
printf '%s\n' "installer: the installed koru-sweep.exe wrote the grid, the same bytes as Linux's ($(wc -l <"$reference") lines)"

# An upgrade: the installer over the installed program.
install_program
[ "$(user_path)" = "REG_EXPAND_SZ $other_path;$bin_dir" ] || fail "after the upgrade the user's PATH is '$(user_path)'"
[ "$(value "$settings_key" Left)" = "REG_DWORD 0x78" ] || fail "the upgrade lost the user's settings"
printf '%s\n' "installer: installed again over itself: PATH unchanged, the user's settings kept"

uninstall_program
left=$(find "$WINEPREFIX/drive_c" \( -iname 'koru-sweep.exe' -o -iname 'koru_sim_engine.dll' -o -iname 'KoruControl*' \) | head)
[ -z "$left" ] || fail "files of the program remain: $left"
! has_key "$engine_key" || fail "the engine's registration remains"
! has_key "$uninstall_key" || fail "the uninstall key remains"
! has_key "$app_key" || fail "the Open-with application key remains"
! has_key "$ini_key" || fail "the .ini key it made remains"
! has_key "$csv_key\\OpenWithList" || fail ".csv's Open-with list remains"
[ "$(value "$csv_key" "")" = "REG_SZ OtherProgram.csv" ] || fail "the uninstall took .csv's own program"
[ "$(user_path)" = "REG_EXPAND_SZ $other_path" ] || fail "the user's PATH is '$(user_path)', not '$other_path'"
has_key "$other_key" && has_key "$other_class" || fail "another program's key went"
[ "$(value "$settings_key" Left)" = "REG_DWORD 0x78" ] || fail "the uninstall took the user's settings"
printf '%s\n' "installer: /S uninstalled: no file, no engine registration, no Open-with entry, no uninstall key; PATH back to $other_path; the user's settings and the other program's keys stay"

# ---- PATHs of every length come back byte for byte. NSIS's strings end at 1,024 characters:
# an installer that edits PATH itself reads a longer one as empty and writes its own folder alone.
# Entries with spaces, variables, an empty one; the last one cut wherever the length ends.
long_path() {
  awk -v n="$1" 'BEGIN {
    for (i = 0; length(p) < n; i++)
      p = p sprintf("C:\\Program Files\\Tool %d\\bin;%%USERPROFILE%%\\t%d;;D:\\x%d;", i, i, i)
    printf "%s", substr(p, 1, n)
  }'
}
# Windows keeps PATH as REG_EXPAND_SZ, setx writes REG_SZ: the odd lengths take setx's, and the
# type must stay what it was.
for n in $path_lengths; do
  before=$(long_path "$n")
  [ ${#before} -eq "$n" ] || fail "the test PATH has ${#before} characters, not $n"
  type=REG_EXPAND_SZ
  [ $((n % 2)) -eq 0 ] || type=REG_SZ
  set_path "$before" $type
  if [ "$n" -eq 0 ]; then with="$type $bin_dir"; else with="$type $before;$bin_dir"; fi
  install_program
  [ "$(user_path)" = "$with" ] || fail "PATH of $n characters: after the install it is '$(user_path)'"
  install_program
  [ "$(user_path)" = "$with" ] || fail "PATH of $n characters: after the reinstall it is '$(user_path)'"
  uninstall_program
  if [ "$n" -eq 0 ]; then
    [ -z "$(user_path)" ] || fail "no PATH before; after the uninstall it is '$(user_path)'"
  else
    [ "$(user_path)" = "$type $before" ] || fail "PATH of $n characters: after the uninstall it is '$(user_path)'"
  fi
  printf '%s\n' "installer: a PATH of $n characters ($type): install, reinstall and uninstall, and it is the same bytes"
done
