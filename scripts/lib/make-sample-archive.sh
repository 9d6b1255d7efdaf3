#!/usr/bin/env bash
# Regenerates examples/medium/MORVANTEC/MIRALD/data/ezx1.zip with Info-ZIP zip:
# folder entries, nested paths and an accented name, fixed times so that the
# archive comes out the same on every run.
set -euo pipefail
cd "$(dirname "$0")/../.."
out="$PWD/examples/medium/MORVANTEC/MIRALD/data/ezx1.zip"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TZ=UTC LC_ALL=C.UTF-8

cd "$work"
mkdir -p aide/images "modèles" vide
for i in $(seq 1 40); do printf 'Aide de MIRALD, rubrique %d : mode d’emploi.\r\n' "$i"; done > aide/index.txt
printf 'logo\r\n' > aide/images/logo.dat
printf 'Pièce modèle n° 1\r\n' > "modèles/pièce.dat"
printf 'Gabarit\r\n' > "modèles/gabarit.dat"
printf 'Contenu de l’archive ezx1 de MIRALD\r\n' > lisezmoi.txt
find . -exec touch -d '2004-03-15 10:00:00' {} +

rm -f "$out"
# Entries named one by one, so their order does not depend on the file system.
zip -X -q "$out" aide/ aide/index.txt aide/images/ aide/images/logo.dat \
  "modèles/" "modèles/gabarit.dat" "modèles/pièce.dat" vide/ lisezmoi.txt
unzip -l "$out"
