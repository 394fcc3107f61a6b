/*
 * Enters the HTTP client driver in the assembly as a subsystem that needs links_core.
 */
#include "links/http/links_http_subsystem.h"

#include "links/http/http_client.h"

namespace {

constexpr std::string_view kNeeds[] = {"links_core"};

void Register() { RegisterHttpClientDriver(); }

}  // namespace

constinit const TSubsystem kLinksHttpSubsystem{"links_http", kNeeds, &Register};
