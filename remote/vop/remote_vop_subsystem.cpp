#include "remote/vop/remote_vop_subsystem.h"

namespace {

constexpr std::string_view kNeeds[] = {"links_core", "resources_core", "remote_core"};

}  // namespace

// The messages and their framing register nothing; the sessions that carry
// them will register the protocol here.
constinit const TSubsystem kRemoteVOPSubsystem{"remote_vop", kNeeds};
