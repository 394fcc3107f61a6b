// A byte string written as a list of byte values, for tests.
#pragma once

#include <initializer_list>
#include <string>

namespace byte_string {

inline std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (const int v : values) s.push_back(static_cast<char>(v));
  return s;
}

}  // namespace byte_string
