// The names and order of the properties a sprite declares when made:
// structure files store the properties under these names, in this order, so
// they must never change. "index:name" for each property node, in child
// order.
#include <gtest/gtest.h>

#include <string>

#include "synoptics/sprites/sprite_analog.h"
#include "synoptics/sprites/sprite_bool.h"
#include "synoptics/sprites/sprite_counter.h"
#include "synoptics/sprites/sprite_fieldbus.h"
#include "synoptics/sprites/sprite_pelmo.h"
#include "synoptics/sprites/sprite_setpoint.h"
#include "synoptics/sprites/sprite_text.h"
#include "tree/core/stored_names_test_support.h"
#include "web/toolkit/page_test_support.h"

namespace {

using stored_names_test::TStoredNames;

// Adds nothing to the page fixture but a suite name; the folder handed to the check below comes
// from the fixture.
class SpriteStoredNames : public page_test::PageFixture {};

// Checks the whole family in one table, so a renamed, moved or missing property of a listed class
// shows up here.
TEST_F(SpriteStoredNames, EveryClassDeclaresItsStoredNames) {
  // An entry pairs the address of a class getter with the expected list. Inherited properties come
  // first, which fixes the order of the base call in each Action: base first, own rows after. The
  // three Pelmo entries share one property table and differ by level, ending at 11, 13 and 15.
  // Gaps in the numbers are part of the expectation, such as 4 for the planning action sprite. An
  // index means something only within its class: 9 is State for TNodSpriteVStr and Kind for
  // TNodSpriteIEStr. Where a list spans two literals, the first must end in a space, since the
  // compiler joins them directly.
  const TStoredNames cases[] = {
      {&TNodSpriteVAna::StaticClass,
       "2:Manual 3:Value 4:ColorZone1 5:ColorZone2 6:ColorZone3 7:Count 8:Cursor 9:Unit"},
      {&TNodSpriteIEAna::StaticClass,
       "2:Manual 3:Value 4:ColorZone1 5:ColorZone2 6:ColorZone3 7:Count 8:Cursor 9:Unit 11:Kind"},
      {&TNodSpriteFlow::StaticClass,
       "2:Manual 3:Value 4:ColorZone1 5:ColorZone2 6:ColorZone3 7:Count 8:Cursor 9:Unit"},
      {&TNodSpriteIMI::StaticClass,
       "2:Manual 3:Value 4:ColorZone1 5:ColorZone2 6:ColorZone3 7:Count 8:Cursor 9:Unit"},
      {&TNodSpriteAna::StaticClass, "2:Value 3:Color 4:Cursor 5:Unit"},
      {&TNodSpriteBool::StaticClass,
       "2:Value 3:Libelle 4:Breaker 5:Valve 6:LEDTrue 7:LEDFalse 8:IconFalse 9:IconTrue"},
      {&TNodSpriteVBool::StaticClass,
       "2:Value 3:Libelle 4:Breaker 5:Valve 6:LEDTrue 7:LEDFalse 8:IconFalse 9:IconTrue 11:Manual "
       "12:Mode"},
      {&TNodSpriteIEBool::StaticClass,
       "2:Value 3:Libelle 4:Breaker 5:Valve 6:LEDTrue 7:LEDFalse 8:IconFalse 9:IconTrue 11:Manual "
       "12:Mode 13:Kind"},
      {&TNodSpriteCpt::StaticClass,
       "2:State 3:Value 4:Unit 5:Direction 6:Shot 7:Delta 8:BackColor 9:TextColor"},
      {&TNodSpriteIMC::StaticClass, "2:State 3:Value 4:Unit 7:Delta 8:BackColor 9:TextColor"},
      {&TNodSpriteKelBus::StaticClass, "2:State 3:Count"},
      {&TNodSpriteExt::StaticClass, "2:Status"},
      {&TNodSpriteSVA::StaticClass, "2:Manual 3:Measure 4:SetPoint 5:Mode"},
      {&TNodSpritePelmo105::StaticClass,
       "2:Manual 3:Value 4:ColorZone1 5:ColorZone2 6:ColorZone3 7:Count 8:Cursor 9:Unit 10:StDCnx "
       "11:Temp"},
      {&TNodSpritePelmo106::StaticClass,
       "2:Manual 3:Value 4:ColorZone1 5:ColorZone2 6:ColorZone3 7:Count 8:Cursor 9:Unit 10:StDCnx "
       "11:Temp 12:ShiftedSetPoint 13:ShiftForced"},
      {&TNodSpritePelmo107::StaticClass,
       "2:Manual 3:Value 4:ColorZone1 5:ColorZone2 6:ColorZone3 7:Count 8:Cursor 9:Unit 10:StDCnx "
       "11:Temp 12:ShiftedSetPoint 13:ShiftForced 14:Fan 15:FanForced"},
      {&TNodSpriteSetPoint::StaticClass,
       "2:State 3:Icon 4:Type 5:Bold 6:Italic 7:TextColor 8:Background 9:BackColor 10:Border "
       "11:FrameColor 12:Integer 13:Decimal"},
      {&TNodSpritePlanning::StaticClass, "2:Manual 3:Value"},
      {&TNodSpritePlanningAction::StaticClass, "2:Manual 3:Value 5:BackColor"},
      {&TNodSpriteStr::StaticClass,
       "2:FontStyle 3:TextColor 4:Background 5:BackColor 6:Border 7:FrameColor"},
      {&TNodSpriteVStr::StaticClass,
       "2:FontStyle 3:TextColor 4:Background 5:BackColor 6:Border 7:FrameColor 9:State"},
      {&TNodSpriteIEStr::StaticClass,
       "2:FontStyle 3:TextColor 4:Background 5:BackColor 6:Border 7:FrameColor 8:State 9:Kind"},
  };
  // A class added to the family needs its own entry above; the check covers just the cases it is
  // given.
  stored_names_test::ExpectStoredNames(*folder, cases);
}

}  // namespace
