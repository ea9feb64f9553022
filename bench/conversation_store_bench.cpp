// The app's kept conversation (SQLite in the user's data folder): a search of 10 000 kept messages, and
// the cost of keeping an answer as it streams (one write of its words so far, per piece), as the page pays
// them through its bridge. Goal: a search under 50 ms.
#include "conversation_store.h"

#include <benchmark/benchmark.h>
#include <glib.h>

#include <filesystem>
#include <string>

namespace {

const char* const kWords[] = {"piano", "weather", "train", "airport", "recipe", "laksa", "budget", "calm",
                              "tomorrow", "music", "suitcase", "library", "meeting", "holiday", "photos"};

// A kept conversation of `count` messages, each a few sentences, in a folder of its own.
struct Kept {
  std::string folder;
  tolvane::ConversationStore store;
  explicit Kept(int count) : folder(make_folder()), store(folder + "/c.sqlite") {
    for (int i = 0; i < count; ++i) {
      std::string text;
      for (int w = 0; w < 40; ++w) text += std::string(kWords[(i * 7 + w * 3) % 15]) + (w % 9 == 8 ? ". " : " ");
      (void)store.put({{"id", "m" + std::to_string(i)}, {"role", i % 2 ? "assistant" : "user"},
                       {"ts", 1.7e9 + i * 30.0}, {"text", text}});
    }
  }
  ~Kept() { std::filesystem::remove_all(folder); }
  static std::string make_folder() {
    gchar* dir = g_dir_make_tmp("tolvane-kept-XXXXXX", nullptr);
    std::string path = dir;
    g_free(dir);
    return path;
  }
};

void BM_FindIn10000(benchmark::State& state, const char* query) {
  static Kept kept(10000);
  for (auto _ : state) benchmark::DoNotOptimize(kept.store.find(query, 12));
  state.SetLabel("goal: under 50 ms");
}

// One piece of a streaming answer: its growing words written again, cut off until it ends.
void BM_KeepAPiece(benchmark::State& state) {
  static Kept kept(10000);
  std::string words;
  for (auto _ : state) {
    words += "and so on ";
    (void)kept.store.put({{"id", "streaming"}, {"role", "assistant"}, {"ts", 2e9}, {"text", words}, {"cut", true}});
    if (words.size() > 4000) words.clear();
  }
}

}  // namespace

BENCHMARK_CAPTURE(BM_FindIn10000, one_word, "laksa")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindIn10000, two_words, "calm suitcase")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindIn10000, nothing_found, "zebra")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeepAPiece)->Unit(benchmark::kMicrosecond);
