// How long the main thread stalls while the recognizer works: a heartbeat every 5 ms on
// the main loop, and the longest gap between two beats, while (1) a listening starts with
// the costliest grammar the page may send and (2) a listening is stopped in the middle of
// a long utterance. A window's frames come from the same loop: a gap over 16 ms is a frame
// missed.
//
// usage: stall_bench <long speech WAV>
#include "platform/hearing.h"
#include "lib/speech_grammar.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

namespace {

using namespace tolvane;

// The longest gap between beats of the main loop while it lives.
class Heartbeat {
 public:
  Heartbeat() : id_(g_timeout_add(5, beat, this)) {}
  ~Heartbeat() { g_source_remove(id_); }
  double longest_ms() const { return double(std::max(longest_, g_get_monotonic_time() - last_)) / 1000.0; }

 private:
  static gboolean beat(gpointer data) {
    auto* self = static_cast<Heartbeat*>(data);
    const gint64 now = g_get_monotonic_time();
    self->longest_ = std::max(self->longest_, now - self->last_);
    self->last_ = now;
    return G_SOURCE_CONTINUE;
  }
  gint64 last_ = g_get_monotonic_time();
  gint64 longest_ = 0;
  guint id_;
};

template <typename Done>
void run_until(Done done) {
  while (!done()) g_main_context_iteration(nullptr, TRUE);
}

// The costliest grammar the caps let through: phrases each with a slot of a thousand choices.
SpeechGrammar costliest_grammar() {
  nlohmann::json slot = nlohmann::json::array();
  for (int i = 0; i < 1000; ++i) slot.push_back("choice " + std::to_string(i));
  nlohmann::json phrases = nlohmann::json::array();
  for (int i = 0; i < 50; ++i) phrases.push_back("say " + std::to_string(i) + " <thing>");
  return grammar_from_json({{"phrases", phrases}, {"slots", {{"thing", slot}}}});
}

struct Listening {
  std::optional<Result> started;
  bool partial = false;
  bool ended = false;
};

void start(platform::Ears& ears, Listening& listening, const SpeechGrammar& grammar) {
  platform::HearingEvents events{[&](const platform::Heard&) { listening.partial = true; }, nullptr,
                                 [&] { listening.ended = true; }};
  ears.start({true, grammar}, std::move(events), [&](Result r) { listening.started = std::move(r); });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: stall_bench <long speech WAV>\n");
    return 2;
  }
  auto ears = platform::recorded_ears({argv[1], argv[1]});
  {  // the models load first, uncounted: a listening on silence, stopped
    auto warm = platform::recorded_ears({});
    Listening listening;
    start(*warm, listening, SpeechGrammar{});
    run_until([&] { return listening.started.has_value(); });
    warm->stop();
    run_until([&] { return listening.ended; });
  }

  {
    Listening listening;
    Heartbeat heartbeat;
    start(*ears, listening, costliest_grammar());
    run_until([&] { return listening.started.has_value(); });
    std::printf("starting with the costliest grammar: longest main-loop stall %.1f ms\n", heartbeat.longest_ms());
    run_until([&] { return listening.ended; });
  }
  {
    Listening listening;
    start(*ears, listening, SpeechGrammar{});
    run_until([&] { return listening.partial; });
    Heartbeat heartbeat;
    const gint64 before = g_get_monotonic_time();
    ears->stop();
    const double call_ms = double(g_get_monotonic_time() - before) / 1000.0;
    run_until([&] { return listening.ended; });
    std::printf("stopping during a long utterance: stop() %.1f ms, longest main-loop stall %.1f ms\n", call_ms,
                heartbeat.longest_ms());
  }
  return 0;
}
