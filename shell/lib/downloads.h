// Where a download is saved: the user's Downloads folder, under the name the site
// suggests made safe, and never over a file already there. The name is taken by
// creating the file exclusively, so two downloads at once cannot take the same one.
#pragma once

#include "lib/result.h"

#include <string>
#include <string_view>

namespace tolvane {

// A plain file name from whatever a site suggests: no folders, no leading dot, no
// control characters nor bidirectional controls, valid UTF-8, at most 255 bytes;
// "download" when nothing is left.
std::string safe_download_name(std::string_view suggested);

// "name (n).ext" for "name.ext"; "name (n)" for a name without an extension.
std::string numbered_name(std::string_view name, int n);

// The user's Downloads folder, made when it is missing.
std::string downloads_folder();

// Creates the first free of "name.ext", "name (1).ext", "name (2).ext", … in `folder`
// and gives its path, or the sentence saying why it could not.
Outcome<std::string> reserve_download(const std::string& folder, std::string_view suggested);

}  // namespace tolvane
