#!/usr/bin/env bash
# Gives a copy of examples/medium the attributes git cannot store: hidden and
# system entries (the user.DOSATTRIB extended attribute, as Samba and Wine
# keep it) and read-only files, as they come off a CD.
#   scripts/lib/prepare-medium.sh <folder holding MORVANTEC>
# Copies nothing; where the file system has no user extended attributes the
# hidden and system marks are skipped quietly.
set -euo pipefail
m="${1:?usage: $0 <folder holding MORVANTEC>}/MORVANTEC"
[ -d "$m" ] || { echo "$0: no MORVANTEC folder in $1" >&2; exit 1; }

dosattrib() {  # path, attribute word in hexadecimal
  # A value in double quotes is stored as text; bare 0x… would be read as hex bytes.
  if command -v setfattr >/dev/null; then
    setfattr -n user.DOSATTRIB -v "\"$2\"" "$1" 2>/dev/null || true
  else
    python3 -c 'import os,sys; os.setxattr(sys.argv[1], "user.DOSATTRIB", sys.argv[2].encode())' \
      "$1" "$2" 2>/dev/null || true
  fi
}

# Attributes first: a user attribute cannot be written on a read-only file.
dosattrib "$m/T_VOLARE/Thumbs.db" 0x6           # hidden + system
dosattrib "$m/ORNA communs/desktop.ini" 0x6     # hidden + system
dosattrib "$m/MIRALD/b/_privé" 0x12             # hidden folder

chmod a-w "$m/PRIMSKET/PRIMSKET.exe" "$m/PRIMSKET/primsket.ini" "$m/ORNA/ORNA.exe" \
  "$m/MIRALD/data/ezx1.zip" "$m/ORNA Exercices/Exercice 1/énoncé.txt"
