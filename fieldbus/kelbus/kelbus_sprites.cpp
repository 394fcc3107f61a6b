// The synoptic sprites of the field bus: the folder's (how many modules
// answer) and each site's (its link state and one small picture per point).
// A brixBox carrier has the plain sprite (no sprite child): its points
// belong to the modules in its slots, which the module picture cannot lay
// out.
#include <vector>

#include "fieldbus/kelbus/kelbus_catalogue.h"
#include "fieldbus/kelbus/kelbus_folder.h"
#include "fieldbus/kelbus/kelbus_site.h"
#include "resources/outputs/analog_output.h"
#include "resources/outputs/pid_point.h"
#include "resources/outputs/pilot_wire.h"
#include "resources/outputs/valve_outputs.h"
#include "resources/points/analog_point.h"
#include "resources/points/digital_point.h"
#include "synoptics/sprites/sprite_fieldbus.h"

namespace {

TSpriteModulePoint DigitalPoint(TNodRessBasicDigital_& p, TSpriteModulePoint::Kind kind) {
  TSpriteModulePoint out;
  out.PointKind = kind;
  out.Value = p.Value();
  out.TrueText = p.TrueStr();
  out.FalseText = p.FalseStr();
  return out;
}

TSpriteModulePoint AnalogPoint(double value, TSpriteModulePoint::Kind kind) {
  TSpriteModulePoint out;
  out.PointKind = kind;
  out.Raw = value;
  return out;
}

// A channel's point as the module picture draws it; not Present for a
// channel it has no picture for (none, or a key reader).
TSpriteModulePoint SpritePoint(TNodRess* point) {
  TSpriteModulePoint out;
  if (point == nullptr) return out;
  if (auto* di = NodCast<TNodRessDI_>(point)) {
    out = DigitalPoint(*di, TSpriteModulePoint::kDigitalInput);
  } else if (auto* dout = NodCast<TNodRessDO_>(point)) {
    out = DigitalPoint(*dout, TSpriteModulePoint::kDigitalOutput);
  } else if (auto* ai = NodCast<TNodRessAI_>(point)) {
    out = AnalogPoint(ai->Value(), TSpriteModulePoint::kAnalogInput);
  } else if (auto* ao = NodCast<TNodRessAO_>(point)) {
    out = AnalogPoint(ao->Value(), TSpriteModulePoint::kAnalogOutput);
  } else if (auto* av = NodCast<TNodRessXXX_AV>(point)) {
    out = AnalogPoint(av->Output(), TSpriteModulePoint::kAnalogOutput);
  } else if (auto* fp = NodCast<TNodRessBasic_FP>(point)) {
    out = AnalogPoint(fp->Mode(), TSpriteModulePoint::kAnalogOutput);
  } else if (auto* pid = NodCast<TNodRess_PID_SVAxxx>(point)) {
    out.PointKind = TSpriteModulePoint::kValve;
    out.Opening = pid->OpenOut();
    out.Closing = pid->CloseOut();
  } else if (auto* sva = NodCast<TNodRess_SVAxxx>(point)) {
    out.PointKind = TSpriteModulePoint::kValve;
    out.Opening = sva->OpenOut();
    out.Closing = sva->CloseOut();
  } else if (auto* two = NodCast<TNodRessKelBus_SV2DO>(point)) {
    // Two outputs in one picture: on while either is; its value text says
    // which.
    out.PointKind = TSpriteModulePoint::kDigitalOutput;
    out.Value = two->Output(0) || two->Output(1);
    out.TrueText = out.FalseText = two->ValueText();
  } else {
    return out;
  }
  out.Present = true;
  out.Enabled = point->Enabled();
  out.Fault = point->Fault();
  out.Caption = point->GetCaption();
  out.StatusText = point->StatusValueText();
  return out;
}

}  // namespace

const TNodClass* TNodRessKelBusSite::SpriteClass() const {
  if (type_index_ == kKelBusCarrierIndex) return nullptr;
  return &TNodSpriteExt::StaticClass();
}

void TNodRessKelBusSite::UpdateSprite(THTMLBuffer& page) {
  if (type_index_ == kKelBusCarrierIndex) return;
  auto* sprite = NodCast<TNodSpriteExt>(SpriteChild());
  if (sprite == nullptr) return;
  TSpriteModule module;
  module.DigitalInputs = identity_.Bytes[TKelBusIdentity::kDI];
  module.DigitalOutputs = identity_.Bytes[TKelBusIdentity::kDO];
  module.AnalogInputs = identity_.Bytes[TKelBusIdentity::kAI];
  module.AnalogOutputs = identity_.Bytes[TKelBusIdentity::kAO];
  module.CatalogueEntry = static_cast<int>(type_index_);
  module.Caption = KelBusKindText(type_index_);
  std::vector<TSpriteModulePoint> points;
  points.reserve(channel_count_);
  for (size_t n = 1; n <= channel_count_; ++n) points.push_back(SpritePoint(Channel(n)));
  SpriteShowModule(page, *sprite, connected_, module, points);
}

const TNodClass* TNodRessKelBusFolder::SpriteClass() const {
  return &TNodSpriteKelBus::StaticClass();
}

void TNodRessKelBusFolder::UpdateSprite(THTMLBuffer& page) {
  if (auto* sprite = NodCast<TNodSpriteKelBus>(SpriteChild()))
    SpriteShowKelBus(page, *sprite, connected_, count_ok_, count_);
}
