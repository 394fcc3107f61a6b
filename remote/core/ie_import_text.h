// A value the station sent in another type, as the text a point reads.
#pragma once

#include <string>

#include "kernel/lib/text_ops.h"
#include "remote/core/ie_value.h"

// "True"/"False", decimal, or a trimmed real with "," as separator.
inline std::string ImportText(const TIEValue& value) {
  std::string text = value.AsText();
  if (value.Kind() == TIEValue::Type::kReal) text = StrReplaceChar(text, '.', ',');
  return text;
}
