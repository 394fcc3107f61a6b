// Test helper: checks a function that gives the name or text of a small
// number, or the text made of a text, against a table of cases.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>

namespace name_cases {

struct TNameCase {
  int value;
  const char* name;
};

// Expects name_of(value) to be name for every case; a failure shows the value.
template <class NameOf>
void ExpectNames(NameOf name_of, std::initializer_list<TNameCase> cases) {
  for (const TNameCase& c : cases) EXPECT_EQ(name_of(c.value), c.name) << "value " << c.value;
}

// Expects value_of(name) to be value for every case: the look-up the other way.
template <class ValueOf>
void ExpectValues(ValueOf value_of, std::initializer_list<TNameCase> cases) {
  for (const TNameCase& c : cases) EXPECT_EQ(value_of(c.name), c.value) << '"' << c.name << '"';
}

struct TTextCase {
  std::string_view text;
  std::string_view want;
};

// Expects text_of(text) to be want for every case; a failure shows the text.
template <class TextOf>
void ExpectTexts(TextOf text_of, std::initializer_list<TTextCase> cases) {
  for (const TTextCase& c : cases) EXPECT_EQ(text_of(c.text), c.want) << '"' << c.text << '"';
}

}  // namespace name_cases
