// The app's recognizer on synthetic speech: for every phrase, what was heard, its word
// error rate and the CPU time per second of audio, first with the grammar of commands
// beside the general model (as the app listens), then with the general model alone (what
// a plain dictation recognizer would give). Each set of phrases is summed up apart, with
// the phrases heard as a command that is not what was said (on free speech: a command
// forced onto a question).
//
// usage: speech_bench <folder of phrase WAVs and phrases.tsv (file, phrase, set) made by bench/speech.sh>
#include "platform/hearing.h"
#include "lib/speech_grammar.h"

#include <glib.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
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

// Every saying the grammar holds, its slots filled in every way.
std::set<std::string> sayings(const SpeechGrammar& grammar) {
  std::set<std::string> out;
  for (const std::string& phrase : grammar.phrases) {
    std::vector<std::string> partial{""};
    std::istringstream in(phrase);
    for (std::string token; in >> token;) {
      const bool slot = token.size() > 2 && token.front() == '<' && token.back() == '>';
      const auto choices = slot ? grammar.slots.find(token.substr(1, token.size() - 2)) : grammar.slots.end();
      const std::vector<std::string> fillers = choices != grammar.slots.end() ? choices->second : std::vector{token};
      std::vector<std::string> longer;
      for (const std::string& start : partial) {
        for (const std::string& filler : fillers) longer.push_back(start + " " + filler);
      }
      partial = std::move(longer);
    }
    for (const std::string& saying : partial) out.insert(spoken_words(saying));
  }
  return out;
}

struct Tally {
  double errors = 0, words = 0, cpu = 0, audio = 0;
  int phrases = 0, wrong_commands = 0;
};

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
  struct Phrase {
    std::string file, reference, set;
  };
  std::vector<Phrase> phrases;
  std::vector<std::string> sets;  // in their order in the list
  std::ifstream list(folder / "phrases.tsv");
  for (std::string line; std::getline(list, line);) {
    std::istringstream fields(line);
    Phrase phrase;
    if (!std::getline(fields, phrase.file, '\t') || !std::getline(fields, phrase.reference, '\t')) continue;
    std::getline(fields, phrase.set, '\t');
    if (std::find(sets.begin(), sets.end(), phrase.set) == sets.end()) sets.push_back(phrase.set);
    phrases.push_back(std::move(phrase));
  }
  std::vector<std::string> files;
  for (const Phrase& phrase : phrases) files.push_back((folder / phrase.file).string());
  const std::set<std::string> commanded = sayings(commands);

  // Loading the models is not counted: one listening first, on silence-free nothing.
  auto warm = platform::recorded_ears({files.front()});
  hear(*warm, commands);

  for (const auto& [label, grammar] : {std::pair{"grammar + general model (the app)", commands},
                                       std::pair{"general model alone", SpeechGrammar{}}}) {
    std::printf("\n%s\n%-22s %-40s %-40s %6s %8s\n", label, "file", "said", "heard", "WER", "CPU s/s");
    auto ears = platform::recorded_ears(files);
    std::map<std::string, Tally> tallies;
    for (const Phrase& phrase : phrases) {
      const double before = cpu_seconds();
      const std::string heard = hear(*ears, grammar);
      const double used = cpu_seconds() - before, length = audio_seconds((folder / phrase.file).string());
      const double wer = word_error_rate(phrase.reference, heard);
      // A command heard, and not the one said: a false command.
      const bool wrong_command = commanded.count(spoken_words(heard)) && spoken_words(heard) != spoken_words(phrase.reference);
      std::printf("%-22s %-40s %-40s %5.0f%% %8.3f%s\n", phrase.file.c_str(), phrase.reference.c_str(), heard.c_str(),
                  100 * wer, used / length, wrong_command ? "  wrong command" : "");
      Tally& tally = tallies[phrase.set];
      const double words = double(words_of(phrase.reference).size());
      tally.errors += wer * words;
      tally.words += words;
      tally.cpu += used;
      tally.audio += length;
      tally.phrases += 1;
      tally.wrong_commands += wrong_command;
    }
    std::printf("%-10s %8s %8s %16s %8s\n", "set", "phrases", "WER", "wrong commands", "CPU s/s");
    for (const std::string& set : sets) {
      const Tally& t = tallies[set];
      std::printf("%-10s %8d %7.1f%% %16d %8.3f\n", set.c_str(), t.phrases, 100 * t.errors / t.words, t.wrong_commands,
                  t.cpu / t.audio);
    }
  }
  return 0;
}
