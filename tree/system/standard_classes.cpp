#include "tree/system/standard_classes.h"

#include <map>
#include <string>

#include "tree/core/class_registry.h"

namespace {

std::map<std::string, const TNodClass*, std::less<>>& Registry() {
  static std::map<std::string, const TNodClass*, std::less<>> registry;
  return registry;
}

}  // namespace

void RegisterStandardNodeClass(const TNodClass& cls) {
  Registry()[std::string(cls.Name())] = &cls;
}

void ClearStandardNodeClasses() { Registry().clear(); }

const TNodClass& StandardNodeClass(std::string_view class_name, int32_t class_id) {
  const auto& registry = Registry();
  if (auto it = registry.find(class_name); it != registry.end()) return *it->second;
  if (class_id != 0 && NodClassKnown(class_id)) {
    const TNodClass& cls = NodClassByID(class_id);
    // Only the class the id table names: a provisional stand-in (the plain
    // value carriers) never takes a folder's place.
    if (cls.Name() == class_name) return cls;
  }
  return TNodFolder::StaticClass();
}
