// Test doubles of the services the page toolkit reaches above it.
#pragma once

#include <map>
#include <string>

#include "web/toolkit/gui_look.h"

// Skin values of the table, skin pictures named from a prefix and the
// number, a fixed home path; empty where the test set nothing.
class TFakeGuiLook : public TGuiLook {
 public:
  std::string SkinValue(int n) override {
    auto it = values.find(n);
    return it != values.end() ? it->second : std::string();
  }
  std::string SkinPicture(int n) override {
    return picture_prefix.empty() ? std::string() : picture_prefix + std::to_string(n);
  }
  std::string HomePagePath() override { return home; }

  std::map<int, std::string> values;
  std::string picture_prefix;
  std::string home;
};
