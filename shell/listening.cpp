/*
 * Passes the page's listening commands to the ears and turns what they report into JSON events,
 * each stamped with the ear captured at its start. start, stop and the callbacks share current_,
 * the ear last started. Comparing with it keeps late news of a replaced ear from clearing the
 * newer one.
 */
#include "listening.h"

#include <glib.h>

#include <cmath>
#include <cstdint>

namespace tolvane {

using nlohmann::json;

void Listener::microphone(platform::Reply reply) { ears_.microphone(std::move(reply)); }

namespace {

// The page's number as it gave it: 3, not 3.0.
json ear_of(double ear) {
  // Below 2^53 a whole double converts exactly, so 3.0 is sent as 3; 2.5, an infinity or a NaN
  // stays a double.
  const bool whole = std::trunc(ear) == ear && std::fabs(ear) < 9007199254740992.0;
  return whole ? json(static_cast<std::int64_t>(ear)) : json(ear);
}

// Samples as little-endian bytes, in base64: a page event is a JSON text.
std::string sound_text(const std::vector<std::int16_t>& samples) {
  std::vector<guchar> bytes(samples.size() * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto sample = static_cast<std::uint16_t>(samples[i]);
    bytes[2 * i] = static_cast<guchar>(sample & 0xff);
    bytes[2 * i + 1] = static_cast<guchar>(sample >> 8);
  }
  gchar* text = g_base64_encode(bytes.data(), bytes.size());
  std::string out(text);
  g_free(text);
  return out;
}

}  // namespace

void Listener::start(double ear, bool continuous, bool sound, const json& grammar, platform::Reply reply) {
  // Set before ears_.start, so an end or failure reported during that call finds this ear current.
  current_ = ear;
  platform::HearingEvents events;
  events.heard = [send = send_, ear](const platform::Heard& heard) {
    json event{{"ear", ear_of(ear)}, {"heard", heard.text}, {"final", heard.final}};
    if (!heard.sound.empty()) event["sound"] = sound_text(heard.sound);
    send(std::move(event));
  };
  events.failed = [send = send_, ear](const std::string& sentence) {
    send({{"ear", ear_of(ear)}, {"error", sentence}});
  };
  // Uses the Listener itself, as the reply callback below does, so the Listener must still exist
  // when they run.
  events.ended = [this, ear] {
    if (current_ == ear) current_.reset();
    send_({{"ear", ear_of(ear)}, {"ended", true}});
  };
  ears_.start({continuous, grammar_from_json(grammar), sound}, std::move(events), [this, ear, reply](Result result) {
    if (!result.ok() && current_ == ear) current_.reset();
    reply(std::move(result));
  });
}

Result Listener::stop(double ear) {
  // With no ear current this also holds, and the answer is still a success.
  if (current_ != ear) return Result(nullptr);
  current_.reset();
  ears_.stop();
  return Result(nullptr);
}

}  // namespace tolvane
