// Loading an SDS application and the request/reply hand-over at sds_link.
#include "kvdhost/pieces/application.h"

#include <dlfcn.h>

#include <new>

namespace host::pieces {

namespace {
// Starts at 1, so no opened application has the serial 0 that the field starts with.
uint64_t g_next_serial = 1;
}  // namespace

std::string describe_exception(std::exception_ptr e) {
  try {
    // An exception_ptr can only be examined by throwing it again; it must not be null. bad_alloc
    // is caught first because std::exception would match it too.
    std::rethrow_exception(e);
  } catch (const std::bad_alloc &) {
    return "out of memory";
  } catch (const std::exception &x) {
    return x.what();
  } catch (...) {
    return "unknown exception";
  }
}

std::unique_ptr<Application> Application::open(const std::string &path, std::string &error) {
  void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    // dlerror() clears the message it returns, so it is called once and the result kept.
    const char *why = dlerror();
    error = why ? why : ("cannot load " + path);
    return nullptr;
  }
  void *entry = dlsym(library, "SDS_EntryPoint");
  if (!entry) {
    error = path + ": no SDS_EntryPoint; not an SDS application";
    dlclose(library);
    return nullptr;
  }
  std::unique_ptr<Application> app(new Application());
  app->path_ = path;
  app->serial_ = g_next_serial++;
  app->library_ = library;
  app->entry_ = reinterpret_cast<void (*)(int32_t)>(entry);
  return app;
}

Application::~Application() {
  // Must come before dlclose(): the suspended frames run the library's code while they unwind.
  coroutine_.reset();  // unwinds the request loop's frames
  sds_relrb(arguments);
  if (library_) dlclose(library_);
}

bool Application::start() {
  auto *entry = entry_;
  coroutine_ = std::make_unique<Coroutine>([entry] { entry(0); });
  coroutine_->resume();
  return !coroutine_->finished();
}

int Application::request(int code) {
  if (ended() || running()) return RSERR;
  next_request_ = code;
  // Stays RSERR unless link() stores the application's status before control returns.
  reply_status_ = RSERR;
  coroutine_->resume();
  if (!coroutine_->finished()) return reply_status_;
  if (coroutine_->failure())
    failure = path_.substr(path_.find_last_of('/') + 1) +
              " ended with an exception: " + describe_exception(coroutine_->failure());
  return RSERR;
}

int Application::link(int status) {
  reply_status_ = status;
  // Returns only when the next request() resumes the coroutine, and by then next_request_ holds
  // the new code.
  coroutine_->yield();
  return next_request_;
}

void Application::exit() { coroutine_->exit(); }

}  // namespace host::pieces
