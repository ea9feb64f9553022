// A command's outcome: a JSON value for the page, or a complete sentence telling
// the user what went wrong. There are no error codes.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <variant>

namespace tolvane {

struct Failure {
  std::string sentence;
};

class [[nodiscard]] Result {
 public:
  Result(nlohmann::ordered_json value) : state_(std::move(value)) {}  // NOLINT: implicit by design
  Result(Failure failure) : state_(std::move(failure)) {}            // NOLINT: implicit by design

  static Result fail(std::string sentence) { return Failure{std::move(sentence)}; }

  bool ok() const { return std::holds_alternative<nlohmann::ordered_json>(state_); }
  const nlohmann::ordered_json& value() const { return std::get<nlohmann::ordered_json>(state_); }
  const std::string& error() const { return std::get<Failure>(state_).sentence; }

 private:
  std::variant<nlohmann::ordered_json, Failure> state_;
};

}  // namespace tolvane
