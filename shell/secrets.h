// Keys the user gives Tolvane (Claude's, a model server's), kept in the desktop's keyring
// through the Secret Service (GNOME Keyring and KWallet both serve it), each under a label
// the user recognises in Seahorse or KWallet. Nothing here writes a key anywhere else: a
// desktop where no keyring answers is told in a sentence, and the page then keeps the key
// for this run only.
#pragma once

#include "platform/view.h"

#include <functional>
#include <string>

namespace tolvane {

struct KeyringAsk {
  enum class Act { find, keep, forget };
  Act act;
  std::string name;   // which key: "claude", "model-server"
  std::string label;  // what the keyring shows for it (keep only)
  std::string value;  // the key (keep only)
};

// Answers the key (text, or null when none is kept), true once kept, or true once forgotten;
// the sentence when the keyring did not answer. Later, on the main loop.
using Keyring = std::function<void(KeyringAsk, platform::Reply)>;

// The desktop's own keyring, asked without blocking the main loop.
void desktop_keyring(KeyringAsk ask, platform::Reply reply);

}  // namespace tolvane
