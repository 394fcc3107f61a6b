// The import/export points' synoptic sprites: each point hands its four
// values (input, export, import, output), its forcing and its import/export
// kind to the sprite, which shows the one its "Kind" chooses.
#include "kernel/lib/number_text.h"
#include "remote/core/ie_point_analog.h"
#include "remote/core/ie_point_text.h"
#include "synoptics/sprites/sprite_analog.h"
#include "synoptics/sprites/sprite_bool.h"
#include "synoptics/sprites/sprite_text.h"
#include "tree/values/pins.h"

const TNodClass* TNodRessIEDigital::SpriteClass() const {
  return &TNodSpriteIEBool::StaticClass();
}

void TNodRessIEDigital::UpdateSprite(THTMLBuffer& page) {
  auto* sprite = NodCast<TNodSpriteIEBool>(SpriteChild());
  // Without a sprite of the expected class there is nothing to draw into, so the page is left as
  // it is.
  if (sprite == nullptr) return;
  sprite->SetIEKind(Kind());
  // The forcing is passed as its number and not as a yes or no, because 1 forces to true and 2 to
  // false.
  SpriteShowDigitalIE(page, *sprite, input_, export_, import_, output_, false_str_, true_str_,
                      InManual());
}

const TNodClass* TNodRessIEAnalog_::SpriteClass() const {
  return &TNodSpriteIEAna::StaticClass();
}

void TNodRessIEAnalog_::UpdateSprite(THTMLBuffer& page) {
  auto* sprite = NodCast<TNodSpriteIEAna>(SpriteChild());
  if (sprite == nullptr) return;
  // The kind is set on the sprite before the drawing call at the end, so the drawing sees the
  // point's present directions.
  sprite->SetIEKind(Kind());
  TSpriteAnalogIE ie;
  ie.Input = input_;
  ie.Export = export_;
  ie.Import = import_;
  ie.Output = output_;
  ie.OutputMin = out_lmin_;
  ie.OutputMax = out_lmax_;
  // Any value other than 0 counts as forced, so a stored 2 shows a number point as forced just
  // like 1.
  ie.ExportForced = InManual() != 0;
  ie.OutputForced = OutManual() != 0;
  TSpriteAnalogValue v;
  v.IntegerDigits = IntegerDigits();
  // At most 8 decimals are passed on: 10 becomes 8, while 3 stays 3.
  v.Decimals = std::min(Decimals(), 8);
  v.State = thresholds_.State;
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
  // Only the export's forcing is handed over here; the number points above also pass that of the
  // output.
  SpriteShowTextIE(page, *sprite, input_, export_, import_, output_, InManual() != 0);
}
