// Listening for the page: the commands microphone, start_listening and stop_listening
// over the app's ears, and what is heard sent back as page events. The page numbers
// each listening (its "ear"), and every event names the ear it belongs to, so words of
// a listening the page has already replaced are told apart from the current one's:
//   {"ear":n,"final":false,"heard":"play some"}   words so far
//   {"ear":n,"final":true,"heard":"play some music"}   a thing said
//   {"ear":n,"final":true,"heard":"…","sound":"…"}   with its sound, when the page asked:
//       16 kHz mono samples, 16-bit little-endian, in base64
//   {"ear":n,"error":"…"}   the sentence saying why it stopped; then
//   {"ear":n,"ended":true}   nothing more comes from it
#pragma once

#include "platform/hearing.h"
#include "platform/view.h"
#include "lib/result.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace tolvane {

class Listener {
 public:
  using Send = std::function<void(nlohmann::json event)>;
  Listener(platform::Ears& ears, Send send) : ears_(ears), send_(std::move(send)) {}

  void microphone(platform::Reply reply);
  void start(double ear, bool continuous, bool sound, const nlohmann::json& grammar, platform::Reply reply);
  // Only the current ear is stopped: a late stop of a replaced one changes nothing.
  Result stop(double ear);

 private:
  platform::Ears& ears_;
  Send send_;
  std::optional<double> current_;
};

}  // namespace tolvane
