/*
 * Repairs, lower-cases, splits and trims text, with GLib doing the Unicode work. Whatever walks
 * characters first goes through valid_utf8, because GLib's stepping functions trust their input to
 * be well formed. Both lower() and lower_words() end in lower_into, which skips GLib for plain
 * ASCII.
 */
#include "lib/unicode_text.h"

#include <glib.h>

#include <algorithm>

namespace tolvane {
namespace {

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The Unicode White_Space property: GLib's test covers the separators (Zs, Zl, Zp) and
// most controls, but not vertical tab or NEL.
bool is_white_space(gunichar c) { return g_unichar_isspace(c) || c == 0x0B || c == 0x85; }

// Calls f(begin, end) for each maximal run of non-white-space characters of valid UTF-8.
template <class F>
void for_each_piece(std::string_view text, F f) {
  const char* p = text.data();
  const char* end = p + text.size();
  // Null between pieces, otherwise the beginning of the current one; a piece still open at the end
  // of the text is reported after the loop.
  const char* start = nullptr;
  while (p < end) {
    const char* next = g_utf8_next_char(p);
    if (is_white_space(g_utf8_get_char(p))) {
      if (start) f(start, p);
      start = nullptr;
    } else if (!start) {
      start = p;
    }
    p = next;
  }
  if (start) f(start, end);
}

}  // namespace

std::string valid_utf8(std::string_view bytes) {
  // A NUL byte counts as invalid here too, so the result never holds one and can be walked as a C
  // string.
  if (g_utf8_validate_len(bytes.data(), bytes.size(), nullptr)) return std::string(bytes);
  gchar* made = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
  std::string out(made);
  g_free(made);
  return out;
}

void lower_into(std::string_view text, std::string& out) {
  // `text` must not be a view into `out`, which is emptied before `text` is read.
  out.clear();
  if (is_ascii(text)) {
    out.resize(text.size());
    std::transform(text.begin(), text.end(), out.begin(), ascii_lower);
    return;
  }
  std::string valid = valid_utf8(text);
  gchar* down = g_utf8_strdown(valid.data(), static_cast<gssize>(valid.size()));
  out.assign(down);
  g_free(down);
}

std::string lower(std::string_view text) {
  std::string out;
  lower_into(text, out);
  return out;
}

std::vector<std::string> lower_words(std::string_view text) {
  // The pieces point into this copy, so it has to live until the last one is lowered.
  std::string valid = valid_utf8(text);
  std::vector<std::string> words;
  for_each_piece(valid, [&](const char* b, const char* e) { words.push_back(lower({b, size_t(e - b)})); });
  return words;
}

std::string trim(std::string_view text) {
  std::string valid = valid_utf8(text);
  const char* first = nullptr;
  const char* last = nullptr;
  // Keeps the start of the first piece and the end of the last, so white space between them stays.
  for_each_piece(valid, [&](const char* b, const char* e) {
    if (!first) first = b;
    last = e;
  });
  return first ? std::string(first, last) : std::string();
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  // Bytes outside ASCII must match exactly: "É" and "é" differ here.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

}  // namespace tolvane
