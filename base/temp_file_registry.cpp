#include "base/temp_file_registry.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <iterator>
#include <mutex>
#include <unistd.h>

namespace base {
namespace {

constexpr int CAUGHT_SIGNALS[] = {SIGHUP, SIGINT, SIGTERM};
constexpr size_t SIGNAL_COUNT = std::size(CAUGHT_SIGNALS);
// Far more files than a program writes at once.
constexpr size_t ENTRY_COUNT = 64;

// An entry's life: FREE, claimed as FILLING while its fields are set, LIVE
// while the file exists, REMOVING once a handler has taken it.
enum EntryState : int { FREE, FILLING, LIVE, REMOVING };

struct Entry {
  std::atomic<int> state{FREE};
  int folder_fd = -1;
  char name[NAME_MAX + 1] = {};
};

// Everything the handler works with, in one record for the whole process.
// It cannot belong to one writer or one thread: a signal's handler is set
// for the process, runs on whichever thread the signal lands on, and can
// reach nothing but static storage. Entries change hands through atomic
// compare-and-swap, never a lock, because a handler may not wait for a lock
// the code it interrupted holds.
struct Registry {
  Entry entries[ENTRY_COUNT];
  struct sigaction previous[SIGNAL_COUNT] = {}; // what each signal did before ours
  std::once_flag installed;
};

Registry& TheRegistry() {
  // Built before main (constant initialisation): a handler never meets it
  // half made.
  static constinit Registry registry;
  return registry;
}

bool IsDefault(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_DFL;
}

// Only async-signal-safe calls below: unlinkat, sigaction, raise.
void OnSignal(int signal_number, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  Registry& registry = TheRegistry();
  size_t which = 0;
  while (which < SIGNAL_COUNT && CAUGHT_SIGNALS[which] != signal_number) ++which;
  if (which == SIGNAL_COUNT) return;
  const struct sigaction& previous = registry.previous[which];
  if (!IsDefault(previous)) {
    // The program handles this signal and goes on: its writers clean up.
    if (previous.sa_flags & SA_SIGINFO)
      previous.sa_sigaction(signal_number, info, context);
    else if (previous.sa_handler != SIG_IGN)
      previous.sa_handler(signal_number);
    errno = saved_errno;
    return;
  }
  for (Entry& entry : registry.entries) {
    int expected = LIVE;
    if (entry.state.compare_exchange_strong(expected, REMOVING)) ::unlinkat(entry.folder_fd, entry.name, 0);
  }
  // End the program as the signal would have: it is blocked while this
  // handler runs and arrives again, with its default action, on return.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  ::sigaction(signal_number, &fallback, nullptr);
  ::raise(signal_number);
  errno = saved_errno;
}

void InstallHandlers() {
  Registry& registry = TheRegistry();
  struct sigaction ours {};
  ours.sa_sigaction = OnSignal;
  ours.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&ours.sa_mask);
  for (int signal_number : CAUGHT_SIGNALS) sigaddset(&ours.sa_mask, signal_number);
  for (size_t i = 0; i < SIGNAL_COUNT; ++i) {
    if (::sigaction(CAUGHT_SIGNALS[i], nullptr, &registry.previous[i]) != 0) continue;
    // An ignored signal ends nothing, so nothing needs removing.
    if ((registry.previous[i].sa_flags & SA_SIGINFO) == 0 && registry.previous[i].sa_handler == SIG_IGN)
      continue;
    ::sigaction(CAUGHT_SIGNALS[i], &ours, nullptr);
  }
}

} // namespace

int RememberTemporary(int folder_fd, const std::string& name) {
  if (name.size() > NAME_MAX) return -1;
  Registry& registry = TheRegistry();
  std::call_once(registry.installed, InstallHandlers);
  for (size_t i = 0; i < ENTRY_COUNT; ++i) {
    Entry& entry = registry.entries[i];
    int expected = FREE;
    if (!entry.state.compare_exchange_strong(expected, FILLING)) continue;
    entry.folder_fd = folder_fd;
    std::memcpy(entry.name, name.c_str(), name.size() + 1);
    entry.state.store(LIVE);
    return static_cast<int>(i);
  }
  return -1;
}

void ForgetTemporary(int entry) {
  if (entry < 0 || static_cast<size_t>(entry) >= ENTRY_COUNT) return;
  int expected = LIVE;
  // A handler that took the entry (REMOVING) keeps it: the program is ending.
  TheRegistry().entries[entry].state.compare_exchange_strong(expected, FREE);
}

} // namespace base
