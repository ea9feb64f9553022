// What a file's name says about it: its extension, its kind, whether it is a package
// (a folder that behaves like a file), whether it may be opened, whether its folder
// is one that holds no personal files.
#pragma once

#include <string_view>

namespace tolvane {

// The text after the last "." of a name, or empty when there is none (no ".", or the
// only "." is the first character). Pass a lower-cased name to get a lower-cased one.
std::string_view extension_of(std::string_view name);

// "document", "image", ... by lower-cased extension; "other" when no list has it.
const char* kind_of(std::string_view lower_extension);

// A folder with such an extension is an item of its own: never entered, never opened.
bool is_package_extension(std::string_view lower_extension);

// The file types a found file may be opened as: documents and media, never programs or scripts.
bool is_openable_extension(std::string_view lower_extension);

// Folder names that hold code dependencies, caches and system data (ASCII case ignored).
bool is_never_entered(std::string_view folder_name);

}  // namespace tolvane
