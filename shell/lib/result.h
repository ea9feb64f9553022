// The one way to fail: an outcome is a value, or a complete sentence telling the user
// what went wrong. There are no error codes, and no outcome is read by position.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace tolvane {

struct Failure {
  std::string sentence;
};

template <typename T>
class [[nodiscard]] Outcome {
 public:
  Outcome(T value) : state_(std::in_place_index<0>, std::move(value)) {}        // NOLINT: implicit by design
  Outcome(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}  // NOLINT: implicit by design

  static Outcome fail(std::string sentence) { return Failure{std::move(sentence)}; }

  bool ok() const { return state_.index() == 0; }
  const T& value() const { return std::get<0>(state_); }
  T& value() { return std::get<0>(state_); }
  const std::string& error() const { return std::get<1>(state_).sentence; }

 private:
  std::variant<T, Failure> state_;
};

// An outcome with no value: done, or why not.
template <>
class [[nodiscard]] Outcome<void> {
 public:
  Outcome() = default;
  Outcome(Failure failure) : failure_(std::move(failure)) {}  // NOLINT: implicit by design

  static Outcome fail(std::string sentence) { return Failure{std::move(sentence)}; }

  bool ok() const { return !failure_; }
  const std::string& error() const { return failure_->sentence; }

 private:
  std::optional<Failure> failure_;
};

// A command's answer to the page: a JSON value, or the sentence.
using Result = Outcome<nlohmann::ordered_json>;
// A step that gives nothing back.
using Status = Outcome<void>;

}  // namespace tolvane
