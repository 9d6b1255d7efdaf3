#!/usr/bin/env bash
# The installation CD end to end. scripts/make-medium.sh turns the sample
# medium into an image; its listing is checked; the image is mounted through
# fuseiso and its autorun.sh started in a private mount namespace where the
# system's Qt, and every library the medium brings, are hidden; MIRALD is
# installed through the real windows (xdotool, under Xvfb and openbox) and
# the result checked on disk. Run by ctest under xvfb-run.
#   image_test.sh <source folder> <installer> <platform_tests> <installer_tests>
set -euo pipefail
src=$1 program=$2 platform_tests=$3 installer_tests=$4
unset QT_QPA_PLATFORM
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if mountpoint -q "$work/cd"; then
    for _ in 1 2 3 4 5; do fusermount -u "$work/cd" && break; sleep 1; done
    mountpoint -q "$work/cd" && fusermount -uz "$work/cd"
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap "exit 1" INT TERM
fail() { echo "FAIL: $*" >&2; exit 1; }
# Polls a condition for up to $1 tenths of a second.
wait_for() {
  local tenths=$1 i; shift
  for ((i = 0; i < tenths; i++)); do "$@" && return 0; sleep 0.1; done
  return 1
}

# The image. The Windows program is built elsewhere: stand-ins show where the
# script puts it and that AUTORUN.INF starts it.
mkdir "$work/win"
printf 'stand-in' >"$work/win/install.exe"
printf 'stand-in' >"$work/win/XTRDLL.DLL"
iso=$work/morvantec.iso
"$src/scripts/make-medium.sh" --program "$program" --windows "$work/win" \
  "$src/examples/medium" "$iso"

rock=$(xorriso -no_rc -indev "$iso" -find / -exec lsdl -- 2>/dev/null)
joliet=$(xorriso -no_rc -read_fs norock -indev "$iso" -find / 2>/dev/null)
for name in /INSTALL.EXE /XTRDLL.DLL /AUTORUN.INF /INSTALL.ICO \
  /MORVANTEC/licence.txt "/MORVANTEC/MIRALD/a/a1/modèle.txt"; do
  grep -qxF "'$name'" <<<"$joliet" || fail "Joliet has no $name"
done
! grep -E "^'/(linux|autorun.sh)" <<<"$joliet" || fail "Windows sees the Linux program"
grep -qE "^-r-xr-xr-x .* '/autorun.sh'$" <<<"$rock" || fail "autorun.sh is not executable"
grep -qE "^-r-xr-xr-x .* '/linux/morvantec-installer'$" <<<"$rock" || fail "the program is not executable"
grep -qE "^-r--r--r-- .* '/MORVANTEC/licence.txt'$" <<<"$rock" || fail "licence.txt is not read-only"
! grep -E '^.{1,9}w' <<<"$rock" || fail "writable entries on the image"
xorriso -no_rc -osirrox on -indev "$iso" -extract /AUTORUN.INF "$work/autorun.inf" 2>/dev/null
grep -qx $'open=INSTALL.EXE\r' "$work/autorun.inf" || fail "AUTORUN.INF does not start INSTALL.EXE"

mkdir -p "$work/cd" "$work/home" "$work/runtime" "$work/prefix/dosdevices" "$work/prefix/drive_c" \
  "$work/config" "$work/Desktop" "$work/empty"
chmod 700 "$work/runtime"
fuseiso "$iso" "$work/cd"
linux_bytes=$(du -s --apparent-size -B1 "$work/cd/linux" | cut -f1)
[ "$linux_bytes" -le 60000000 ] || fail "the Linux program takes $linux_bytes bytes"

# The medium's reduced ICU data sorts and folds names as the full one does.
mkdir "$work/icu"
cp "$work/cd/linux/lib"/libicudata.so.* "$work/icu/"
[[ "$(LD_LIBRARY_PATH=$work/icu ldd "$platform_tests")" == *"$work/icu/libicudata"* ]] || fail "ICU data not replaced"
for t in "$platform_tests" "$installer_tests"; do
  LD_LIBRARY_PATH=$work/icu QT_QPA_PLATFORM=offscreen "$t" --gtest_brief=1 >"$work/icu.log" 2>&1 ||
    { cat "$work/icu.log"; fail "$(basename "$t") fails with the medium's ICU data"; }
done

# Runs a command where the system's Qt (libraries, plugins, translations) and
# the system's copy of every library in the medium's linux/lib are hidden.
# One process makes every mount: mount(8) itself needs a library hidden here.
cat >"$work/hide.py" <<'EOF'
import ctypes, glob, os, sys
libc = ctypes.CDLL(None, use_errno=True)
def bind(source, target):
    if libc.mount(source.encode(), target.encode(), None, 4096, None) != 0:  # MS_BIND
        sys.exit(f"cannot hide {target}: {os.strerror(ctypes.get_errno())}")
