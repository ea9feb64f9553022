// Cost of answering from the embedded table: look-up, Brotli decoding and the
// content type, per asset, as the page server pays it on every request.
#include "assets.h"
#include "page_server.h"

#include <benchmark/benchmark.h>

namespace {

void BM_LookupAsset(benchmark::State& state, const char* path) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto asset = tolvane::lookup_asset(path);
    bytes = asset->bytes.size();
    benchmark::DoNotOptimize(asset);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// What a request for an asset waits for before its first byte goes out: the first piece decoded.
void BM_OpenAsset(benchmark::State& state, const char* path) {
  const tolvane::EmbeddedAsset* entry = tolvane::find_asset(path);
  for (auto _ : state) {
    auto asset = tolvane::DecodingAsset::open(*entry);
    benchmark::DoNotOptimize(asset);
  }
}

void BM_Answer(benchmark::State& state) {
  const tolvane::PageRequest request{"GET", "/demo/chat.css?v=1", {{"Host", "127.0.0.1:42851"}}};
  for (auto _ : state) {
    tolvane::SharedAssets assets;  // none in use: decoded afresh, as between page loads
    auto response = tolvane::answer(request, "127.0.0.1:42851", assets);
    auto head = tolvane::response_head(response, true);
    benchmark::DoNotOptimize(head);
  }
}

}  // namespace

BENCHMARK_CAPTURE(BM_LookupAsset, index_html, "/index.html");
BENCHMARK_CAPTURE(BM_LookupAsset, chat_css, "/demo/chat.css");
BENCHMARK_CAPTURE(BM_LookupAsset, host_js, "/demo/host.js");
BENCHMARK_CAPTURE(BM_LookupAsset, wasm, "/demo/lm/ort-wasm-simd-threaded.asyncify.wasm")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenAsset, wasm_first_piece, "/demo/lm/ort-wasm-simd-threaded.asyncify.wasm")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Answer);
