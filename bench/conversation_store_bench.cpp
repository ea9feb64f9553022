// The app's kept conversation (SQLite in the user's data folder), as the page pays for it through its bridge:
// a search of 10 000 kept messages; a 77 KB answer streamed in 3 000 pieces (the log's size and the process's
// CPU time, a piece every 24 ms on the store's clock); the longest the calling thread is held while a 1 MB
// answer is kept (reading the bridge's message and handing it to the store's thread); and, with 100 000 kept,
// "/find", an earlier day and opening the store. Goals: a search under 50 ms; the log under 4 MB and under
// 0.5 s of CPU; under 16 ms held; with 100 000, "/find" p95 under 100 ms and an earlier day under 200 ms.
#include "lib/bridge.h"
#include "conversation_store.h"
#include "store_thread.h"

#include <benchmark/benchmark.h>
#include <glib.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using nlohmann::json;

const char* const kWords[] = {"piano", "weather", "train", "airport", "recipe", "laksa", "budget", "calm",
                              "tomorrow", "music", "suitcase", "library", "meeting", "holiday", "photos"};

std::string make_folder() {
  gchar* dir = g_dir_make_tmp("tolvane-kept-XXXXXX", nullptr);
  std::string path = dir;
  g_free(dir);
  return path;
}

// A folder of its own, removed at the end.
struct Folder {
  std::string path = make_folder();
  ~Folder() { std::filesystem::remove_all(path); }
};

// A kept conversation of `count` messages, each a few sentences.
struct Kept {
  Folder folder;
  tolvane::ConversationStore store;
  explicit Kept(int count) : store(folder.path + "/c.sqlite", std::max(count, tolvane::ConversationStore::kKeep)) {
    for (int i = 0; i < count; ++i) {
      std::string text;
      for (int w = 0; w < 40; ++w) text += std::string(kWords[(i * 7 + w * 3) % 15]) + (w % 9 == 8 ? ". " : " ");
      (void)store.put({{"id", "m" + std::to_string(i)}, {"role", i % 2 ? "assistant" : "user"},
                       {"ts", 1.7e9 + i * 30.0}, {"text", text}});
    }
  }
};

double cpu_seconds() {
  rusage used{};
  getrusage(RUSAGE_SELF, &used);
  return double(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
         double(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
}

double seconds() { return tolvane::ConversationStore::steady_seconds(); }

double p95(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() * 95 / 100];
}

// The bridge's message for one write of the answer so far, as the page posts it.
std::string put_message(const std::string& secret, const std::string& text, bool cut) {
  return json{{"secret", secret}, {"command", "history_put"},
              {"args", {{"item", {{"id", "a"}, {"role", "assistant"}, {"ts", 2e9}, {"text", text}, {"cut", cut}}}}}}
      .dump();
}

void BM_FindIn10000(benchmark::State& state, const char* query) {
  static Kept kept(10000);
  for (auto _ : state) benchmark::DoNotOptimize(kept.store.find(query, 12));
  state.SetLabel("goal: under 50 ms");
}

// The page sends an answer's words so far once the last were kept, and the store's thread answers a held
// write once it is made: so a piece goes out only when no write is waiting, and a held one is made when due.
void BM_StreamA77KbAnswer(benchmark::State& state) {
  const std::string secret = tolvane::new_bridge_secret();
  for (auto _ : state) {
    Folder folder;
    double now = 0;
    tolvane::ConversationStore store(folder.path + "/c.sqlite", tolvane::ConversationStore::kKeep, [&] { return now; });
    (void)store.open();
    std::string words;
    int sent = 0;
    const double cpu = cpu_seconds();
    for (int i = 0; i < 3000; ++i) {
      words += "word " + std::to_string(i % 10) + std::string(19, 'x') + ' ';
      now += 0.024;
      if (const auto due = store.held_until(); due && now >= *due) (void)store.write_held();
      const bool last = i == 2999;
      if (store.held_until() && !last) continue;
      auto call = tolvane::read_bridge_message(put_message(secret, words, !last), secret);
      (void)store.put(std::get<tolvane::BridgeCall>(call).args["item"]);
      ++sent;
    }
    state.counters["cpu_s"] = cpu_seconds() - cpu;
    state.counters["answer_KB"] = double(words.size()) / 1000;
    state.counters["writes_sent"] = sent;
    state.counters["log_MB"] = double(std::filesystem::file_size(folder.path + "/c.sqlite-wal")) / 1e6;
  }
  state.SetLabel("goal: log under 4 MB, under 0.5 s of CPU");
}

// Pieces of 5 KB every 24 ms up to 1 MB, each write sent once the last is answered, as the page does.
void BM_HeldWhileA1MbAnswerIsKept(benchmark::State& state) {
  const std::string secret = tolvane::new_bridge_secret();
  for (auto _ : state) {
    Folder folder;
    std::atomic<int> answered = 0;
    int sent = 0;
    double longest = 0;
    {
      tolvane::StoreThread thread(std::make_unique<tolvane::ConversationStore>(folder.path + "/c.sqlite"),
                                  [](std::function<void()> step) { step(); });
      std::string words;
      const auto send = [&](bool cut) {
        const std::string message = put_message(secret, words, cut);
        const double start = seconds();
        auto call = tolvane::read_bridge_message(message, secret);
        thread.run([item = std::get<tolvane::BridgeCall>(call).args["item"]](tolvane::ConversationStore& c) {
          return c.put(item);
        }, [&](tolvane::Result) { ++answered; });
        longest = std::max(longest, seconds() - start);
        ++sent;
      };
      for (int i = 0; i < 200; ++i) {
        words += std::string(5000, char('a' + i % 26)) + ' ';
        if (answered.load() == sent) send(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(24));
      }
      while (answered.load() < sent) std::this_thread::yield();
      send(false);
      while (answered.load() < sent) std::this_thread::yield();
    }
    state.counters["longest_ms"] = longest * 1000;
    state.counters["writes_sent"] = sent;
  }
  state.SetLabel("goal: under 16 ms");
}

void BM_With100000Kept(benchmark::State& state) {
  for (auto _ : state) {
    Kept kept(100000);
    std::vector<double> finds;
    std::vector<double> days;
    for (int run = 0; run < 20; ++run) {
      for (const char* query : {"laksa", "calm suitcase", "zebra"}) {
        const double start = seconds();
        benchmark::DoNotOptimize(kept.store.find(query, 12));
        finds.push_back(seconds() - start);
      }
      // The day before one scrolled back to, as the page asks for it.
      const double before = 1.7e9 + (run + 1) * 4900 * 30.0;
      const double start = seconds();
      const tolvane::Result last = kept.store.last_before(before);
      benchmark::DoNotOptimize(kept.store.between(last.value().get<double>() - 86400, before, 2000));
      days.push_back(seconds() - start);
    }
    state.counters["find_p95_ms"] = p95(finds) * 1000;
    state.counters["day_p95_ms"] = p95(days) * 1000;
    tolvane::ConversationStore again(kept.folder.path + "/c.sqlite", 100000);
    const double start = seconds();
    (void)again.open();
    state.counters["open_ms"] = (seconds() - start) * 1000;
  }
  state.SetLabel("goal: find p95 under 100 ms, a day under 200 ms");
}

}  // namespace

BENCHMARK_CAPTURE(BM_FindIn10000, one_word, "laksa")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindIn10000, two_words, "calm suitcase")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindIn10000, nothing_found, "zebra")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamA77KbAnswer)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_HeldWhileA1MbAnswerIsKept)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_With100000Kept)->Iterations(1)->Unit(benchmark::kSecond);
