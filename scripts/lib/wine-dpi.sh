# Display scaling under Wine: the prefix's resolution (LogPixels) set for
# one run, as a Windows user sets 125–200%, and put back as it was.
#   source scripts/lib/wine-dpi.sh
#   wine_dpi 144        # nothing for 96
#   wine_dpi_restore    # in the caller's clean-up
wine_dpi_key='HKCU\Control Panel\Desktop'
wine_dpi_before=""
wine_dpi_set=0

wine_dpi() {
  [ "$1" = 96 ] && return 0
  wine_dpi_before=$( (wine reg query "$wine_dpi_key" /v LogPixels 2>/dev/null || true) |
    tr -d '\r' | awk '$1 == "LogPixels" { print $3 }')
  [ -z "$wine_dpi_before" ] || wine_dpi_before=$((wine_dpi_before))
  wine reg add "$wine_dpi_key" /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null
  wine_dpi_set=1
}

wine_dpi_restore() {
  [ "$wine_dpi_set" = 1 ] || return 0
  if [ -n "$wine_dpi_before" ]; then
    wine reg add "$wine_dpi_key" /v LogPixels /t REG_DWORD /d "$wine_dpi_before" /f >/dev/null 2>&1
  else
    wine reg delete "$wine_dpi_key" /v LogPixels /f >/dev/null 2>&1
  fi
  wine_dpi_set=0
}
