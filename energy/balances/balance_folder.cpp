/*
 * Looks the caption up on each call instead of storing it, so the text follows the language in
 * use.
 */
#include "energy/balances/balance_folder.h"

#include "kernel/lib/dictionary.h"

BRIXY_NOD_CLASS_DEFINE(TNodFolderWithLibelle, TNodFolder)

void TNodFolderWithLibelle::Describe(TNodDescriptor& d) { TNodFolder::Describe(d); }

std::string TNodFolderWithLibelle::GetCaption() const {
  std::string caption = caption_id_ >= 1 ? Lang(static_cast<uint32_t>(caption_id_)) : GetName().Str();
  if (caption.size() > 63) caption.resize(63);
  return caption;
}
