#include "app/QuitSignals.h"

#include <unistd.h>

#include <csignal>

namespace rb {

namespace {

volatile std::sig_atomic_t quitRequested = 0;

void OnQuitSignal(int signal) {
  // Only async-signal-safe calls here: _exit, never exit.
  if (quitRequested) _exit(128 + signal);
  quitRequested = 1;
}

}  // namespace

void QuitSignals::Install() {
  std::signal(SIGINT, OnQuitSignal);
  std::signal(SIGTERM, OnQuitSignal);
}

bool QuitSignals::requested() { return quitRequested != 0; }

}  // namespace rb
