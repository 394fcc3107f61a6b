// The import/export points' synoptic sprites: each point hands its four
// values (input, export, import, output) and its import/export kind to the
// sprite, which shows the one its "Kind" chooses. The points keep their
// chains plain: nothing is forced.
#include "kernel/lib/number_text.h"
#include "remote/core/ie_point.h"
#include "synoptics/sprites/sprite_analog.h"
#include "synoptics/sprites/sprite_bool.h"
#include "synoptics/sprites/sprite_text.h"
#include "tree/values/pins.h"

namespace {

constexpr int kIESpriteDecimals = 2;

}  // namespace

const TNodClass* TNodRessIEDigital::SpriteClass() const {
  return &TNodSpriteIEBool::StaticClass();
}

void TNodRessIEDigital::UpdateSprite(THTMLBuffer& page) {
  auto* sprite = NodCast<TNodSpriteIEBool>(SpriteChild());
  if (sprite == nullptr) return;
  sprite->SetIEKind(Kind());
  const bool input = in_link_ != nullptr && in_link_->Value();
  SpriteShowDigitalIE(page, *sprite, input, export_, import_, output_, "OFF", "ON",
                      kSpriteForcingAuto);
}

const TNodClass* TNodRessIEAnalog_::SpriteClass() const {
  return &TNodSpriteIEAna::StaticClass();
}

void TNodRessIEAnalog_::UpdateSprite(THTMLBuffer& page) {
  auto* sprite = NodCast<TNodSpriteIEAna>(SpriteChild());
  if (sprite == nullptr) return;
  sprite->SetIEKind(Kind());
  TSpriteAnalogIE ie;
  ie.Input = in_link_ != nullptr ? in_link_->Value() : 0;
  ie.Export = export_;
  ie.Import = import_;
  ie.Output = output_;
  TSpriteAnalogValue v;
  v.Decimals = Whole() ? 0 : kIESpriteDecimals;
  v.Unit = unit_;
  SpriteShowAnalogIE(page, *sprite, ie, v);
}

const TNodClass* TNodRessIEString::SpriteClass() const {
  return &TNodSpriteIEStr::StaticClass();
}

void TNodRessIEString::UpdateSprite(THTMLBuffer& page) {
  auto* sprite = NodCast<TNodSpriteIEStr>(SpriteChild());
  if (sprite == nullptr) return;
  sprite->SetIEKind(Kind());
  const std::string input = in_link_ != nullptr ? in_link_->AsText() : std::string();
  SpriteShowTextIE(page, *sprite, input, export_, import_, output_, false);
}
