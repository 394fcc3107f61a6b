// Test support: bytes written as a list of numbers.
#pragma once

#include <initializer_list>
#include <string>

namespace kelbus_test {

inline std::string Bytes(std::initializer_list<int> list) {
  std::string out;
  for (int b : list) out.push_back(static_cast<char>(b));
  return out;
}

}  // namespace kelbus_test
