// Assignment that tells whether it changed anything.
#pragma once

// Stores value into field when they differ; true on a change.
template <class T>
bool Store(T& field, const T& value) {
  if (field == value) return false;
  field = value;
  return true;
}
