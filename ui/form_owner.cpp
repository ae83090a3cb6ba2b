// The kept forms, and the object that carries the class library's posted
// calls, so that none outlives the library's code.
#include "ui/form_owner.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <map>
#include <memory>

#include "ui/form.h"
#include "ui/form_dialog.h"

namespace ui {
namespace {

// Kept forms by the number each was given: a form freed and a new one made
// at the same address are never taken for each other.
std::map<uint64_t, std::unique_ptr<Form>> &kept() {
  static std::map<uint64_t, std::unique_ptr<Form>> forms;
  return forms;
}
uint64_t g_last_number = 0;

QPointer<QObject> g_posting_context;

}  // namespace

QObject *posting_context() {
  if (!g_posting_context) g_posting_context = new QObject;
  return g_posting_context;
}

void keep_form_object(Form *form) {
  if (!form || FormAccess::keeping_number(*form) != 0) return;
  const uint64_t number = ++g_last_number;
  FormAccess::set_keeping_number(*form, number);
  kept().emplace(number, form);
}

bool free_kept_form_later(Form &form) {
  const uint64_t number = FormAccess::keeping_number(form);
  if (number == 0) return false;
  QMetaObject::invokeMethod(
      posting_context(), [number] { kept().erase(number); }, Qt::QueuedConnection);
  return true;
}

void free_kept_forms() {
  // Freed one by one: a form's destruction may look at the others.
  while (!kept().empty()) {
    auto first = kept().begin();
    std::unique_ptr<Form> form = std::move(first->second);
    kept().erase(first);
    form.reset();
  }
  delete g_posting_context.data();
}

int kept_form_count() { return static_cast<int>(kept().size()); }

}  // namespace ui
