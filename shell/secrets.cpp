#include "secrets.h"

#include "lib/unicode_text.h"

#include <libsecret/secret.h>

#include <memory>
#include <utility>

namespace tolvane {

namespace {

// One item a key, found again by its name.
const SecretSchema* schema() {
  static const SecretSchema kSchema = {
      "app.tolvane.Tolvane.Key", SECRET_SCHEMA_NONE, {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}}, 0,
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &kSchema;
}

// What became of the key when the keyring did not answer.
constexpr const char* kNotKept = "so Tolvane keeps the key only until it closes";
constexpr const char* kNotForgotten = "so a key Tolvane kept there may still be there";
constexpr const char* kNotFound = "so Tolvane can't read the key it kept there";

struct Asked {
  platform::Reply reply;
  const char* otherwise;
};

// A locked keyring (its unlocking refused, or never shown) is said as such; any other failure is no keyring.
std::string unanswered(GError* error, const char* otherwise) {
  if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED)) {
    return std::string("The keyring on this computer is locked, ") + otherwise + ".";
  }
  const std::string why = error && error->message ? valid_utf8(error->message) : "no reason given";
  return "No keyring answered on this computer (" + why + "), " + otherwise + ".";
}

// The reply's owner while the keyring works: taken back by the callback.
gpointer hold(platform::Reply reply, const char* otherwise = kNotKept) {
  return new Asked{std::move(reply), otherwise};
}
std::unique_ptr<Asked> taken(gpointer data) { return std::unique_ptr<Asked>(static_cast<Asked*>(data)); }

void found(GObject*, GAsyncResult* result, gpointer data) {
  auto asked = taken(data);
  GError* error = nullptr;
  gchar* key = secret_password_lookup_finish(result, &error);
  if (error) {
    asked->reply(Result::fail(unanswered(error, asked->otherwise)));
    g_error_free(error);
    return;
  }
  asked->reply(key ? nlohmann::ordered_json(std::string(key)) : nlohmann::ordered_json(nullptr));
  secret_password_free(key);
}

// Keeping and forgetting answer true, or why not.
void done(gboolean (*finish)(GAsyncResult*, GError**), GAsyncResult* result, gpointer data) {
  auto asked = taken(data);
  GError* error = nullptr;
  finish(result, &error);
  if (error) {
    asked->reply(Result::fail(unanswered(error, asked->otherwise)));
    g_error_free(error);
    return;
  }
  asked->reply(nlohmann::ordered_json(true));
}

void kept(GObject*, GAsyncResult* result, gpointer data) { done(secret_password_store_finish, result, data); }

// Forgetting what was never kept is no failure: clear's false then only says nothing matched.
void forgotten(GObject*, GAsyncResult* result, gpointer data) { done(secret_password_clear_finish, result, data); }

}  // namespace

void desktop_keyring(KeyringAsk ask, platform::Reply reply) {
  const char* name = ask.name.c_str();
  switch (ask.act) {
    case KeyringAsk::Act::find:
      secret_password_lookup(schema(), nullptr, found, hold(std::move(reply), kNotFound), "key", name, nullptr);
      return;
    case KeyringAsk::Act::keep:
      secret_password_store(schema(), SECRET_COLLECTION_DEFAULT, ask.label.c_str(), ask.value.c_str(), nullptr, kept,
                            hold(std::move(reply)), "key", name, nullptr);
      return;
    case KeyringAsk::Act::forget:
      secret_password_clear(schema(), nullptr, forgotten, hold(std::move(reply), kNotForgotten), "key", name, nullptr);
      return;
  }
}

}  // namespace tolvane
