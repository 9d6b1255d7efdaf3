# Writes the archives the DLL tests extract: a sample with deflated entries,
# one in a folder, one with an accented name; and one of more entries than a
# process could load and unload the library for.
import sys
import zipfile

with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("doc/a.txt", "morvantec " * 500)
    z.writestr("Démo/été.txt", "soleil")
with zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(1200):
        z.writestr("many/%d.txt" % i, str(i))
