/*
 * Turns a request path into the table entry that answers it, and the entry's Brotli stream into
 * checked bytes with a content type. A path loses one trailing slash, is percent-decoded and
 * repaired to valid UTF-8, and is then compared with the keys. Both ways of decoding run through
 * DecodingAsset: decompress drains it in one go for load_asset, while open stops after a first
 * piece and leaves its caller to ask for more with decode_to. The type is judged from the bytes
 * first, as HTML and then by signature, and from the name only when the bytes match nothing.
 */
#include "assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace tolvane {
namespace {

// ---- percent-decoding and UTF-8 repair -------------------------------------------

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the valid UTF-8 sequence starting at s[i], or 0 when it is not one.
std::size_t utf8_sequence_length(std::string_view s, std::size_t i) {
  // The cast matters: where char is signed, a byte such as 0xE2 would be negative and fail the
  // range tests below.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
  // Leads 0xC0 and 0xC1 are left out because they could only spell ASCII in two bytes. The
  // narrowed second byte after 0xE0 and 0xF0 bars overlong forms in the same way, and after 0xF4
  // it bars code points above U+10FFFF. So E0 80 80 gives 0, while E0 A0 80 gives 3.
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead == 0xE0) length = 3, low = 0xA0;
  else if (lead == 0xED) length = 3, high = 0x9F;  // no surrogates
  else if (lead >= 0xE1 && lead <= 0xEF) length = 3;
  else if (lead == 0xF0) length = 4, low = 0x90;
  else if (lead == 0xF4) length = 4, high = 0x8F;
  else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
  else return 0;
  // Must come before the reads below: a sequence cut off by the end of the text counts as invalid
  // and is not read past.
  if (i + length > s.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  return length;
}

std::string repair_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (const std::size_t n = utf8_sequence_length(s, i)) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      // A bad byte becomes U+FFFD by itself and the scan resumes at the very next byte, so a valid
      // character after it survives: FF 41 becomes U+FFFD and "A". The replacement is three bytes
      // long, so the result can outgrow the reserved size.
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

// ---- content types ----------------------------------------------------------------

// A signature: bytes at the start of the file, with '?' in `mask` for bytes that may be anything.
struct Signature {
  // Has to be as long as the mask, since matches reads both with the same index.
  std::string_view pattern;
  std::string_view mask;
  std::string_view type;
};

using namespace std::string_view_literals;
// The first match wins. Patterns containing a zero byte need the sv suffix: built from a plain
// literal, the view would end at the first zero, so "\0asm" would be empty and match every file.
constexpr std::array kSignatures{
    Signature{"\0asm"sv, "xxxx", "application/wasm"},
    Signature{"\x00\x01\x00\x00"sv, "xxxx", "application/font-sfnt"},
    Signature{"OTTO", "xxxx", "application/font-sfnt"},
    Signature{"true", "xxxx", "application/font-sfnt"},
    Signature{"wOFF", "xxxx", "font/woff"},
    Signature{"wOF2", "xxxx", "font/woff2"},
    Signature{"\x89PNG\r\n\x1a\n", "xxxxxxxx", "image/png"},
    Signature{"GIF87a", "xxxxxx", "image/gif"},
    Signature{"GIF89a", "xxxxxx", "image/gif"},
    Signature{"\xFF\xD8\xFF", "xxx", "image/jpeg"},
    Signature{"RIFF????WEBPVP", "xxxx????xxxxxx", "image/webp"},
    Signature{"BM", "xx", "image/bmp"},
    Signature{"\x00\x00\x01\x00"sv, "xxxx", "image/vnd.microsoft.icon"},
    Signature{"RIFF????WAVE", "xxxx????xxxx", "audio/wav"},
    Signature{"ID3", "xxx", "audio/mpeg"},
    Signature{"OggS\0"sv, "xxxxx", "audio/ogg"},
    Signature{"fLaC", "xxxx", "audio/flac"},
    Signature{"????ftyp", "????xxxx", "video/mp4"},
    Signature{"\x1A\x45\xDF\xA3", "xxxx", "video/webm"},
    Signature{"PK\x03\x04", "xxxx", "application/zip"},
    Signature{"\x1F\x8B\x08", "xxx", "application/gzip"},
    Signature{"7z\xBC\xAF\x27\x1C", "xxxxxx", "application/x-7z-compressed"},
    Signature{"Rar!\x1A\x07", "xxxxxx", "application/vnd.rar"},
    Signature{"%PDF-", "xxxxx", "application/pdf"},
};

bool matches(std::string_view bytes, const Signature& sig) {
  if (bytes.size() < sig.pattern.size()) return false;
  for (std::size_t i = 0; i < sig.pattern.size(); ++i)
    if (sig.mask[i] == 'x' && bytes[i] != sig.pattern[i]) return false;
  return true;
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// The prefix must already be in lower case, as only the text is folded.
bool starts_with_ci(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (ascii_lower(s[i]) != prefix[i]) return false;
  return true;
}

// An HTML document begins, after white space, with one of the tags that browsers
// sniff for, followed by a space or ">".
bool looks_like_html(std::string_view bytes) {
  constexpr std::array kOpenings{"<!doctype html"sv, "<html"sv, "<head"sv, "<script"sv, "<iframe"sv,
                                 "<h1"sv,  "<div"sv,  "<font"sv,  "<table"sv, "<a"sv, "<style"sv,
                                 "<title"sv, "<b"sv, "<body"sv, "<br"sv, "<p"sv, "<!--"sv};
  // A UTF-8 byte order mark may precede the white space, so it goes first.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  while (!bytes.empty() && (bytes[0] == ' ' || bytes[0] == '\t' || bytes[0] == '\n' ||
                            bytes[0] == '\r' || bytes[0] == '\f'))
    bytes.remove_prefix(1);
  for (std::string_view opening : kOpenings) {
    // The size test keeps the read of the next byte in bounds when the text ends right after the
    // tag. A short tag doesn't hide a longer one: "<body>" fails "<b" because "o" follows, then
    // matches "<body".
    if (!starts_with_ci(bytes, opening) || bytes.size() == opening.size()) continue;
    const char next = bytes[opening.size()];
    if (next == ' ' || next == '>') return true;
  }
  return false;
}

