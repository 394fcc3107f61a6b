// Module replies of any kind, read by the field-bus output points as their
// site does: each point decodes its part of the reply in turn, from a start
// position and with the skip flag the input's first bytes choose. A reply
// cut short, a length byte that lies or a position past the end read zeros,
// never outside the frame; the points' outputs follow the sign of what they
// read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "resources/outputs/analog_output.h"
#include "resources/outputs/fieldbus_outputs.h"
#include "resources/outputs/outputs_registry.h"
#include "resources/outputs/pid_point.h"
#include "resources/outputs/pilot_wire.h"
#include "resources/outputs/valve_outputs.h"
#include "resources/ress_folder.h"
#include "tree/core/root.h"
#include "tree/groups/groups_registry.h"
#include "tree/users/user.h"
#include "tree/values/values_registry.h"

namespace {

struct TPoints {
  TNodRootPtr root;
  TNodRessKelBus_SVA* valve = nullptr;
  TNodRessKelBus_PID_SVA* pid_valve = nullptr;
  TNodRessKelBus_SV2DO* outputs = nullptr;
  TNodRessKelBus_AV* analog = nullptr;
  TNodRessKelBus_FP* pilot = nullptr;
};

TPoints& Shared() {
  static TPoints points = [] {
    RegisterTreeValuesClasses();
    RegisterUserClasses();
    RegisterTreeGroupsClasses();
    RegisterResourcesOutputsClasses();
    TPoints p;
    p.root = TNodRoot::CreateRoot();
    TNod* brix = p.root->AddChild(TNodFolder::StaticClass(), "brix", false);
    auto* ress = NodCast<TNodFolderRessource>(
        brix->AddChild(TNodFolderRessource::StaticClass(), "RESS", false));
    p.root->AssignMissingIDs();
    p.root->RunTasks();
    p.valve = NodCast<TNodRessKelBus_SVA>(
        ress->CreateRessource(TNodRessKelBus_SVA::StaticClass(), nullptr));
    p.pid_valve = NodCast<TNodRessKelBus_PID_SVA>(
        ress->CreateRessource(TNodRessKelBus_PID_SVA::StaticClass(), nullptr));
    p.outputs = NodCast<TNodRessKelBus_SV2DO>(
        ress->CreateRessource(TNodRessKelBus_SV2DO::StaticClass(), nullptr));
    p.analog = NodCast<TNodRessKelBus_AV>(
        ress->CreateRessource(TNodRessKelBus_AV::StaticClass(), nullptr));
    p.pilot = NodCast<TNodRessKelBus_FP>(
        ress->CreateRessource(TNodRessKelBus_FP::StaticClass(), nullptr));
    if (!p.valve || !p.pid_valve || !p.outputs || !p.analog || !p.pilot) std::abort();
    return p;
  }();
  return points;
}

void CheckValve(bool close, bool open, int32_t movement) {
  if (close != (movement < 0) || open != (movement > 0)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  TPoints& p = Shared();
  // First byte: the start position; second: the skip flags.
  const int32_t start = int32_t(data[0]) - 8;
  const uint8_t flags = data[1];
  const TFieldBusFrame reply =
      TFieldBusFrame::FromData(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));
  if (reply.Length() > 255) std::abort();
  int32_t position = start;
  p.valve->DecodeMovement(reply, position, (flags & 1) != 0);
  CheckValve(p.valve->CloseOut(), p.valve->OpenOut(), p.valve->Movement());
  p.pid_valve->DecodeMovement(reply, position, (flags & 2) != 0);
  CheckValve(p.pid_valve->CloseOut(), p.pid_valve->OpenOut(), p.pid_valve->Movement());
  p.outputs->DecodeOutputs(reply, position);
  p.analog->DecodeOutput(reply, position);
  p.pilot->DecodeMode(reply, position);
  // Each point's part has its fixed size.
  const int32_t used = ((flags & 1) ? 4 : 2) + ((flags & 2) ? 4 : 2) + 4 + 2 + 2;
  if (position != start + used) std::abort();
  return 0;
}
