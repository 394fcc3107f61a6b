/*
 * Answers, one question per function, whether a peer's request may touch a node, judging by its
 * place in the tree, class, name or levels. The level tests ignore secrecy and protection, so a
 * caller has to combine the checks.
 */
#include "remote/vop/vop_access.h"

#include <string>

#include "kernel/lib/text_ops.h"
#include "tree/core/node.h"
#include "tree/system/system_node.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "tree/values/pins.h"

TNod* VOPReach(TNod* root, std::string_view path) {
  if (root == nullptr || path.empty()) return nullptr;
  TNod* node = root->FindByPath(path);
  // Tests the found node's ancestry, not the path's text, so no spelling of a path leads outside
  // root.
  return node != nullptr && node->IsWithin(root) ? node : nullptr;
}

bool VOPIsProtectedNode(const TNod& node) {
  if (node.Parent() == nullptr) return true;
  for (const TNod* n = &node; n != nullptr; n = n->Parent()) {
    if (n->IsA(TNodSystem::StaticClass()) || n->IsA(TNodFolderUser::StaticClass())) return true;
  }
  return false;
}

bool VOPIsSecretNode(const TNod& node) {
  if (NodIsSecretTextPin(node) || node.IsA(TNodPropSecretString::StaticClass())) return true;
  const std::string name = StrUpper(node.GetName().Str());
  for (std::string_view key : {"PSW", "PASSWORD", "PASSWD", "PWD", "SECRET"}) {
    if (name.find(key) != std::string::npos) return true;
  }
  // A user's Code opens the terminals as a PIN does.
  if (name == "CODE" && node.Parent() != nullptr && node.Parent()->IsA(TNodUser::StaticClass()))
    return true;
  // PIN counts only as an ending: DOORPIN is secret, SPINNER is not.
  return name.ends_with("PIN");
}

bool VOPMayRead(int32_t user_level, const TNod& node) {
  // A guest's level is -1, so a view level of 0 already refuses it.
  return user_level >= int32_t(node.ViewLevel());
}

bool VOPMayChange(int32_t user_level, const TNod& node) {
  return user_level >= int32_t(node.EditLevel());
}
