// Menu items typed into the CAD program one after another from a thread of
// their own: a busy CAD program delays them rather than losing them, each
// string goes once, and the launcher's window stays live meanwhile.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "winmsg/windows.h"

class QWidget;

// One double-clicked item's fields, with the CAD program chosen at the time.
struct QueuedItem {
  std::string folder, file, command, second_command;
  int mode = 0;
  winmsg::Desktop *desktop = nullptr;  // the registry's desktop, or a stand-in
};

class DeliveryQueue {
 public:
  // `not_sent` is called on `receiver`'s thread, while it lives, for each
  // item that could not be sent (no CAD window, a string too long, the
  // window went away).
  DeliveryQueue(QWidget *receiver, std::function<void()> not_sent);
  // Items still waiting are dropped; a send in progress ends with the process.
  ~DeliveryQueue();
  DeliveryQueue(const DeliveryQueue &) = delete;
  DeliveryQueue &operator=(const DeliveryQueue &) = delete;

  // Queues the item behind those not yet delivered.
  void add(QueuedItem item);
  // Waits until every item queued so far was delivered or given up, then
  // runs what the delivery reported to the launcher's thread.
  void wait_until_delivered();

  // What the queue shares with its delivery thread.
  struct State;

 private:
  std::shared_ptr<State> state_;
};
