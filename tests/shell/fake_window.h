// A window without a display: views record what was asked of them, and any operation
// can be made to fail with a given text.
#pragma once

#include "platform/view.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tolvane::testing {

class FakeView final : public platform::View {
 public:
  explicit FakeView(platform::ViewSpec spec) : spec(std::move(spec)) {}

  Status navigate(const std::string& url) override { return record("navigate " + url); }
  Status place(const platform::Rect& r) override {
    rect = r;
    return record("place");
  }
  Status show() override { return record("show"); }
  Status hide() override { return record("hide"); }
  void evaluate(const std::string& script) override { scripts.push_back(script); }

  platform::ViewSpec spec;
  platform::Rect rect;
  std::vector<std::string> ops;      // operations that were done
  std::vector<std::string> scripts;  // evaluated scripts
  std::map<std::string, std::string> failing;  // operation → the shell's error text

 private:
  Status record(const std::string& op) {
    const auto name = op.substr(0, op.find(' '));
    if (failing.count(name)) return Status::fail(failing[name]);
    ops.push_back(op);
    return {};
  }
};

inline platform::ViewSpec spec_of(std::string label, std::string url, std::optional<platform::Rect> rect = {}) {
  platform::ViewSpec spec;
  spec.label = std::move(label);
  spec.url = std::move(url);
  spec.rect = rect;
  return spec;
}

class FakeWindow final : public platform::Window {
 public:
  // The cast holds because the list contains FakeViews and nothing else. An unknown label stays
  // null.
  FakeView* view(std::string_view label) { return static_cast<FakeView*>(find(label)); }

  platform::View* find(std::string_view label) override {
    const auto it = std::find_if(views.begin(), views.end(), [&](auto& v) { return v->spec.label == label; });
    return it == views.end() ? nullptr : it->get();
  }
  Status add_view(platform::ViewSpec spec) override {
    if (add_fails) return Status::fail(*add_fails);
    ++created;
    views.push_back(std::make_unique<FakeView>(std::move(spec)));
    if (views.back()->spec.rect) views.back()->rect = *views.back()->spec.rect;
    return {};
  }
  Status close_view(std::string_view label) override {
    std::erase_if(views, [&](auto& v) { return v->spec.label == label; });
    return {};
  }

  // The page's main view, where events go.
  FakeView& add_main() {
    (void)add_view(spec_of("main", "http://127.0.0.1:42851/index.html"));
    // Needs add_fails to be unset, or there is no main view to refer to.
    return *view("main");
  }

  std::vector<std::unique_ptr<FakeView>> views;
  std::optional<std::string> add_fails;
  int created = 0;
};

}  // namespace tolvane::testing
