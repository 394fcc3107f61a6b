// A bounded reader of JSON text (RFC 8259) for what the station receives
// from outside: device replies, posted documents, service requests.
//
// ParseJson reads the whole text into a tree of TJsonValue. It refuses
// anything that is not one complete JSON value (trailing bytes, bad escapes,
// bare control characters, invalid UTF-8, numbers out of the grammar),
// nesting deeper than
// kJsonMaxDepth and more than kJsonMaxValues values, so that a hostile
// document costs bounded memory and stack. Strings and numbers keep a copy
// of their raw text, so the tree does not depend on the input's life.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr int kJsonMaxDepth = 64;
inline constexpr size_t kJsonMaxValues = 200000;

enum class TJsonType : uint8_t { Null, False, True, Number, String, Array, Object };

class TJsonValue {
 public:
  TJsonType Type() const { return type_; }
  bool IsNull() const { return type_ == TJsonType::Null; }
  bool IsBool() const { return type_ == TJsonType::False || type_ == TJsonType::True; }
  bool IsNumber() const { return type_ == TJsonType::Number; }
  bool IsString() const { return type_ == TJsonType::String; }
  bool IsArray() const { return type_ == TJsonType::Array; }
  bool IsObject() const { return type_ == TJsonType::Object; }

  bool Bool() const { return type_ == TJsonType::True; }
  double Number() const;
  // The string's content decoded to Windows-1252 (the station's text);
  // a number's text as written; empty for the other kinds.
  std::string Text() const;
  // The string's content or the number's text exactly as in the input
  // (escapes not decoded).
  const std::string& Raw() const { return raw_; }

  // Array items; object members in the order they came.
  const std::vector<TJsonValue>& Items() const { return items_; }
  const std::vector<std::pair<std::string, TJsonValue>>& Members() const { return members_; }
  size_t Size() const { return IsArray() ? items_.size() : members_.size(); }
  // The first member whose raw name equals name; nil when none (or not an
  // object).
  const TJsonValue* Find(std::string_view name) const;

 private:
  friend class TJsonParser;
  TJsonType type_ = TJsonType::Null;
  std::string raw_;
  std::vector<TJsonValue> items_;
  std::vector<std::pair<std::string, TJsonValue>> members_;
};

// Whether the text is one JSON value of at most max_bytes, nested at most
// max_depth deep (at most kJsonMaxDepth).
bool JsonTextValid(std::string_view text, int max_depth = kJsonMaxDepth,
                   size_t max_bytes = size_t(1) << 20);

// Reads text into value. On failure value is null and error (when given)
// says what and at which byte offset.
bool ParseJson(std::string_view text, TJsonValue& value, std::string* error = nullptr);
