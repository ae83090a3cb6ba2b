#include "tabrun/delivery_queue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "tabrun/delivery.h"

struct DeliveryQueue::State {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<QueuedItem> items;
  bool sending = false;
  bool stopping = false;
  std::function<void()> not_sent;
  QPointer<QObject> receiver;  // reports run on its thread while it lives
};

namespace {

// The worker: delivers items in the order they came, until stopped. It holds
// the state, so that a send that outlives the queue finds it still there.
void deliver(std::shared_ptr<DeliveryQueue::State> state) {
  std::unique_lock lock(state->mutex);
  while (true) {
    state->changed.wait(lock, [&] { return state->stopping || !state->items.empty(); });
    if (state->stopping) return;
    QueuedItem item = std::move(state->items.front());
    state->items.pop_front();
    state->sending = true;
    lock.unlock();
    // On this thread the registry's calls wait for a busy window to answer.
    cad_mode = item.mode;
    cad_desktop = item.desktop == &winmsg::system_desktop() ? &winmsg::patient_desktop() : item.desktop;
    const bool sent = run_menu_item(item.folder, item.file, item.command, item.second_command);
    lock.lock();
    state->sending = false;
    if (!sent && state->receiver)
      QMetaObject::invokeMethod(
          state->receiver, [state] { state->not_sent(); }, Qt::QueuedConnection);
    state->changed.notify_all();
  }
}

}  // namespace

DeliveryQueue::DeliveryQueue(QWidget *receiver, std::function<void()> not_sent) : state_(std::make_shared<State>()) {
  state_->not_sent = std::move(not_sent);
  state_->receiver = receiver;
  std::thread(deliver, state_).detach();
}

DeliveryQueue::~DeliveryQueue() {
  std::lock_guard lock(state_->mutex);
  state_->stopping = true;
  state_->items.clear();
  state_->receiver = nullptr;
  state_->changed.notify_all();
}

void DeliveryQueue::add(QueuedItem item) {
  std::lock_guard lock(state_->mutex);
  state_->items.push_back(std::move(item));
  state_->changed.notify_all();
}

void DeliveryQueue::wait_until_delivered() {
  {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [&] { return state_->items.empty() && !state_->sending; });
  }
  QCoreApplication::sendPostedEvents();
}
