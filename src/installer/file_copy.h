// Copying one file of an edition onto the disk.
#pragma once

#include <string>

#include "installer/services.h"

namespace morv {

class Form;

// Copies name from sourceFolder into destFolder, replacing a file of that
// name, and clears the read-only, hidden, system and archive attributes a
// CD gives its files. A file already there is replaced only by a whole
// copy, made under a temporary name first; a copy that fails leaves nothing
// of itself; a target that is the source itself is left alone (success).
// While a large file is copied, window stays painted and the desktop's
// pings are answered; input stays ignored.
Status CopyOneFile(const Services& s, const std::string& name, const std::string& sourceFolder,
                   const std::string& destFolder, Form* window = nullptr);

}  // namespace morv
