// TNodFolderFireWall: a folder that guards its subtree on the web
// interface. Its two properties, "ReadAcces" and "WriteAcces", are the user
// levels needed to see and to modify it; nodes below without levels of their
// own inherit them, so the two levels hold for the whole subtree. The
// dispatcher asks ViewLevel and EditLevel for every page, so a change holds
// from the next request on.
//
// Its page lets a user of the highest level choose the two levels and lists
// the folder's children as links. The web folder derives from it.
#pragma once

#include <cstdint>

#include "tree/core/node.h"
#include "tree/core/prop_table.h"

inline constexpr int32_t kClassIdFolderFireWall = 13;

enum : int32_t {
  kFireWallPropRead = 1,
  kFireWallPropWrite = 2,
};

class TNodFolderFireWall : public TNodFolder {
  BRIXY_NOD_CLASS(TNodFolderFireWall)

 public:
  // No value, class id 13, default icon.
  static void Describe(TNodDescriptor& d);
  // Create: both levels 4 and the two properties declared.
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  // Levels are clamped to 0..4; a change is announced.
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  int8_t ViewLevel() const override { return read_level_; }
  int8_t EditLevel() const override { return write_level_; }
  void HtmlPage(THTMLBuffer& page) override;

  int8_t ReadLevel() const { return read_level_; }
  int8_t WriteLevel() const { return write_level_; }

 protected:
  TNodFolderFireWall() = default;

 private:
  int8_t read_level_ = 4;
  int8_t write_level_ = 4;

  // Its own properties (tree/core/prop_table.h).
  static const TPropTable<TNodFolderFireWall>& Props();
};

// Enters the firewall folder under its class id.
void RegisterFireWallClasses();
