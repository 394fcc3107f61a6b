// What a VOP peer may reach. The protocol resolves a request's path from the
// session's path root, and older stations let a path beginning with ":"
// reach the whole tree; here every request stays below the root the
// connection serves, a logged-in peer acts with its user's level (the node's
// ViewLevel to read, EditLevel to change), and some nodes are never edited
// remotely:
// - protected: the tree root, the System node and the users folder (and all
//   below them) are never created under, deleted, renamed, duplicated or
//   overwritten by a WriteVOD;
// - secret: a password, PIN, key or a user's terminal Code travels in no
//   reply; a ReadValue of one is refused and a ReadVOD carries its record
//   with an empty value.
#pragma once

#include <cstdint>
#include <string_view>

class TNod;
class TVOD;

// The node at the path when it lies inside root (the root itself
// included); nil otherwise or when there is none.
TNod* VOPReach(TNod* root, std::string_view path);
bool VOPIsProtectedNode(const TNod& node);
bool VOPIsSecretNode(const TNod& node);
bool VOPMayRead(int32_t user_level, const TNod& node);
bool VOPMayChange(int32_t user_level, const TNod& node);

// The records a RepVOD carries for the ReadVOD flags (full records, the
// children only), secrets emptied; false when they would pass max_bytes or
// the stream refuses one.
bool VOPSubTreeRecords(TNod& top, uint8_t flags, uint32_t max_bytes, TVOD& stream);
