/*
 * Turns a named call with JSON arguments into one run of a table entry. dispatch looks the name up
 * in commands(), has decoded() check the arguments against the entry's parameter list, compares
 * the caller and then calls the entry's function. That order matters, because Args reads values by
 * name and type without checking them itself. An entry either answers through the reply at once or
 * moves it into a collaborator from CommandServices, which answers in its place. Nothing is kept
 * between calls but the table.
 */
#include "commands.h"

#include "lib/bridge.h"
#include "lib/downloads.h"
#include "file_search.h"
#include "listening.h"
#include "opening.h"
#include "page_events.h"
#include "site_view.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <vector>

namespace tolvane {

using nlohmann::json;
using platform::Rect;
using platform::Reply;

namespace {

// The three lenient kinds differ: number_or_null may be missing or null, boolean_or_missing may be
// missing but a null is refused, and any may be missing or hold whatever JSON value, null
// included.
enum class Kind { string, number, number_or_null, boolean, boolean_or_missing, object, any };

struct Param {
  std::string_view name;
  Kind kind;
};

// Arguments that passed decoding: every named one is there with its type.
class Args {
 public:
  // Keeps a reference, not a copy, to an object that lives only until dispatch returns. Work that
  // may run later has to capture the values read from here, never the Args itself.
  explicit Args(const json& object) : object_(object) {}
  std::string text(const char* name) const { return object_.at(name).get<std::string>(); }
  double number(const char* name) const { return object_.at(name).get<double>(); }
  bool flag(const char* name) const { return object_.at(name).get<bool>(); }
  // A missing flag is false.
  bool flag_or_false(const char* name) const { return object_.value(name, false); }
  // Hands out a reference into the arguments; an init-capture such as item = a.object("item")
  // makes the copy that outlives the call.
  const json& object(const char* name) const { return object_.at(name); }
  // Any value; a missing one is null.
  json value(const char* name) const { return object_.value(name, json()); }
  // A missing or null number stands for `otherwise`.
  double number_or(const char* name, double otherwise) const {
    // A number that is present is used as it is, so 0 stays 0 and does not turn into the fallback.
    const auto it = object_.find(name);
    return it == object_.end() || it->is_null() ? otherwise : it->get<double>();
  }
  Rect rect() const { return {number("x"), number("y"), number("w"), number("h")}; }

