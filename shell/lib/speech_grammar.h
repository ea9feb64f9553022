// The grammar of what the page understands when spoken: phrases the page sends, with
// named slots ("what's the weather in <place>") filled from its own tables, written out
// as JSGF for the recognizer's command pass. Words the recognizer's dictionary lacks
// cannot be recognized, so any choice holding one is left out rather than failing the
// whole grammar.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

struct SpeechGrammar {
  std::vector<std::string> phrases;                        // may name slots as <name>
  std::map<std::string, std::vector<std::string>> slots;   // slot name → its choices
};

// {"phrases": [...], "slots": {"name": [...]}}; anything else in it is ignored, and so
// are choices that are not text. Sizes are capped so a page cannot make it huge.
SpeechGrammar grammar_from_json(const nlohmann::json& value);

// Lower case, apostrophes kept inside words, digits and letters only; words joined by
// one space. "What's the weather, in Rome?" → "what's the weather in rome".
std::string spoken_words(std::string_view text);

// Whether the commands' pass and the general model heard the same thing, near enough.
// A grammar fits anything said to the closest of its phrases ("tell me about volcanoes"
// comes out as "hello"), so its words count only when the general model's letters are
// mostly the same ("open you tube" for "open youtube"); otherwise the general model's do.
bool grammar_heard_it(std::string_view command, std::string_view general);

// The grammar's command with a slot's choice taken from the general model where the two
// heard the same words either side of it but not the choice between them ("set a timer for
// two minutes" / "shudder timer for ten minutes" → "set a timer for ten minutes"), and
// the general model's word is one of that slot's choices. The grammar's search weighs a
// short choice against a long one by their sounds alone, and "two" can swallow "ten";
// the general model hears the choice with the words around it.
std::string settle_slots(std::string_view command, std::string_view general,
                         const std::map<std::string, std::vector<std::string>>& slots);

// What compiling a grammar costs grows with the words it holds once every slot is
// written out in full where a phrase names it (the recognizer copies the slot's choices
// into each such phrase). A grammar is kept within this many: phrases past it are left
// out, the earliest kept.
inline constexpr std::size_t kMaxGrammarCost = 20000;

// The grammar as JSGF with one public rule <said>, or "" when no phrase survives.
std::string to_jsgf(const SpeechGrammar& grammar, const std::function<bool(const std::string& word)>& known);

}  // namespace tolvane
