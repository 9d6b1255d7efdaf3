#!/usr/bin/env bash
# Makes the Linux program folder of the installation medium: the installer,
# stripped, with every shared library it needs beyond a base desktop system,
# the Qt plugins it uses and Qt's French texts. Libraries are found through
# run paths relative to the program, so the folder runs from wherever it is
# mounted, on a desktop without Qt.
#   scripts/lib/bundle-linux.sh <installer executable> <output folder>
set -euo pipefail
exe=${1:?usage: $0 <installer executable> <output folder>}
out=${2:?usage: $0 <installer executable> <output folder>}
die() { echo "$0: $*" >&2; exit 1; }
for tool in patchelf icupkg genccode qtpaths6 gcc strip python3; do
  command -v "$tool" >/dev/null || die "$tool is missing: run scripts/lib/install-deps.sh"
done
[ -x "$exe" ] || die "no program at $exe"

# What a base desktop provides: glibc, X11 and the libxcb extensions (not the
# xcb-util helpers), fontconfig, freetype, OpenGL, and what those link; and
# the C++ run-time: GCC 12's needs glibc 2.36, one release more than Qt does,
# and a system library loaded later may need the system's newer one.
is_base() {
  case "$1" in
    ld-linux*|libc.so.*|libm.so.*|libmvec.so.*|libdl.so.*|libpthread.so.*|librt.so.*|libresolv.so.*|libutil.so.*) ;;
    libstdc++.so.*|libgcc_s.so.*) ;;
    libxcb-util.so.*|libxcb-icccm.so.*|libxcb-image.so.*|libxcb-keysyms.so.*|libxcb-render-util.so.*) return 1 ;;
    libxcb-cursor.so.*|libxcb-ewmh.so.*|libxcb-errors.so.*) return 1 ;;
    libX*.so.*|libxcb.so.*|libxcb-*.so.*|libICE.so.*|libSM.so.*|libuuid.so.*|libbsd.so.*|libmd.so.*) ;;
    libfontconfig.so.*|libexpat.so.*|libfreetype.so.*|libpng16.so.*|libz.so.*|libbrotli*.so.*|libbz2.so.*) ;;
    libGL.so.*|libEGL.so.*|libGLX.so.*|libGLdispatch.so.*|libOpenGL.so.*) ;;
    *) return 1 ;;
  esac
}

plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS)
translations=$(qtpaths6 --query QT_INSTALL_TRANSLATIONS)
# The window system, the JPEG pictures, and composed keys (dead keys for
# accents when typing a folder name). No other plugin is ever loaded.
used_plugins=(platforms/libqxcb.so imageformats/libqjpeg.so
  platforminputcontexts/libcomposeplatforminputcontextplugin.so)

rm -rf "$out"
mkdir -p "$out/lib" "$out/translations"
out=$(realpath "$out")
install -m 755 "$exe" "$out/morvantec-installer"
strip --strip-all "$out/morvantec-installer"
for p in "${used_plugins[@]}"; do
  install -D -m 644 "$plugins/$p" "$out/plugins/$p"
done
install -m 644 "$translations/qtbase_fr.qm" "$out/translations/"
cat >"$out/qt.conf" <<'EOF'
[Paths]
Prefix = .
Plugins = plugins
Translations = translations
EOF

# Every library the program and its plugins load, by soname.
declare -A libs=()
while read -r name arrow path _; do
  [ "$arrow" = "=>" ] || continue
  [ "$path" != "not" ] || die "$name is not found on this system"
  is_base "$name" || libs[$name]=$path
done < <(ldd "$out/morvantec-installer" "${used_plugins[@]/#/$out/plugins/}" | sort -u)
icudata=""
for name in "${!libs[@]}"; do
  case "$name" in libicudata.so.*) icudata=$name; continue ;; esac
  install -m 644 "${libs[$name]}" "$out/lib/$name"
done

# ICU's data library holds every locale's data (30 MB); the installer needs
# collation (root, and French which adds nothing to it) and case folding,
# which is compiled into libicuuc, and Qt asks ICU for nothing more. To check
# after an ICU upgrade: run the tests and the program with ICU_DATA set to an
# empty folder under strace; ICU looks there first for every item it loads.
if [ -n "$icudata" ]; then
  version=${icudata#libicudata.so.}
  symbol=icudt${version}_dat
  package=icudt${version}l
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  source=$(readlink -f "${libs[$icudata]}")
  # The data is one array in the library: cut it out as a .dat package.
  python3 - "$source" "$symbol" "$work/$package.dat" <<'PY'
import struct, sys
elf = open(sys.argv[1], "rb").read()
shoff, = struct.unpack_from("<Q", elf, 0x28)
shentsize, shnum = struct.unpack_from("<HH", elf, 0x3A)
sections = [struct.unpack_from("<IIQQQQIIQQ", elf, shoff + i * shentsize) for i in range(shnum)]
dynsym = next(s for s in sections if s[1] == 11)  # SHT_DYNSYM
strtab = sections[dynsym[6]]
for at in range(dynsym[4], dynsym[4] + dynsym[5], 24):
    name, _, _, shndx, value, size = struct.unpack_from("<IBBHQQ", elf, at)
    end = elf.index(b"\0", strtab[4] + name)
    if elf[strtab[4] + name:end].decode() == sys.argv[2]:
        offset = sections[shndx][4] + value - sections[shndx][3]
        open(sys.argv[3], "wb").write(elf[offset:offset + size])
        break
else:
    sys.exit(f"no {sys.argv[2]} in {sys.argv[1]}")
PY
  printf '%s\n' coll/root.res coll/fr.res coll/ucadata.icu >"$work/items.txt"
  mkdir "$work/items" "$work/small" "$work/code"
  (cd "$work" && icupkg -x items.txt -d items "$package.dat" && icupkg -s items -a items.txt new "small/$package.dat")
  genccode -q -a gcc -e "icudt$version" -d "$work/code" "$work/small/$package.dat"
  gcc -shared -nostdlib -Wl,-soname,"$icudata" -Wl,-z,noexecstack -o "$out/lib/$icudata" "$work/code"/*.S
  chmod 644 "$out/lib/$icudata"
fi

# Run paths relative to the program and to each plugin. DT_RPATH rather than
# DT_RUNPATH: the loader also searches it for the libraries' own needs, and
# LD_LIBRARY_PATH cannot override it. The libraries themselves are left as
# built: patchelf would grow each by hundreds of kilobytes.
patchelf --force-rpath --set-rpath '$ORIGIN/lib' "$out/morvantec-installer"
for p in "${used_plugins[@]}"; do
  patchelf --force-rpath --set-rpath '$ORIGIN/../../lib' "$out/plugins/$p"
done

# Every library that is not base must now come from the folder itself.
while read -r name arrow path _; do
  [ "$arrow" = "=>" ] || continue
  is_base "$name" || [[ "$(realpath -m "$path")" == "$out/lib/"* ]] || die "$name resolves to $path, outside $out"
done < <(ldd "$out/morvantec-installer" "${used_plugins[@]/#/$out/plugins/}")
