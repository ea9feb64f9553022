// The app's recognizer on speech made by flite's voices: for every phrase, what was
// heard, its word error rate and the CPU time per second of audio, first with the
// grammar of commands beside the general model (as the app listens), then with the
// general model alone (what a plain dictation recognizer would give).
//
// usage: speech_bench <folder of phrase WAVs made by bench/speech.sh>
#include "platform/hearing.h"
#include "speech_grammar.h"

#include <glib.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tolvane;

std::vector<std::string> words_of(const std::string& text) {
  std::istringstream in(spoken_words(text));
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Word edit distance over the reference's length.
double word_error_rate(const std::string& reference, const std::string& heard) {
  const auto ref = words_of(reference), hyp = words_of(heard);
  std::vector<std::size_t> row(hyp.size() + 1);
  for (std::size_t j = 0; j <= hyp.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= ref.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= hyp.size(); ++j) {
      const std::size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (ref[i - 1] == hyp[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return ref.empty() ? 0 : double(row[hyp.size()]) / double(ref.size());
}

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double audio_seconds(const std::string& wav) {
  // flite writes 16-bit mono PCM after a 44-byte header; the rate is at byte 24.
  std::ifstream in(wav, std::ios::binary);
  char header[44] = {};
  in.read(header, sizeof header);
  const std::uint32_t rate = std::uint8_t(header[24]) | std::uint8_t(header[25]) << 8 | std::uint8_t(header[26]) << 16;
  const auto bytes = std::filesystem::file_size(wav) - sizeof header;
  return rate ? double(bytes) / 2.0 / rate : 0;
}

// What the ears heard of one recording.
std::string hear(platform::Ears& ears, const SpeechGrammar& grammar) {
  std::string said;
  bool ended = false;
  std::optional<Result> started;
  platform::HearingEvents events{[&](const platform::Heard& h) { if (h.final) said += (said.empty() ? "" : " ") + h.text; },
                                 nullptr, [&] { ended = true; }};
  ears.start({true, grammar}, std::move(events), [&](Result r) { started = std::move(r); });
  while (!ended && !(started && !started->ok())) g_main_context_iteration(nullptr, TRUE);
  return said;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: speech_bench <folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::ifstream grammar_file(folder / "grammar.json");
  const SpeechGrammar commands = grammar_from_json(nlohmann::json::parse(grammar_file));
  std::vector<std::pair<std::string, std::string>> phrases;  // file, reference
  std::ifstream list(folder / "phrases.tsv");
  for (std::string line; std::getline(list, line);) {
    const auto tab = line.find('\t');
    if (tab != std::string::npos) phrases.emplace_back(line.substr(0, tab), line.substr(tab + 1));
  }
  std::vector<std::string> files;
  for (const auto& [file, reference] : phrases) files.push_back((folder / file).string());

  // Loading the models is not counted: one listening first, on silence-free nothing.
  auto warm = platform::recorded_ears({files.front()});
  hear(*warm, commands);

  for (const auto& [label, grammar] : {std::pair{"grammar + general model (the app)", commands},
                                       std::pair{"general model alone", SpeechGrammar{}}}) {
    std::printf("\n%s\n%-10s %-44s %-44s %6s %8s\n", label, "file", "said", "heard", "WER", "CPU s/s");
    auto ears = platform::recorded_ears(files);
    double errors = 0, words = 0, cpu = 0, audio = 0;
    for (const auto& [file, reference] : phrases) {
      const double before = cpu_seconds();
      const std::string heard = hear(*ears, grammar);
      const double used = cpu_seconds() - before, length = audio_seconds((folder / file).string());
      const double wer = word_error_rate(reference, heard);
      std::printf("%-10s %-44s %-44s %5.0f%% %8.3f\n", file.c_str(), reference.c_str(), heard.c_str(), 100 * wer,
                  used / length);
      errors += wer * double(words_of(reference).size());
      words += double(words_of(reference).size());
      cpu += used;
      audio += length;
    }
    std::printf("%-10s %-44s %-44s %5.0f%% %8.3f\n", "all", "", "", 100 * errors / words, cpu / audio);
  }
  return 0;
}
