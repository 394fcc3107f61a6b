// The archive folder of one balance period: a folder whose caption is a
// dictionary text ("Daily summaries", ...) set by the balance when it
// declares the folder. The text id is not a property and is not saved.
#pragma once

#include <cstdint>
#include <string>

#include "tree/core/node.h"

class TNodFolderWithLibelle : public TNodFolder {
  BRIXY_NOD_CLASS(TNodFolderWithLibelle)

 public:
  static void Describe(TNodDescriptor& d);
  // The dictionary text in the current language when the id is 1 or more,
  // else the node's name; at most 63 characters.
  std::string GetCaption() const override;
  void SetCaptionTextId(int32_t id) { caption_id_ = id; }
  int32_t CaptionTextId() const { return caption_id_; }

 protected:
  TNodFolderWithLibelle() = default;

 private:
  int32_t caption_id_ = 0;
};
