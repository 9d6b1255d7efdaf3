# Sourced. with_empty_home CMD...: runs CMD (a command or a shell function)
# with HOME a new empty folder and none of the caller's XDG folders, as on a
# fresh machine, so that nothing reads or writes the user's home; fails when
# CMD left anything in that home. Removes only that folder.
with_empty_home() {
  local home status=0
  home=$(mktemp -d)
  (
    unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
    export HOME=$home
    "$@"
  ) || status=$?
  if [ -n "$(ls -A "$home")" ]; then
    echo "FAILED: written into the home: $(cd "$home" && find . -mindepth 1 -maxdepth 3 | head -n 20 | tr '\n' ' ')" >&2
    status=1
  fi
  chmod -R u+w "$home" 2>/dev/null || true
  rm -rf "$home"
  return $status
}
