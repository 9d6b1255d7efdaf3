// The run's own bookkeeping. The main window owns it and hands it to the
// steps that fill it (gathering, both copies, the run) and to the shortcut
// step that reads it; nothing of it lives in globals.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "installer/globals.h"

namespace morv {

struct RunState {
  // Set by "Annuler" or the close box while the run is under way; the run
  // stops at its next safe point, then the window closes.
  bool stopRequested = false;
  // Files and folders that could not be installed, one line each, told at
  // the end of the run.
  StringList problems;
  // Archives that did not expand whole; each was told at once.
  int archiveProblems = 0;
  // Editions whose own files went into InstalledDir(code): only they get a
  // shortcut.
  std::set<int> installed;

  // The edition under way. Of the gathered files (CopyList), how many come
  // from its own folder rather than its shared one.
  size_t ownFileCount = 0;
  // The sizes of its listed files (CopyList or TreeFileList), in order.
  std::vector<uint64_t> sizes;
  // Where its own files went, absolute, with a trailing backslash; empty
  // when nowhere.
  std::string installedFolder;
  // Names (folded) of the files its tree copy brought: only archives among
  // them are expanded, any other is the user's own.
  std::set<std::string> brought;
};

}  // namespace morv
