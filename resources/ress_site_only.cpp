/*
 * Keeps one process-wide list of class descriptors, filled at registration and searched by
 * address, so a class derived from a listed one must be registered itself.
 */
#include "resources/ress_site_only.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<const TNodClass*>& SiteOnly() {
  static std::vector<const TNodClass*> classes;
  return classes;
}

}  // namespace

void RegisterRessSiteOnlyClass(const TNodClass& cls) {
  auto& all = SiteOnly();
  if (std::find(all.begin(), all.end(), &cls) == all.end()) all.push_back(&cls);
}

bool RessClassIsSiteOnly(const TNodClass& cls) {
  const auto& all = SiteOnly();
  return std::find(all.begin(), all.end(), &cls) != all.end();
}
