// The site-network point's synoptic sprite: digital, analog or text by the
// point's display kind, or, for any other kind, by the remote code letter.
#include <string_view>

#include "kernel/lib/number_text.h"
#include "remote/core/vn_points.h"
#include "synoptics/sprites/sprite_analog.h"
#include "synoptics/sprites/sprite_bool.h"
#include "synoptics/sprites/sprite_text.h"

namespace {

constexpr int16_t kShowDigital = 0;
constexpr int16_t kShowAnalog = 100;
constexpr int16_t kShowText = 200;

}  // namespace

void TNodRessIEVNet::SpriteShowChanged() {
  const TNodClass* cls = SpriteClass();
  if (SpriteChild() != nullptr && !SpriteChild()->IsA(*cls)) UpdateSpriteChild();
}

TNodRessIEVNet::TShow TNodRessIEVNet::SpriteShow() const {
  switch (vn_kind_) {
    case kShowDigital:
      return TShow::kDigital;
    case kShowAnalog:
      return TShow::kAnalog;
    case kShowText:
      return TShow::kText;
    default:
      break;
  }
  const char code = VNCode();
  if (std::string_view("+-=Cc").find(code) != std::string_view::npos) return TShow::kAnalog;
  if (std::string_view(".APap").find(code) != std::string_view::npos) return TShow::kDigital;
  return TShow::kText;
}

const TNodClass* TNodRessIEVNet::SpriteClass() const {
  switch (SpriteShow()) {
    case TShow::kDigital:
      return &TNodSpriteBool::StaticClass();
    case TShow::kAnalog:
      return &TNodSpriteAna::StaticClass();
    case TShow::kText:
      break;
  }
  return &TNodSpriteStr::StaticClass();
}

void TNodRessIEVNet::UpdateSprite(THTMLBuffer& page) {
  TNod* sprite = SpriteChild();
  if (auto* digital = NodCast<TNodSpriteBool>(sprite)) {
    SpriteShowDigital(page, *digital, TextToBoolLoose(output_), "OFF", "ON");
  } else if (auto* analog = NodCast<TNodSpriteAna>(sprite)) {
    // The remote station sends a value and no unit or range: the bar spans
    // nothing, as an analog set point's without limits does (at its start
    // for 0 or less, at its end above).
    SpriteShowAnalogSimple(page, *analog, {}, double(TextToIntLoose(output_)), 0, 0);
  } else if (auto* text = NodCast<TNodSpriteStr>(sprite)) {
    SpriteShowText(page, *text, ValueText());
  }
}
