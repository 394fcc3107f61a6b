// The agenda's posted periods: arbitrary bytes read into one planned-setpoint
// list. Whatever the text, the list keeps within its limits, its timeline
// stays in ascending time, and what it writes back is valid JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kernel/lib/json_reader.h"
#include "resources/ress_folder.h"
#include "schedules/setpoints/setpoint_json.h"
#include "schedules/setpoints/setpoint_list.h"
#include "schedules/setpoints/setpoint_period.h"
#include "schedules/setpoints/setpoints_registry.h"
#include "tree/core/root.h"
#include "tree/groups/groups_registry.h"
#include "tree/users/user.h"
#include "tree/values/values_registry.h"

namespace {

// Made after the class registrations, so destroyed before the registry.
struct TShared {
  TNodRootPtr root;
  TNodRessSetPointsPlannedList* list = nullptr;
};

TNodRessSetPointsPlannedList* SharedList() {
  static TShared shared = [] {
    RegisterTreeValuesClasses();
    RegisterUserClasses();
    RegisterTreeGroupsClasses();
    RegisterSchedulesSetpointsClasses();
    TShared s;
    s.root = TNodRoot::CreateRoot();
    TNod* brix = s.root->AddChild(TNodFolder::StaticClass(), "brix", false);
    auto* folder = NodCast<TNodFolderRessource>(
        brix->AddChild(TNodFolderRessource::StaticClass(), "RESS", false));
    s.root->AssignMissingIDs();
    s.root->ApplyAction(kActStart);
    s.list = NodCast<TNodRessSetPointsPlannedList>(
        folder->CreateRessource(TNodRessSetPointsPlannedList::StaticClass(), nullptr));
    return s;
  }();
  return shared.list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TNodRessSetPointsPlannedList* list = SharedList();
  if (list == nullptr) std::abort();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const int result = list->ImportJson(text);
  if (result < 0 || result > 3) std::abort();
  if (int(list->Periods().size()) > list->MaxPeriods() || list->DefaultPeriod() == nullptr)
    std::abort();
  for (TNodPeriod* p : list->Periods())
    if (p->Count() > p->MaxSetPoints()) std::abort();
  const auto& items = list->Timeline().Items();
  for (size_t k = 1; k < items.size(); ++k)
    if (items[k].Time < items[k - 1].Time) std::abort();
  if (!JsonTextValid(PeriodsJson(*list, true)) || !JsonTextValid(InstructionsJson(*list)))
    std::abort();
  list->ClearParseErrors();
  return 0;
}
