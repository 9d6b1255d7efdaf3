#!/usr/bin/env bash
# Draws the installer's pictures with ImageMagick (Debian package
# imagemagick) into src/resources/. The generated files are committed; run
# this again only to change the artwork.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=src/resources
mkdir -p "$out"
font=DejaVu-Sans-Bold
light=DejaVu-Sans

# Picture page of the main window (Pan_1, 491 x 381): deep blue to teal,
# sweeping arcs, the company name.
convert -size 491x381 gradient:'#0b1f4a'-'#0f7c86' -rotate 0 \
  \( -size 491x381 xc:none -fill 'rgba(255,255,255,0.07)' \
     -draw 'circle 420,60 420,260' -draw 'circle 60,380 60,240' \
     -fill none -stroke 'rgba(255,255,255,0.25)' -strokewidth 3 \
     -draw 'ellipse 245,400 395,220 190,350' \
     -stroke 'rgba(255,204,0,0.8)' -strokewidth 4 -draw 'ellipse 250,420 370,220 192,348' \) \
  -composite +stroke \
  -font "$font" -pointsize 46 -fill white -gravity northwest -annotate +40+70 'MORVANTEC' \
  -font "$light" -pointsize 17 -fill '#ffcc00' -annotate +44+128 'Logiciels pour la navigation' \
  -font "$light" -pointsize 13 -fill 'rgba(255,255,255,0.85)' \
  -annotate +44+300 'T_VOLARE  ·  PRIMSKET  ·  MIRALD  ·  LES NEFS du VAL' \
  -annotate +44+322 'Installation des logiciels et mises à jour' \
  -quality 90 "$out/img2.jpg"

# Licence page background (Img1, 470 x 380): darker, so that the white
# message text reads well; the page title is part of the picture.
convert -size 470x380 gradient:'#06142f'-'#0b4f63' \
  \( -size 470x380 xc:none -fill 'rgba(255,255,255,0.05)' \
     -draw 'circle 430,340 430,180' -draw 'rectangle 0,0 470,8' \
     -stroke 'rgba(255,204,0,0.7)' -strokewidth 2 -draw 'line 35,62 435,62' \) \
  -composite +stroke \
  -font "$font" -pointsize 17 -fill white -gravity northwest -annotate +35+32 "LICENCE   d'UTILISATION" \
  -font "$font" -pointsize 12 -fill 'rgba(255,255,255,0.6)' -gravity northeast -annotate +35+36 'MORVANTEC' \
  -quality 90 "$out/img1.jpg"

# Destination dialog background (Image1, 420 x 385).
convert -size 420x385 gradient:'#e8eef6'-'#7fa6c9' \
  \( -size 420x385 xc:none -fill 'rgba(11,31,74,0.10)' \
     -draw 'circle 360,120 360,300' \
     -stroke 'rgba(11,31,74,0.35)' -strokewidth 3 -fill none -draw 'ellipse 435,425 285,275 180,270' \) \
  -composite +stroke \
  -font "$font" -pointsize 22 -fill '#0b1f4a' -gravity northwest -annotate +240+190 'MORVANTEC' \
  -font "$light" -pointsize 12 -fill '#0b1f4a' -annotate +242+220 'Dossier de destination' \
  -quality 90 "$out/save.jpg"

# Application icon: 64 x 64, 16 colours.
convert -size 64x64 xc:none -fill '#0b1f4a' -draw 'roundrectangle 2,2 61,61 10,10' \
  -fill '#0f7c86' -draw 'roundrectangle 6,34 57,57 6,6' \
  -font "$font" -pointsize 40 -fill white -gravity center -annotate +0-6 'M' \
  -fill '#ffcc00' -draw 'rectangle 12,50 51,53' \
  -colors 16 "PNG8:$out/icon.png"

# Folder list icons, 16 x 16: opened, current (highlighted), closed.
convert -size 16x16 xc:none -fill '#f4c430' -stroke '#7a5b00' -draw 'rectangle 1,2 6,4' \
  -draw 'rectangle 1,4 14,14' -fill '#ffe58a' -draw 'polygon 3,7 15,7 13,14 1,14' "PNG32:$out/folder-opened.png"
convert -size 16x16 xc:none -fill '#3d8fd6' -stroke '#0b1f4a' -draw 'rectangle 1,2 6,4' \
  -draw 'rectangle 1,4 14,14' -fill '#9cc8f0' -draw 'polygon 3,7 15,7 13,14 1,14' "PNG32:$out/folder-current.png"
convert -size 16x16 xc:none -fill '#f4c430' -stroke '#7a5b00' -draw 'rectangle 1,2 6,4' \
  -draw 'rectangle 1,4 14,14' "PNG32:$out/folder-closed.png"

cat >"$out/morvantec.qrc" <<'QRC'
<!DOCTYPE RCC>
<RCC version="1.0">
  <qresource prefix="/morv">
    <file>img1.jpg</file>
    <file>img2.jpg</file>
    <file>save.jpg</file>
    <file>icon.png</file>
    <file>folder-opened.png</file>
    <file>folder-current.png</file>
    <file>folder-closed.png</file>
  </qresource>
</RCC>
QRC
identify "$out"/*.jpg "$out"/*.png
