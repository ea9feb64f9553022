#include "listening.h"

#include <cmath>
#include <cstdint>

namespace tolvane {

using nlohmann::json;

void Listener::microphone(platform::Reply reply) { ears_.microphone(std::move(reply)); }

namespace {

// The page's number as it gave it: 3, not 3.0.
json ear_of(double ear) {
  const bool whole = std::trunc(ear) == ear && std::fabs(ear) < 9007199254740992.0;
  return whole ? json(static_cast<std::int64_t>(ear)) : json(ear);
}

}  // namespace

void Listener::start(double ear, bool continuous, const json& grammar, platform::Reply reply) {
  current_ = ear;
  platform::HearingEvents events;
  events.heard = [send = send_, ear](const platform::Heard& heard) {
    send({{"ear", ear_of(ear)}, {"heard", heard.text}, {"final", heard.final}});
  };
  events.failed = [send = send_, ear](const std::string& sentence) { send({{"ear", ear_of(ear)}, {"error", sentence}}); };
  events.ended = [this, ear] {
    if (current_ == ear) current_.reset();
    send_({{"ear", ear_of(ear)}, {"ended", true}});
  };
  ears_.start({continuous, grammar_from_json(grammar)}, std::move(events), [this, ear, reply](Result result) {
    if (!result.ok() && current_ == ear) current_.reset();
    reply(std::move(result));
  });
}

Result Listener::stop(double ear) {
  if (current_ != ear) return Result(nullptr);
  current_.reset();
  ears_.stop();
  return Result(nullptr);
}

}  // namespace tolvane