struct Extension {
  std::string_view ext;
  std::string_view type;
};
constexpr std::array kExtensions{
    Extension{"css", "text/css"},         Extension{"js", "text/javascript"},
    Extension{"mjs", "text/javascript"},  Extension{"json", "application/json"},
    Extension{"html", "text/html"},       Extension{"txt", "text/plain"},
    Extension{"svg", "image/svg+xml"},    Extension{"csv", "text/csv"},
    Extension{"ico", "image/vnd.microsoft.icon"}, Extension{"rtf", "application/rtf"},
    Extension{"mp4", "video/mp4"},        Extension{"bin", "application/octet-stream"},
};

std::string type_by_extension(std::string_view name) {
  const auto slash = name.rfind('/');
  const std::string_view file = slash == std::string_view::npos ? name : name.substr(slash + 1);
  // The dot is sought after the last slash only, so a dotted folder lends no extension:
  // "v1.2/readme" has none and is application/octet-stream.
  const auto dot = file.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  const std::string_view ext = file.substr(dot + 1);
  for (const auto& e : kExtensions)
    if (e.ext == ext) return std::string(e.type);
  // Reached when there is an extension but the table lacks it. The comparison is case-sensitive,
  // so "CSS" ends here too.
  return "text/html";
}

const EmbeddedAsset* find_key(std::span<const EmbeddedAsset> table, std::string_view key) {
  for (const auto& asset : table)
    if (key == asset.key) return &asset;
  return nullptr;
}

}  // namespace

std::string percent_decode_path(std::string_view path) {
  std::string raw;
  raw.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    // Both digits must lie inside the path. A "%" without two hex digits after it is kept as it
    // stands: "%41" becomes "A", "%4" and "%zz" stay.
    if (path[i] == '%' && i + 2 < path.size()) {
      const int hi = hex_value(path[i + 1]), lo = hex_value(path[i + 2]);
      if (hi >= 0 && lo >= 0) {
        raw += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    raw += path[i];
  }
  // Repair waits until the whole path is decoded, because one character may be spread over several
  // escapes, as in "%C3%A9".
  return repair_utf8(raw);
}

std::string content_type_for(std::string_view bytes, std::string_view name) {
  // Goes before the signatures and the name, so a file that opens with an HTML tag is text/html
  // whatever its extension.
  if (looks_like_html(bytes)) return "text/html";
  for (const auto& sig : kSignatures)
    if (matches(bytes, sig)) return std::string(sig.type);
  return type_by_extension(name);
}

std::optional<std::string> decompress(const EmbeddedAsset& asset) {
  const auto decoding = DecodingAsset::open(asset);
  // Asking for the full size also makes decode_to check that the stream ends there, so a result is
  // never partial.
  if (!decoding || !decoding->decode_to(decoding->size())) return std::nullopt;
  return std::string(decoding->ready());
}

// The first piece decodes at once: enough for the content type's signature, and small
// enough that the first byte of the largest asset goes out without waiting for the rest.
constexpr std::size_t kFirstPiece = 64 * 1024;

// The compressed bytes are pointed at, not copied, so they must outlive this object.
DecodingAsset::DecodingAsset(const EmbeddedAsset& entry)
    : state_(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)),
      in_(entry.begin),
      in_left_(static_cast<std::size_t>(entry.end - entry.begin)),
      bytes_(new char[entry.raw_size]),  // left unwritten: pages are touched only as they are decoded
      size_(entry.raw_size) {}

