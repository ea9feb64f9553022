// The page's files, compiled into the program Brotli-compressed, and the lookup
// that answers a request path with bytes and a content type.
#pragma once

#include <cstddef>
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

// The type from the bytes' signature when they have one we know, else from the
// extension of the name.
std::string content_type_for(std::string_view bytes, std::string_view name);

// Percent-decodes a path; byte sequences that are not UTF-8 become U+FFFD.
std::string percent_decode_path(std::string_view path);

}  // namespace tolvane
