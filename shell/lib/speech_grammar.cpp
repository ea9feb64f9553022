/*
 * Turns the phrases and slots a page sends into a JSGF grammar, and weighs what that grammar heard
 * against the general model's text. grammar_from_json keeps the well-formed entries within the
 * caps, and to_jsgf then drops what the dictionary or the cost limit rules out. After recognition,
 * grammar_heard_it scores the two texts and settle_slots may swap one choice. Grammar text and
 * heard text both go through spoken_words, so they can be compared word by word.
 */
#include "lib/speech_grammar.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

namespace tolvane {

using nlohmann::json;

namespace {

constexpr std::size_t kMaxPhrases = 1000;
constexpr std::size_t kMaxSlots = 50;
constexpr std::size_t kMaxChoices = 1000;
constexpr std::size_t kMaxText = 200;

// The cap counts kept texts only: an item that is no string, or is over kMaxText bytes, is skipped
// without using up a place.
std::vector<std::string> texts_of(const json& list, std::size_t cap) {
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  for (const json& item : list) {
    if (out.size() == cap) break;
    if (item.is_string() && item.get_ref<const std::string&>().size() <= kMaxText)
      out.push_back(item.get<std::string>());
  }
  return out;
}

// Every byte of a multi-byte UTF-8 character is 0x80 or above, so accented letters stay whole
// inside a word.
bool is_word_char(unsigned char c) { return std::isalnum(c) || c >= 0x80; }

// Names go into the JSGF unescaped, so no character that could end a rule name may pass.
bool is_slot_name(std::string_view name) {
  return !name.empty() && name.size() <= 40 && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::islower(c) || std::isdigit(c) || c == '_';
  });
}

// The slot a token names ("<place>" → "place"), or "" when it names none.
std::string_view slot_of(std::string_view token) {
  // A name that breaks the rule, as in "<Place>", gives an empty view, and to_jsgf then reads the
  // token as the plain word "place".
  if (token.size() < 3 || token.front() != '<' || token.back() != '>') return {};
  const std::string_view name = token.substr(1, token.size() - 2);
  return is_slot_name(name) ? name : std::string_view{};
}

// The pieces are views into `text`, so the caller's string has to outlive them.
std::vector<std::string_view> tokens(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(" \t\r\n", at);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(text.find_first_of(" \t\r\n", start), text.size());
    out.push_back(text.substr(start, end - start));
    at = end;
  }
  return out;
}

// Spoken words, or "" when one of them is not in the dictionary.
std::string known_words(std::string_view text, const std::function<bool(const std::string&)>& known) {
  const std::string words = spoken_words(text);
  for (std::string_view word : tokens(words)) {
    if (!known(std::string(word))) return {};
  }
  return words;
}

// Counts separators plus one, which holds only for spoken_words output, where single spaces part
// the words.
std::size_t word_count(std::string_view words) {
  return words.empty() ? 0 : 1 + std::count(words.begin(), words.end(), ' ');
}

std::string joined(const std::vector<std::string>& choices) {
  std::string out;
  for (const std::string& choice : choices) out += (out.empty() ? "" : " | ") + choice;
  return out;
}

}  // namespace

SpeechGrammar grammar_from_json(const json& value) {
  SpeechGrammar grammar;
  if (!value.is_object()) return grammar;
  if (const auto phrases = value.find("phrases"); phrases != value.end())
    grammar.phrases = texts_of(*phrases, kMaxPhrases);
  const auto slots = value.find("slots");
  if (slots == value.end() || !slots->is_object()) return grammar;
  for (const auto& [name, choices] : slots->items()) {
    // nlohmann::json keeps object keys sorted, so past the cap the names first in that order stay,
    // whatever order the page wrote them in.
    if (grammar.slots.size() == kMaxSlots) break;
    if (is_slot_name(name)) grammar.slots[name] = texts_of(choices, kMaxChoices);
  }
  return grammar;
}

