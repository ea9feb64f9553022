// The page's files, compiled into the program Brotli-compressed, and the lookup
// that answers a request path with bytes and a content type.
#pragma once

#include <brotli/decode.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tolvane {

struct EmbeddedAsset {
  const char* key;     // the path it is served at, e.g. "/demo/chat.css"
  const char* source;  // the file it was made from, for the build's own checks
  const unsigned char* begin;
  const unsigned char* end;
  std::size_t raw_size;
};

// The table written by the build (tools/embed_assets.cpp).
std::span<const EmbeddedAsset> embedded_assets();

struct Asset {
  std::string bytes;
  std::string content_type;
};

// Finds a request path in the table, trying the name, name + ".html",
// name + "/index.html" and finally the page itself; decompresses on every call.
std::optional<Asset> lookup_asset(std::string_view path,
                                  std::span<const EmbeddedAsset> table = embedded_assets());

// The entry a request path is answered with, undecoded; nullptr when there is none.
const EmbeddedAsset* find_asset(std::string_view path, std::span<const EmbeddedAsset> table = embedded_assets());

// One entry decoded, with its content type.
std::optional<Asset> load_asset(const EmbeddedAsset& entry);

// Brotli-decodes one entry into a buffer of its recorded raw size.
std::optional<std::string> decompress(const EmbeddedAsset& asset);

// One entry decoded piece by piece, as far as it has been asked for, so its first bytes
// can go out while the rest are still compressed. Decoded bytes never move.
class DecodingAsset {
 public:
  // The entry with its first piece decoded and its content type known; nullptr when it
  // does not decode.
  static std::shared_ptr<DecodingAsset> open(const EmbeddedAsset& entry);
  ~DecodingAsset();
  DecodingAsset(const DecodingAsset&) = delete;
  DecodingAsset& operator=(const DecodingAsset&) = delete;

  // Decodes on until `count` bytes, or all of them, are ready; false when the entry turns
  // out not to decode to its recorded size.
  bool decode_to(std::size_t count);
  std::string_view ready() const { return {bytes_.get(), ready_}; }
  std::size_t size() const { return size_; }
  const std::string& content_type() const { return type_; }

 private:
  explicit DecodingAsset(const EmbeddedAsset& entry);
  BrotliDecoderState* state_;  // until all is decoded
  const std::uint8_t* in_;
  std::size_t in_left_;
  std::unique_ptr<char[]> bytes_;
  std::size_t size_;
  std::size_t ready_ = 0;
  bool failed_ = false;
  std::string type_;
};

// The type from the bytes' signature when they have one we know, else from the
// extension of the name.
std::string content_type_for(std::string_view bytes, std::string_view name);

// Percent-decodes a path; byte sequences that are not UTF-8 become U+FFFD.
std::string percent_decode_path(std::string_view path);

}  // namespace tolvane
