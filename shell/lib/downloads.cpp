#include "lib/downloads.h"

#include "lib/unicode_text.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tolvane {
namespace {

constexpr std::size_t kMaxName = 255;       // bytes, as most file systems allow
constexpr std::size_t kRoomForNumber = 12;  // " (9999)" and some spare
constexpr int kMaxNumber = 9999;

// Where the extension starts: the last ".", unless it is the first character.
std::size_t extension_at(std::string_view name) {
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? name.size() : dot;
}

// Cuts `text` to at most `bytes`, never inside a UTF-8 sequence.
std::string_view cut(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

bool is_trimmed(char c) { return c == ' ' || c == '.'; }

// Characters that are not shown but change how the rest is shown: C0 and C1 controls,
// and the bidirectional marks, embeddings, overrides and isolates, with which
// "invoice\u202Efdp.exe" reads as "invoiceexe.pdf".
bool is_hidden_control(gunichar c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string safe_download_name(std::string_view suggested) {
  const auto slash = suggested.find_last_of("/\\");
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  std::string name;
  const std::string valid = valid_utf8(suggested);
  for (const char* at = valid.c_str(); *at; at = g_utf8_next_char(at)) {
    const char* next = g_utf8_next_char(at);
    if (!is_hidden_control(g_utf8_get_char(at))) name.append(at, static_cast<std::size_t>(next - at));
  }
  // No hidden file, and no name that is only dots and spaces.
  const auto first = name.find_first_not_of(" .");
  if (first == std::string::npos) return "download";
  name.erase(0, first);
  while (is_trimmed(name.back())) name.pop_back();
  if (name.size() > kMaxName - kRoomForNumber) {
    const std::size_t at = extension_at(name);
    const std::string extension = std::string(cut(name.substr(at), 32));
    name = std::string(cut(name.substr(0, at), kMaxName - kRoomForNumber - extension.size())) + extension;
  }
  return name;
}

std::string numbered_name(std::string_view name, int n) {
  const std::size_t at = extension_at(name);
  return std::string(name.substr(0, at)) + " (" + std::to_string(n) + ")" + std::string(name.substr(at));
}

std::string downloads_folder() {
  const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  std::string folder = special ? special : std::string(g_get_home_dir()) + "/Downloads";
  g_mkdir_with_parents(folder.c_str(), 0700);
  return folder;
}

Outcome<std::string> reserve_download(const std::string& folder, std::string_view suggested) {
  const std::string name = safe_download_name(suggested);
  for (int n = 0; n <= kMaxNumber; ++n) {
    const std::string path = folder + "/" + (n == 0 ? name : numbered_name(name, n));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST) {
      return Failure{"Tolvane couldn't save " + name + " in " + valid_utf8(folder) + ": " + g_strerror(errno) + "."};
    }
  }
  return Failure{"Tolvane couldn't save " + name + ": every numbered name for it is taken."};
}

}  // namespace tolvane
