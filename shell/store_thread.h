// The kept conversation's own thread: every call on the store runs there, one at a time
// and in the order asked, so the window never waits on the disk; each answer goes back to
// the main loop. Between calls the thread writes a streaming answer's held rewrite once it
// is due, and the answer to the write that was held comes only then: the page, which sends
// an answer's next words once the last were kept, so sends them about once a second.
#pragma once

#include "conversation_store.h"
#include "platform/view.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tolvane {

using StoreWork = std::function<Result(ConversationStore&)>;
// Runs a step on the thread the answers belong to.
using Deliver = std::function<void(std::function<void()> step)>;

// The default main context's loop, for the app.
void on_main_loop(std::function<void()> step);

class StoreThread {
 public:
  explicit StoreThread(std::unique_ptr<ConversationStore> store, Deliver deliver = on_main_loop);
  // Runs what was asked before, writes what is held, and ends the thread.
  ~StoreThread();
  StoreThread(const StoreThread&) = delete;
  StoreThread& operator=(const StoreThread&) = delete;

  // `work` runs on the store's thread; `reply` gets its answer through the deliverer.
  void run(StoreWork work, platform::Reply reply);

 private:
  struct Job {
    StoreWork work;
    platform::Reply reply;
  };
  struct Answer {
    platform::Reply reply;
    Result result;
  };
  void serve();
  void answer(Answer answer);
  void answer_held(const Result& written);

  std::unique_ptr<ConversationStore> store_;  // the thread's alone once it runs
  Deliver deliver_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::vector<Answer> held_;  // the store thread's: answers to writes not yet made
  bool ending_ = false;
  std::thread thread_;  // last: starts once the rest is made
};

}  // namespace tolvane
