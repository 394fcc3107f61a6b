/*
 * Offers the user and rights set classes for registration through one constant descriptor, which
 * names tree_core and tree_values as needs.
 */
#include "tree/users/tree_users_subsystem.h"

#include "tree/users/rights_set.h"
#include "tree/users/user.h"

namespace {

constexpr std::string_view kNeeds[] = {"tree_core", "tree_values"};

void Register() {
  RegisterUserClasses();
  RegisterRightsSetClasses();
}

}  // namespace

constinit const TSubsystem kTreeUsersSubsystem{"tree_users", kNeeds, &Register};
