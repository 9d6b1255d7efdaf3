# Writes the archive the DLL tests extract: deflated entries, one in a
# folder, one with an accented name.
import sys
import zipfile

with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("doc/a.txt", "morvantec " * 500)
    z.writestr("Démo/été.txt", "soleil")
