// The kept conversation's own thread: the work runs off the caller's thread and in order,
// the answers come through the deliverer, and a held rewrite is written, and answered, with
// no call after it.
#include "store_thread.h"

#include "file_tree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace tolvane {
namespace {

using nlohmann::json;
using testing::FileTree;

// Steps delivered from the store's thread, run here when the test waits for them.
class Delivered {
 public:
  Deliver deliver() {
    return [this](std::function<void()> step) {
      const std::lock_guard lock(mutex_);
      steps_.push_back(std::move(step));
      arrived_.notify_all();
    };
  }
  void run(std::size_t count) {
    std::unique_lock lock(mutex_);
    ASSERT_TRUE(arrived_.wait_for(lock, std::chrono::seconds(60), [&] { return steps_.size() >= count; }));
    auto steps = std::exchange(steps_, {});
    lock.unlock();
    for (auto& step : steps) step();
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::function<void()>> steps_;
};

json answer(const std::string& text) {
  return {{"id", "a"}, {"role", "assistant"}, {"ts", 5}, {"text", text}, {"cut", true}};
}

TEST(StoreThread, RunsTheWorkOffTheCallersThreadInOrderAndAnswersThroughTheDeliverer) {
  FileTree tree;
  Delivered delivered;
  StoreThread thread(std::make_unique<ConversationStore>(tree.at("c.sqlite")), delivered.deliver());
  const auto caller = std::this_thread::get_id();
  std::vector<std::string> answers;
  const auto note = [&](const char* what) {
    return [&answers, what](Result r) { answers.push_back(what + std::string(r.ok() ? " ok" : " failed")); };
  };
  thread.run([caller](ConversationStore& c) {
    EXPECT_NE(std::this_thread::get_id(), caller);
    return c.put({{"id", "u"}, {"role", "user"}, {"ts", 1}, {"text", "first"}});
  }, note("put"));
  thread.run([](ConversationStore& c) { return c.put(json::object()); }, note("bad put"));
  std::optional<Result> found;
  thread.run([](ConversationStore& c) { return c.find("first", 5); }, [&](Result r) { found = std::move(r); });
  EXPECT_TRUE(answers.empty()) << "no answer before the deliverer runs it";
  delivered.run(3);
  EXPECT_EQ(answers, (std::vector<std::string>{"put ok", "bad put failed"}));
  ASSERT_TRUE(found && found->ok());
  EXPECT_EQ(found->value().size(), 1u);
}

// The last piece before a pause in the stream is written once its second has passed, and
// the write held is answered only then.
TEST(StoreThread, WritesAHeldRewriteWhenItIsDueAndAnswersItThen) {
  FileTree tree;
  Delivered delivered;
  ConversationStore reader(tree.at("c.sqlite"));
  StoreThread thread(std::make_unique<ConversationStore>(tree.at("c.sqlite")), delivered.deliver());
  std::vector<bool> answers;
  const auto note = [&](Result r) { answers.push_back(r.ok()); };
  thread.run([](ConversationStore& c) { return c.put(answer("so")); }, note);
  thread.run([](ConversationStore& c) { return c.put(answer("so far")); }, note);
  delivered.run(2);
  EXPECT_EQ(answers, (std::vector<bool>{true, true}));
  const Result kept = reader.between(0, 10, 1);
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(kept.value()[0]["text"], "so far");
}

}  // namespace
}  // namespace tolvane
