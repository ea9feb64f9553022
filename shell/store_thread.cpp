#include "store_thread.h"

#include <glib.h>

#include <chrono>
#include <utility>

namespace tolvane {

namespace {

Result ordered_ok() { return nlohmann::ordered_json(nullptr); }

}  // namespace

// An idle source of the default context: unlike g_main_context_invoke, it never runs the
// step on the calling thread when the main loop is not running.
void on_main_loop(std::function<void()> step) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(step)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

StoreThread::StoreThread(std::unique_ptr<ConversationStore> store, Deliver deliver)
    : store_(std::move(store)), deliver_(std::move(deliver)), thread_([this] { serve(); }) {}

StoreThread::~StoreThread() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void StoreThread::run(StoreWork work, platform::Reply reply) {
  {
    const std::lock_guard lock(mutex_);
    jobs_.push_back({std::move(work), std::move(reply)});
  }
  wake_.notify_one();
}

void StoreThread::serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!jobs_.empty()) {
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      Answer done{std::move(job.reply), job.work(*store_)};
      if (store_->held_until()) {
        held_.push_back(std::move(done));
      } else {
        answer_held(ordered_ok());
        answer(std::move(done));
      }
      lock.lock();
      continue;
    }
    if (ending_) break;
    const auto due = store_->held_until();
    if (!due) {
      wake_.wait(lock);
      continue;
    }
    const double wait = *due - ConversationStore::steady_seconds();  // the store's own clock in the app
    if (wait > 0 && wake_.wait_for(lock, std::chrono::duration<double>(wait)) != std::cv_status::timeout) continue;
    lock.unlock();
    answer_held(store_->write_held());
    lock.lock();
  }
  lock.unlock();
  answer_held(store_->write_held());
}

void StoreThread::answer(Answer done) {
  auto shared = std::make_shared<Answer>(std::move(done));
  deliver_([shared] { shared->reply(std::move(shared->result)); });
}

// The held writes are made: their answers go, with the failure when making them failed.
void StoreThread::answer_held(const Result& written) {
  for (Answer& done : std::exchange(held_, {})) {
    if (!written.ok()) done.result = written;
    answer(std::move(done));
  }
}

}  // namespace tolvane
