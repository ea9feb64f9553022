// The app's own ears: a speech recognizer listening to the microphone on a worker,
// because the web view has none on Linux. Commands and page events are written against
// this interface; platform/speech/ implements it with PocketSphinx and GStreamer.
#pragma once

#include "lib/result.h"
#include "lib/speech_grammar.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tolvane::platform {

struct Heard {
  std::string text;
  bool final = false;
  // The thing said as sound (16 kHz mono), for a listening asked for it: only with final words.
  std::vector<std::int16_t> sound = {};
};

// What a listening reports, always on the main thread. After `ended` nothing more comes.
struct HearingEvents {
  std::function<void(const Heard&)> heard;
  std::function<void(const std::string& sentence)> failed;  // followed by `ended`
  std::function<void()> ended;
};

struct HearingRequest {
  bool continuous = false;  // otherwise it ends after the first thing said
  SpeechGrammar grammar;    // the commands' pass; the general model hears the rest
  bool sound = false;       // each thing said comes with its sound too
};

class Ears {
 public:
  virtual ~Ears() = default;
  // {"device": the microphone's name}, or the sentence saying why nothing can listen.
  virtual void microphone(std::function<void(Result)> done) = 0;
  // Starts listening, ending any listening before it without a word. `started` gets
  // null or the sentence saying why it could not start (then no events come).
  virtual void start(HearingRequest request, HearingEvents events, std::function<void(Result)> started) = 0;
  // Ends listening: what was being said is finished and reported, then `ended`.
  virtual void stop() = 0;
};

// PocketSphinx on this machine's default microphone. For tests, TOLVANE_HEAR_FROM names
// audio files separated by ":", heard one per listening in place of the microphone, then
// silence; TOLVANE_SPEECH_MODEL names another model folder.
std::unique_ptr<Ears> machine_ears();

// Ears hearing these recordings, one per listening, then silence.
std::unique_ptr<Ears> recorded_ears(std::vector<std::string> files);

// The names of the grammars' searches the recognizer holds (each takes megabytes); none
// before its models are loaded. For tests; waits for the recognizer's work queued before.
std::vector<std::string> held_grammar_searches();

}  // namespace tolvane::platform
