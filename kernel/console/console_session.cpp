/*
 * Keeps the one process-wide console factory in a function-local static, so it exists before its
 * first use.
 */
#include "kernel/console/console_session.h"

#include <utility>

namespace {

TConsoleFactory& Factory() {
  static TConsoleFactory factory;
  return factory;
}

}  // namespace

void SetConsoleFactory(TConsoleFactory factory) { Factory() = std::move(factory); }

const TConsoleFactory& ConsoleFactory() { return Factory(); }
