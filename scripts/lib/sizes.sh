#!/usr/bin/env bash
# The tree's sizes, to compare before and after a change: lines of code and
# of tests (C++, Python, shell, CMake), the largest source files and the
# longest functions (universal-ctags gives where each one ends).
set -eu
cd "$(dirname "$0")/../.."
lines() { git ls-files "$@" | grep -E '\.(cpp|h|py|sh|cmake|txt|in)$|/run$' | xargs cat | wc -l; }
echo "code:  $(lines src) lines in src/"
echo "tests: $(lines tests) lines in tests/"
echo "largest source files:"
git ls-files src | grep -E '\.(cpp|h)$' | xargs wc -l | grep -v ' total$' | sort -rn | head -3
echo "longest functions:"
git ls-files src | grep -E '\.(cpp|h)$' |
  ctags --output-format=u-ctags --fields=+ne --kinds-C++=f -L - -f - |
  awk -F'\t' '{ s = e = ""
    for (i = 4; i <= NF; i++) { if ($i ~ /^line:/) s = substr($i, 6); if ($i ~ /^end:/) e = substr($i, 5) }
    if (e != "") print e - s + 1, $2 ":" s, $1 }' | sort -rn | head -3