DecodingAsset::~DecodingAsset() {
  if (state_) BrotliDecoderDestroyInstance(state_);
}

std::shared_ptr<DecodingAsset> DecodingAsset::open(const EmbeddedAsset& entry) {
  // The constructor is private, which rules out std::make_shared.
  std::shared_ptr<DecodingAsset> asset(new DecodingAsset(entry));
  if (!asset->state_ || !asset->decode_to(kFirstPiece)) return nullptr;
  // Needs the first piece decoded, since the type is read from it. The key must not be empty:
  // substr(1) drops its leading slash.
  asset->type_ = content_type_for(asset->ready(), std::string_view(entry.key).substr(1));
  return asset;
}

// Can be called again with growing counts; a count already reached decodes nothing. A failure is
// remembered, so later calls return false as well.
bool DecodingAsset::decode_to(std::size_t count) {
  count = std::min(count, size_);
  while (!failed_ && ready_ < count && state_) {
    std::size_t out_left = count - ready_;
    auto* out = reinterpret_cast<std::uint8_t*>(bytes_.get() + ready_);
    const auto result = BrotliDecoderDecompressStream(state_, &in_left_, &in_, &out_left, &out, nullptr);
    // What the decoder left of the room tells how far it got: with 65536 ready and 100000 asked
    // for, the room is 34464, and if 464 of it stays free then 99536 are ready.
    ready_ = count - out_left;
    const bool done = result == BROTLI_DECODER_RESULT_SUCCESS;
    // Ending early is a failure. So is a call for more input, because the decoder was given all of
    // it at the start.
    failed_ = done ? ready_ != size_ : result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    if (done) BrotliDecoderDestroyInstance(std::exchange(state_, nullptr));
  }
  if (!failed_ && ready_ == size_ && state_) {
    // All the bytes are out: the stream must end here, with nothing more to give.
    std::size_t no_room = 0;
    // An entry of raw size 0 skips the loop and is checked here alone.
    std::uint8_t* out = nullptr;
    failed_ = BrotliDecoderDecompressStream(state_, &in_left_, &in_, &no_room, &out, nullptr) !=
              BROTLI_DECODER_RESULT_SUCCESS;
    BrotliDecoderDestroyInstance(std::exchange(state_, nullptr));
  }
  return !failed_;
}

const EmbeddedAsset* find_asset(std::string_view path, std::span<const EmbeddedAsset> table) {
  // "/demo/" and "/demo" thus find the same entry, and "/" becomes empty, which stands for
  // index.html below.
  if (path.ends_with('/')) path.remove_suffix(1);
  const std::string decoded = percent_decode_path(path);
  const std::string name = decoded.empty() ? "index.html" : decoded.substr(1);
  // The order decides: "/demo" tries demo, demo.html and demo/index.html before falling back to
  // index.html, so an unknown path gets the page if the table holds it.
  const std::string tries[] = {name, name + ".html", name + "/index.html", "index.html"};
  for (const std::string& tried : tries)
    if (const EmbeddedAsset* entry = find_key(table, "/" + tried)) return entry;
  return nullptr;
}

std::optional<Asset> load_asset(const EmbeddedAsset& entry) {
  auto bytes = decompress(entry);
  if (!bytes) return std::nullopt;
  // The name tried is always the entry's own key, so its type is the key's.
  std::string type = content_type_for(*bytes, std::string_view(entry.key).substr(1));
  return Asset{std::move(*bytes), std::move(type)};
}

std::optional<Asset> lookup_asset(std::string_view path, std::span<const EmbeddedAsset> table) {
  const EmbeddedAsset* entry = find_asset(path, table);
  return entry ? load_asset(*entry) : std::nullopt;
}

}  // namespace tolvane