system = "/usr/lib/x86_64-linux-gnu"
for name in ["libQt6*"] + [os.path.basename(f) for f in glob.glob(sys.argv[1] + "/*")]:
    for f in glob.glob(f"{system}/{name}*"):
        bind("/dev/null", f)
bind(sys.argv[2], f"{system}/qt6")
bind(sys.argv[2], "/usr/share/qt6")
os.execv(sys.argv[3], sys.argv[3:])
EOF
hidden=(unshare -rm /usr/bin/python3 "$work/hide.py" "$work/cd/linux/lib" "$work/empty")

export HOME=$work/home WINEPREFIX=$work/prefix XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
ln -s ../drive_c "$work/prefix/dosdevices/c:"
ln -s "$work/cd" "$work/prefix/dosdevices/d:"
printf 'XDG_DESKTOP_DIR="%s"\n' "$work/Desktop" >"$work/config/user-dirs.dirs"

# The hiding bites: the program built against the system's Qt cannot start.
rc=0
timeout 20 "${hidden[@]}" "$program" >"$work/control.log" 2>&1 || rc=$?
[ $rc -eq 127 ] && grep -q "error while loading shared libraries" "$work/control.log" ||
  { cat "$work/control.log"; fail "the system's Qt was not hidden (exit $rc)"; }

openbox --sm-disable >/dev/null 2>&1 &
pids+=("$!")
wait_for 100 sh -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" || fail "openbox did not start"

# Started as the desktop starts it: by path, from another folder.
(cd "$work" && exec "${hidden[@]}" "$work/cd/autorun.sh") >"$work/installer.log" 2>&1 &
installer=$!
pids+=("$installer")
main=$(timeout 60 xdotool search --sync --onlyvisible --name '^INSTALLATION DES LOGICIELS ET MISES A JOUR - MORVANTEC$' | head -n 1) ||
  { cat "$work/installer.log"; fail "the main window did not appear"; }

# The picture page is a JPEG, deep blue at its top left corner; without the
# image plugin the window's white shows there.
shot() {
  import -window "$main" "$work/shot.png" 2>/dev/null &&
    [ "$(convert "$work/shot.png" -crop 40x40+0+0 -format '%[fx:mean<0.3 && mean.b>mean.r+0.1]' info:)" = 1 ]
}
wait_for 100 shot || fail "the main window shows no picture"

click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }
click "$main" 505 138 # k20, MIRALD
click "$main" 557 356 # Installer
click "$main" 364 306 # j'accepte
click "$main" 557 356 # Continuer
dialog=$(timeout 30 xdotool search --sync --onlyvisible --name '^SELECTION DU REPERTOIRE : MIRALD$' | head -n 1) ||
  fail "the destination dialog did not open"
click "$dialog" 330 312 # Valider
dest=$work/prefix/drive_c/MORVANTEC/MIRALD
# The run ends once the copied archive is expanded and deleted.
wait_for 1200 sh -c "[ -f '$dest/aide/index.txt' ] && [ ! -e '$dest/ezx1.zip' ]" ||
  fail "MIRALD was not installed"
click "$main" 557 356 # Créer raccourcis
box=$(timeout 30 xdotool search --sync --onlyvisible --name '^Information$' | head -n 1) ||
  fail "no closing message"
xdotool windowactivate --sync "$box" key Return
ended() { [ ! -e "/proc/$installer" ] || [ "$(sed 's/.*) //' "/proc/$installer/stat" | cut -d' ' -f1)" = Z ]; }
wait_for 300 ended || fail "the installer did not end"
rc=0
wait "$installer" || rc=$?
[ $rc -eq 0 ] || { cat "$work/installer.log"; fail "the installer ended with $rc"; }

# Every file of the edition, flattened, the archive expanded in its place.
medium=$src/examples/medium/MORVANTEC/MIRALD
archive=$medium/data/ezx1.zip
expected="MIRALD.exe
aide/images/logo.dat
aide/index.txt
lisezmoi.txt
mirald.ini
modèle.txt
modèles/gabarit.dat
modèles/pièce.dat
notes.txt
planche.dat
secret.txt"
[ "$(cd "$dest" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)" = "$expected" ] ||
  fail "installed: $(cd "$dest" && find . -type f)"
cmp "$dest/notes.txt" "$medium/b/sous/notes.txt"
cmp "$dest/modèle.txt" "$medium/a/a1/modèle.txt"
cmp "$dest/MIRALD.exe" "$medium/MIRALD.exe"
unzip -p "$archive" lisezmoi.txt | cmp - "$dest/lisezmoi.txt"
unzip -p "$archive" "modèles/pièce.dat" | cmp - "$dest/modèles/pièce.dat"
[ -z "$(find "$dest" ! -perm -u+w)" ] || fail "read-only installed copies: $(find "$dest" ! -perm -u+w)"
[ -f "$work/Desktop/MIRALD.LNK" ] && [ -f "$work/Desktop/MIRALD.desktop" ] || fail "no shortcut on the desktop"
echo "image test passed"