std::string spoken_words(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // An apostrophe belongs to a word only between two of its letters: "what's", not "'quoted'".
    const bool inner_apostrophe = c == '\'' && i > 0 && i + 1 < text.size() &&
                                  is_word_char(static_cast<unsigned char>(text[i - 1])) &&
                                  is_word_char(static_cast<unsigned char>(text[i + 1]));
    if (is_word_char(c) || inner_apostrophe) {
      out += static_cast<char>(c < 0x80 ? std::tolower(c) : c);
    } else if (!out.empty() && out.back() != ' ') {
      // A run of other characters becomes one space, and none is written at the start: "Rock &
      // roll" gives "rock roll".
      out += ' ';
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The score is one minus the edit distance over the longer text's length, with spaces removed so
// that a word split differently costs nothing. "hello" against "tell me about volcanoes" is 5
// letters against 20, so at least 15 edits and a score of at most 0.25: refused.
bool grammar_heard_it(std::string_view command, std::string_view general) {
  const auto letters = [](std::string_view text) {
    std::string out = spoken_words(text);
    out.erase(std::remove(out.begin(), out.end(), ' '), out.end());
    return out;
  };
  const std::string a = letters(command), b = letters(general);
  if (a.empty() || b.empty()) return false;
  // Edit distance between the two, one row at a time.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Saved before it is overwritten, since the next column needs the previous row's value as
      // its diagonal.
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  constexpr double kAlike = 0.6;  // of the longer one's letters, at least this much in common
  return 1.0 - double(row[b.size()]) / double(std::max(a.size(), b.size())) >= kAlike;
}

namespace {

using Words = std::vector<std::string>;

Words words_of(std::string_view text) {
  const std::string spoken = spoken_words(text);
  Words out;
  for (std::string_view word : tokens(spoken)) out.emplace_back(word);
  return out;
}

// Whether `part` stands in `words` at `at`.
bool stands_at(const Words& words, std::size_t at, const Words& part) {
  return at + part.size() <= words.size() && std::equal(part.begin(), part.end(), words.begin() + at);
}

// Whether `heard` has `choice` at `at` with the same neighbours (or the same ends) as the
// grammar's words have around their choice, which spans [from, to).
bool same_surroundings(const Words& said, std::size_t from, std::size_t to, const Words& heard, std::size_t at,
                       std::size_t length) {
  // In "set a timer for two minutes" and "shudder timer for ten minutes", "two" at 4 and "ten" at
  // 3 both stand between "for" and "minutes", so they match.
  const bool left = from == 0 ? at == 0 : at > 0 && heard[at - 1] == said[from - 1];
  const std::size_t after = at + length;
  const bool right = to == said.size() ? after == heard.size() : after < heard.size() && heard[after] == said[to];
  return left && right;
}

// The choice of the same slot the general model heard where the grammar heard `choice`
// at `from`, if any.
const Words* other_choice(const Words& said, std::size_t from, const Words& choice, const Words& heard,
                          const std::vector<Words>& choices) {
  const std::size_t to = from + choice.size();
  // The first choice in list order that fits wins. The pointer returned leads into `choices` and
  // lasts only as long as that vector is unchanged.
  for (const Words& other : choices) {
    if (other.empty() || other == choice) continue;
    for (std::size_t at = 0; at + other.size() <= heard.size(); ++at) {
      if (stands_at(heard, at, other) && same_surroundings(said, from, to, heard, at, other.size())) return &other;
    }
  }
  return nullptr;
}

}  // namespace

std::string settle_slots(std::string_view command, std::string_view general,
                         const std::map<std::string, std::vector<std::string>>& slots) {
  Words said = words_of(command);
  const Words heard = words_of(general);
  for (const auto& [name, texts] : slots) {
    std::vector<Words> choices;
    for (const std::string& text : texts) choices.push_back(words_of(text));
    for (const Words& choice : choices) {
      if (choice.empty()) continue;
      for (std::size_t from = 0; from + choice.size() <= said.size(); ++from) {
        if (!stands_at(said, from, choice)) continue;
        if (const Words* other = other_choice(said, from, choice, heard, choices)) {
          // `other` points into `choices`, not `said`, so it survives the erase, and it may hold
          // more or fewer words than the choice it replaces. Returning here limits a call to one
          // swap.
          said.erase(said.begin() + from, said.begin() + from + choice.size());
          said.insert(said.begin() + from, other->begin(), other->end());
          std::string out;
          for (const std::string& word : said) out += (out.empty() ? "" : " ") + word;
          return out;
        }
      }
    }
  }
  // With nothing to swap, the command comes back as given, not normalized.
  return std::string(command);
}

std::string to_jsgf(const SpeechGrammar& grammar, const std::function<bool(const std::string&)>& known) {
  // A slot gets an entry here only once one of its choices survives, so being in this map means a
  // phrase can use it.
  std::map<std::string, std::vector<std::string>> slots;
  for (const auto& [name, choices] : grammar.slots) {
    std::set<std::string> seen;
    for (const std::string& choice : choices) {
      std::string words = known_words(choice, known);
      if (!words.empty() && seen.insert(words).second) slots[name].push_back(std::move(words));
    }
  }
  // A slot holding "rome" and "new york" costs 3, so "weather in <place>" costs 2 + 3 = 5. Naming
  // the slot twice in a phrase adds its cost twice.
  std::map<std::string, std::size_t> slot_cost;
  for (const auto& [name, choices] : slots) {
    for (const std::string& choice : choices) slot_cost[name] += word_count(choice);
  }
  std::vector<std::string> phrases;
  std::set<std::string> used, seen;
  std::size_t cost = 0;
  for (const std::string& phrase : grammar.phrases) {
    std::string rule;
    std::vector<std::string> names;
    std::size_t phrase_cost = 0;
    bool whole = true;
    for (std::string_view token : tokens(phrase)) {
      std::string part;
      if (const std::string_view slot = slot_of(token); !slot.empty()) {
        whole = slots.count(std::string(slot)) > 0;
        // The prefix keeps a slot called "said" apart from the public rule <said>.
        part = "<s_" + std::string(slot) + ">";
        names.emplace_back(slot);
        if (whole) phrase_cost += slot_cost[std::string(slot)];
      } else {
        part = known_words(token, known);
        // known_words gives "" both for an unknown word and for a token with no words. Only the
        // first drops the phrase; a lone "-" is passed over.
        whole = !part.empty() || spoken_words(token).empty();
        phrase_cost += word_count(part);
      }
      if (!whole) break;
      if (!part.empty()) rule += (rule.empty() ? "" : " ") + part;
    }
    // `seen` is asked last, so only accepted rules are recorded. A phrase over the limit is
    // skipped without ending the loop, so a cheaper one after it can still fit.
    if (!whole || rule.empty() || cost + phrase_cost > kMaxGrammarCost || !seen.insert(rule).second) continue;
    cost += phrase_cost;
    used.insert(names.begin(), names.end());
    phrases.push_back(std::move(rule));
  }
  if (phrases.empty()) return {};
  std::ostringstream out;
  out << "#JSGF V1.0;\ngrammar tolvane;\npublic <said> = " << joined(phrases) << ";\n";
  for (const auto& [name, choices] : slots) {
    if (used.count(name)) out << "<s_" << name << "> = " << joined(choices) << ";\n";
  }
  return out.str();
}

}  // namespace tolvane