 private:
  const json& object_;
};

// One row of the table. The function is a plain pointer, so its lambda can capture nothing and
// gets all it works with from the services and the arguments.
struct Command {
  std::string_view name;
  std::vector<Param> params;
  // The reply comes by reference so that an entry can call it in place or move it on to a
  // collaborator; it does one or the other, once.
  void (*run)(CommandServices&, const Args&, Reply&);
};

// The kept conversation's commands, when there is a store to keep it in. The work may run
// on another thread after the call returns, so it holds copies of its arguments.
void with_store(CommandServices& s, Reply& reply, StoreWork work) {
  if (!s.conversations) return reply(Result::fail("Tolvane keeps no conversation on this computer."));
  // The reply is moved away here, so an entry must not touch it after this call.
  s.conversations(std::move(work), std::move(reply));
}

// Does for the settings' store what with_store does for the conversation: an empty function means
// there is no store, and the call is answered with a sentence instead of running the work.
void with_settings(CommandServices& s, Reply& reply, SettingsWork work) {
  if (!s.settings) return reply(Result::fail("Tolvane keeps no settings on this computer."));
  s.settings(std::move(work), std::move(reply));
}

std::string in_quotes(std::string_view text) { return "\u201C" + std::string(text) + "\u201D"; }

// The keys Tolvane keeps: the page asks for no other, so the keyring is asked for no other.
constexpr std::array<std::string_view, 2> kKeyNames{"claude", "model-server"};

// The name is checked before the keyring is, so an unknown name gets its own sentence even where
// there is no keyring.
void ask_keyring(CommandServices& s, KeyringAsk ask, Reply& reply) {
  if (std::find(kKeyNames.begin(), kKeyNames.end(), ask.name) == kKeyNames.end()) {
    return reply(Result::fail("Tolvane keeps no key called " + in_quotes(ask.name) + "."));
  }
  if (!s.keyring) return reply(Result::fail("Tolvane has no keyring to keep keys in here."));
  s.keyring(std::move(ask), std::move(reply));
}

constexpr int kMostItems = 2000;  // messages one call gives back

// Clamped while still a double, since converting an out-of-range double to int is undefined. A
// missing or null limit gives 2000, 1e12 gives 2000, 0 and -5 give 1, and 2.9 is cut to 2.
int limit_of(const Args& a) { return int(std::clamp(a.number_or("limit", kMostItems), 1.0, double(kMostItems))); }

// An exported conversation: Markdown, in Downloads, under a free name as downloads take.
Result save_markdown(const std::string& folder, const std::string& name, const std::string& text) {
  std::string wanted = safe_download_name(name);
  // The comparison minds case: a name ending in ".MD" still gets ".md" added.
  if (!g_str_has_suffix(wanted.c_str(), ".md")) wanted += ".md";
  auto reserved = reserve_download(folder, wanted);
  if (!reserved.ok()) return Result::fail(reserved.error());
  const std::string& path = reserved.value();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closed before the stream is tested, because buffered text may reach the disk only now and a
  // failed flush shows up in the stream's state.
  out.close();
  if (!out) return Result::fail("Tolvane couldn't write " + path + ".");
  // GLib allocates this string; the JSON object takes its own copy, so it can be freed before
  // returning.
  gchar* base = g_path_get_basename(path.c_str());
  nlohmann::ordered_json saved{{"name", base}, {"path", path}};
  g_free(base);
  return saved;
}

// Adds the four numbers that Args::rect reads; an entry that calls rect() must build its list with
// this, or the lookup there would throw.
std::vector<Param> with_rect(std::initializer_list<Param> first) {
  std::vector<Param> params(first);
  params.insert(params.end(), {{"x", Kind::number}, {"y", Kind::number}, {"w", Kind::number}, {"h", Kind::number}});
  return params;
}

const std::vector<Command>& commands() {
  // Built on the first call and kept for the life of the process, so the entry dispatch finds
  // stays valid while it runs.
  static const std::vector<Command> table{
      {"about", {}, [](CommandServices& s, const Args&, Reply& reply) { reply(s.about()); }},
      {"search_files", {{"query", Kind::string}},
       [](CommandServices& s, const Args& a, Reply& reply) { s.search_files(a.text("query"), std::move(reply)); }},
      {"open_file", {{"path", Kind::string}},
       [](CommandServices& s, const Args& a, Reply& reply) { s.open_file(a.text("path"), std::move(reply)); }},
      {"show_site", with_rect({{"url", Kind::string}}),
       [](CommandServices& s, const Args& a, Reply& reply) { reply(show_site(s.window, a.text("url"), a.rect())); }},
      {"place_site", with_rect({}),
       [](CommandServices& s, const Args& a, Reply& reply) { reply(place_site(s.window, a.rect())); }},
      {"hide_site", {}, [](CommandServices& s, const Args&, Reply& reply) { reply(hide_site(s.window)); }},
      {"unhide_site", {}, [](CommandServices& s, const Args&, Reply& reply) { reply(unhide_site(s.window)); }},
      {"close_site", {}, [](CommandServices& s, const Args&, Reply& reply) { reply(close_site(s.window)); }},
      {"site_media", {{"action", Kind::string}, {"value", Kind::number_or_null}},
       [](CommandServices& s, const Args& a, Reply& reply) {
         // A missing or null value is passed on as 100.
         reply(site_media(s.window, a.text("action"), a.number_or("value", 100)));
       }},
      {"microphone", {}, [](CommandServices& s, const Args&, Reply& reply) { s.microphone(std::move(reply)); }},
      {"start_listening",
       {{"ear", Kind::number},
        {"continuous", Kind::boolean},
        {"grammar", Kind::object},
        {"sound", Kind::boolean_or_missing}},
       [](CommandServices& s, const Args& a, Reply& reply) {
         // The order here is not the order of the parameter list: sound goes before grammar. The
         // grammar is passed as a reference into this call's arguments, so whatever needs it after
         // the call needs a copy.
         s.start_listening(a.number("ear"), a.flag("continuous"), a.flag_or_false("sound"), a.object("grammar"),
                           std::move(reply));
       }},
      {"stop_listening", {{"ear", Kind::number}},
       [](CommandServices& s, const Args& a, Reply& reply) { reply(s.stop_listening(a.number("ear"))); }},
      {"history_open", {},
       [](CommandServices& s, const Args&, Reply& reply) {
         with_store(s, reply, [](ConversationStore& c) { return c.open(); });
       }},
      {"history_put", {{"item", Kind::object}},
       [](CommandServices& s, const Args& a, Reply& reply) {
         with_store(s, reply, [item = a.object("item")](ConversationStore& c) { return c.put(item); });
       }},
      {"history_between", {{"from", Kind::number}, {"to", Kind::number}, {"limit", Kind::number_or_null}},
       [](CommandServices& s, const Args& a, Reply& reply) {
         // The arguments are read now, into the closure, since they may be gone by the time the
         // work runs.
         with_store(s, reply,
                    [from = a.number("from"), to = a.number("to"), limit = limit_of(a)](ConversationStore& c) {
                      return c.between(from, to, limit);
                    });
       }},
      {"history_last", {{"before", Kind::number}},
       [](CommandServices& s, const Args& a, Reply& reply) {
         with_store(s, reply, [before = a.number("before")](ConversationStore& c) { return c.last_before(before); });
       }},
      {"history_find", {{"query", Kind::string}, {"limit", Kind::number_or_null}},
       [](CommandServices& s, const Args& a, Reply& reply) {
         with_store(s, reply, [query = a.text("query"), limit = limit_of(a)](ConversationStore& c) {
           return c.find(query, limit);
         });
       }},
      // `aside`: the files once set aside as damaged go too.
      {"history_forget", {{"from", Kind::number}, {"to", Kind::number}, {"aside", Kind::boolean_or_missing}},
       [](CommandServices& s, const Args& a, Reply& reply) {
         with_store(s, reply,
                    [from = a.number("from"), to = a.number("to"), aside = a.flag_or_false("aside")](
                        ConversationStore& c) {
                      // The messages go first, and the answer is their count. With 12 forgotten
                      // and the set-aside files removed too, the page gets 12; if that removal
                      // fails it gets the removal's error, though the 12 are already gone.
                      Result forgotten = c.forget(from, to);
                      if (!forgotten.ok() || !aside) return forgotten;
                      Result removed = c.forget_set_aside();
                      return removed.ok() ? forgotten : removed;
                    });
       }},
      {"history_keep", {{"keep", Kind::boolean}},
       [](CommandServices& s, const Args& a, Reply& reply) {
         with_store(s, reply, [keep = a.flag("keep")](ConversationStore& c) { return c.set_keep(keep); });
       }},
      {"settings_open", {},
       [](CommandServices& s, const Args&, Reply& reply) {
         // The return type is spelled out because the branches return different types, a Result
         // and a JSON object.
         with_settings(s, reply, [](SettingsStore& store) -> Result {
           Result values = store.all();
           if (!values.ok()) return values;
           // Taken only after the values were read, so a failed read leaves the notice for a later
           // call.
           const std::optional<std::string> notice = store.take_notice();
           return nlohmann::ordered_json{{"values", values.value()},
                                         {"notice", notice ? nlohmann::ordered_json(*notice) : nullptr}};
         });
       }},
      {"settings_forget_aside", {},
       [](CommandServices& s, const Args&, Reply& reply) {
         with_settings(s, reply, [](SettingsStore& store) { return store.forget_set_aside(); });
       }},
      {"settings_put", {{"name", Kind::string}, {"value", Kind::any}},
       [](CommandServices& s, const Args& a, Reply& reply) {
         // A missing value passes decoding as Kind::any and arrives here as null, so put gets null
         // in both cases.
         with_settings(s, reply, [name = a.text("name"), value = a.value("value")](SettingsStore& store) {
           return store.put(name, value);
         });
       }},
      {"key_find", {{"name", Kind::string}},
       [](CommandServices& s, const Args& a, Reply& reply) {
         ask_keyring(s, {KeyringAsk::Act::find, a.text("name"), "", ""}, reply);
       }},
      {"key_keep", {{"name", Kind::string}, {"label", Kind::string}, {"value", Kind::string}},
       [](CommandServices& s, const Args& a, Reply& reply) {
         ask_keyring(s, {KeyringAsk::Act::keep, a.text("name"), a.text("label"), a.text("value")}, reply);
       }},
      {"key_forget", {{"name", Kind::string}},
       [](CommandServices& s, const Args& a, Reply& reply) {
         ask_keyring(s, {KeyringAsk::Act::forget, a.text("name"), "", ""}, reply);
       }},
      {"history_save", {{"name", Kind::string}, {"text", Kind::string}},
       [](CommandServices& s, const Args& a, Reply& reply) {
         // Falls back to downloads_folder() when no folder function was given. The file is written
         // before the reply, within this call.
         reply(save_markdown(s.downloads ? s.downloads() : downloads_folder(), a.text("name"), a.text("text")));
       }},
  };
  return table;
}

// Judges only a value that is there. The missing and null cases are let through earlier, in
// decoded(), which is why null does not fit number_or_null here.
bool fits(Kind kind, const json& value) {
  switch (kind) {
    case Kind::string: return value.is_string();
    case Kind::boolean:
    case Kind::boolean_or_missing: return value.is_boolean();
    case Kind::object: return value.is_object();
    case Kind::number:
    case Kind::number_or_null: return value.is_number();
    case Kind::any: return true;
  }
  // Reached only by a value outside the enumeration; a new kind needs a case above and one in
  // wanted().
  return false;
}

// Each phrase completes the sentence "needs … to be …" that decoded() builds.
const char* wanted(Kind kind) {
  switch (kind) {
    case Kind::string: return "text";
    case Kind::boolean:
    case Kind::boolean_or_missing: return "true or false";
    case Kind::object: return "an object";
    case Kind::number:
    case Kind::number_or_null: return "a number";
    case Kind::any: return "a value";
  }
  return "";
}

// The arguments checked against the command's: they fit, or the bridge's own sentence says how not.
Status decoded(const Command& command, const json& args) {
  const std::string who = "The command " + std::string(command.name);
  if (!args.is_object()) return Status::fail(who + " takes its arguments as an object.");
  for (const Param& param : command.params) {
    const auto it = args.find(param.name);
    const bool missing = it == args.end();
    // Skipped before the type check, which would refuse a null.
    if (param.kind == Kind::number_or_null && (missing || it->is_null())) continue;
    if ((param.kind == Kind::boolean_or_missing || param.kind == Kind::any) && missing) continue;
    if (missing) return Status::fail(who + " needs the argument " + std::string(param.name) + ".");
    if (!fits(param.kind, *it))
      return Status::fail(who + " needs " + std::string(param.name) + " to be " + wanted(param.kind) + ".");
  }
  // Only the listed parameters are looked at, so extra arguments pass unnoticed.
  return {};
}

}  // namespace

// Each refusal returns straight after replying, which keeps the reply to one call.
void dispatch(CommandServices& services, std::string_view caller, const std::string& name, const json& args,
              Reply reply) {
  const auto& table = commands();
  const auto command = std::find_if(table.begin(), table.end(), [&](const Command& c) { return c.name == name; });
  if (command == table.end()) return reply(Result::fail("Tolvane has no command called " + in_quotes(name) + "."));
  // Commands without arguments may be called with nothing at all.
  const json& given = args.is_null() && command->params.empty() ? json::object() : args;
  if (const Status fit = decoded(*command, given); !fit.ok()) return reply(Result::fail(fit.error()));
  // Checked after decoding, so another caller with ill-fitting arguments hears about those first;
  // no command has run by this point.
  if (caller != kMainLabel) return reply(Result::fail(kCallerRefused));
  command->run(services, Args(given), reply);
}

}  // namespace tolvane
