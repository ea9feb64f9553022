/*
 * Answers questions about a file or folder from its name alone, by looking it up in fixed tables;
 * nothing here touches the disk. A caller lower-cases a name, cuts its extension with
 * `extension_of`, and passes that to the kind, package or openable check, which match exactly.
 * Folder names go whole to `is_never_entered`, which ignores ASCII case itself. The tables are
 * separate, so a change to one leaves the other answers as they were.
 */
#include "file_kinds.h"

#include "lib/unicode_text.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace tolvane {
namespace {

// `extensions` refers to its elements without owning them, so rows belong in a table that lasts as
// long as the program.
struct KindRow {
  const char* kind;
  std::initializer_list<std::string_view> extensions;
};

// Tried in this order; the first row holding an extension names its kind.
const KindRow kKinds[] = {
    {"document", {"pdf", "doc", "docx", "odt", "rtf", "txt", "md", "pages", "tex"}},
    {"spreadsheet", {"xls", "xlsx", "xlsm", "csv", "tsv", "ods", "numbers"}},
    {"presentation", {"ppt", "pptx", "odp", "key"}},
    {"image", {"jpg", "jpeg", "png", "gif", "webp", "heic", "bmp", "tif", "tiff", "svg", "raw", "cr2", "nef", "dng"}},
    {"video", {"mp4", "mov", "mkv", "avi", "webm", "m4v", "wmv", "flv"}},
    {"audio", {"mp3", "m4a", "wav", "flac", "aac", "ogg", "opus", "wma"}},
    {"archive", {"zip", "rar", "7z", "tar", "gz", "tgz", "bz2", "xz"}},
    {"code", {"py",   "js",   "ts",  "tsx", "jsx", "html", "css", "json", "java", "c",    "cpp",  "h",   "rs",
              "go",   "ipynb", "sh", "ps1", "sql", "rb",   "php", "yaml", "yml",  "toml", "xml"}},
    {"ebook", {"epub", "mobi", "azw3"}},
    {"program", {"exe", "msi", "appimage", "deb", "dmg", "pkg"}},
};

// "pkg" is also in the "program" row: the search reports a folder so named as "folder" and does
// not descend into it, while a file gets "program".
const std::unordered_set<std::string_view> kPackages = {
    "app", "photoslibrary", "musiclibrary", "tvlibrary", "imovielibrary",
    "fcpbundle", "bundle", "framework", "plugin", "pkg",
};

// Its own list, not the kinds table: it adds heif and log, and has no program or script.
const std::unordered_set<std::string_view> kOpenable = {
    "pdf",  "doc",  "docx", "odt", "rtf",  "txt", "md",   "pages", "tex",                      // documents
    "xls",  "xlsx", "csv",  "tsv", "ods",  "numbers",                                          // spreadsheets
    "ppt",  "pptx", "odp",  "key",                                                             // presentations
    "jpg",  "jpeg", "png",  "gif", "webp", "heic", "heif", "bmp", "tif", "tiff", "svg", "raw",
    "cr2",  "nef",  "dng",                                                                     // images
    "mp4",  "mov",  "mkv",  "avi", "webm", "m4v", "wmv",                                       // video
    "mp3",  "m4a",  "wav",  "flac", "aac", "ogg", "opus", "wma",                               // audio
    "zip",  "epub", "json", "xml", "log",                                                      // other
};

// The size is written out: a name more needs it raised, and a name fewer would leave an empty
// entry that equals an empty folder name.
const std::array<std::string_view, 13> kNeverEntered = {
    "node_modules", "__pycache__", "site-packages", "venv", "$RECYCLE.BIN", "System Volume Information",
    "AppData", "Application Data", "Local Settings", "OneDriveTemp", "Library", "Temp", "tmp",
};

std::unordered_map<std::string_view, const char*> build_kinds() {
  std::unordered_map<std::string_view, const char*> kinds;
  for (const KindRow& row : kKinds)
    for (std::string_view ext : row.extensions) kinds.emplace(ext, row.kind);  // first row wins
  return kinds;
}

}  // namespace

// "a.tar.gz" gives "gz"; ".profile" and "notes." both give empty. The result points into `name`,
// so it must not outlive that text.
std::string_view extension_of(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

// The map is built on the first call and only read afterwards. "PDF" or an empty extension gives
// "other".
const char* kind_of(std::string_view lower_extension) {
  static const auto kinds = build_kinds();
  auto it = kinds.find(lower_extension);
  return it == kinds.end() ? "other" : it->second;
}

bool is_package_extension(std::string_view lower_extension) { return kPackages.count(lower_extension) > 0; }

// Independent of `kind_of`: "xlsm" is a spreadsheet there but is not openable here.
bool is_openable_extension(std::string_view lower_extension) { return kOpenable.count(lower_extension) > 0; }

// Compares whole names: "TEMP" matches, "Templates" does not.
bool is_never_entered(std::string_view folder_name) {
  return std::any_of(kNeverEntered.begin(), kNeverEntered.end(),
                     [&](std::string_view never) { return equals_ignoring_ascii_case(folder_name, never); });
}

}  // namespace tolvane
