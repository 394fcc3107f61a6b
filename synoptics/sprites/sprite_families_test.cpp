// The sprite families: one strip per family and state, their settings
// rows, and how their settings take posted values.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kernel/lib/file_ids.h"
#include "kernel/lib/vod_record.h"
#include "synoptics/sprites/sprite_analog.h"
#include "synoptics/sprites/sprite_bool.h"
#include "synoptics/sprites/sprite_counter.h"
#include "synoptics/sprites/sprite_fieldbus.h"
#include "synoptics/sprites/sprite_pelmo.h"
#include "synoptics/sprites/sprite_setpoint.h"
#include "synoptics/sprites/sprite_text.h"
#include "web/toolkit/page_test_support.h"

namespace {

// A picture is recognised by the tail of its URL, so the cases need not spell out the whole img
// tag.
std::string Pic(uint32_t id) { return "/WEB/LIB.gif-" + std::to_string(id); }

// Adds sprite helpers to the page fixture. They are public because the case lambdas get the
// fixture as a plain SpriteFamilies reference and call them from outside the class.
class SpriteFamilies : public page_test::PageFixture {
 public:
  // Each call starts from a new sprite with default settings, which is what the cases rely on for
  // every setting they leave alone. The pointer from an earlier call is dead afterwards, because
  // the old node is deleted.
  template <class T>
  T* Make() {
    // The name "Sprite" is reused, so the previous node has to go before the new one is added.
    if (TNod* old = folder->ChildByName("Sprite")) folder->DeleteChild(old);
    auto* sprite = NodCast<T>(folder->AddChild(T::StaticClass(), "Sprite", true));
    EXPECT_NE(sprite, nullptr);
    // Drops whatever has been written so far, so that only later output is examined.
    ClearOut();
    return sprite;
  }
  // Settings are given as text, the way posted values arrive, so the conversion and limits of each
  // property are exercised as well.
  static void Set(TNod* sprite, int32_t index, std::string_view text) {
    // A fatal assertion needs a function returning void. It leaves only Set when the index is
    // unknown; the calling test goes on.
    ASSERT_NE(sprite->PropertyNode(index), nullptr) << index;
    sprite->PropertyNode(index)->SetText(text);
  }
  THTMLBuffer& Answer() { return *page; }
  // Clears the buffer first, so the returned text is exactly one drawing and can be compared as a
  // whole.
  std::string Draw(const std::function<void()>& show) {
    ClearOut();
    show();
    return Out();
  }
  // The settings rows as the sprite tab writes them.
  std::string Settings(TNodSprite* sprite) {
    ClearOut();
    // The sprite is the page's node only while its rows are written. Afterwards the folder is put
    // back, so that later drawings in the same test run on the folder again.
    page->PageNode = sprite;
    sprite->HtmlSettings(*page);
    page->PageNode = folder;
    return Out();
  }
};

// One row of the table in Strips: how to draw a strip, and which pieces of markup must or must not
// be in it.
struct TStripCase {
  const char* name;
  // Takes the fixture as an argument, so the lambdas capture nothing and each builds its own
  // sprite when it is run.
  std::function<std::string(SpriteFamilies&)> draw;
  std::vector<std::string> present;
  // May be empty, in which case nothing is checked for absence.
  std::vector<std::string> absent;
};

// Checks the outer table first, then the pieces. The pieces are searched for independently, so
// their order in the strip is not tested.
void Check(SpriteFamilies& f, const TStripCase& c) {
  // All cases share the same expectations below, so the trace is what tells which case a failure
  // belongs to.
  SCOPED_TRACE(c.name);
  const std::string out = c.draw(f);
  // Every strip is one table row.
  EXPECT_EQ(out.rfind("<table cellspacing=\"0\" cellpadding=\"0\" style=\"height:25px;margin:0px;"
                      "border:0px;\"><tr>",
                      0),
            0u)
      << out;
  // 13 is the length of the closing markup: 5 characters for the row end and 8 for the table end.
  EXPECT_EQ(out.substr(out.size() - 13), "</tr></table>") << out;
  for (const std::string& s : c.present) EXPECT_NE(out.find(s), std::string::npos) << s << "\n" << out;
  for (const std::string& s : c.absent) EXPECT_EQ(out.find(s), std::string::npos) << s << "\n" << out;
}

// Runs every case on its own new sprite, so no setting carries over from one case to the next.
TEST_F(SpriteFamilies, Strips) {
  const TStripCase cases[] = {
      {"LED style with its label",
       [](SpriteFamilies& f) {
         auto* s = f.Make<TNodSpriteBool>();
         Set(s, kSprBoolStyle, "4");
         Set(s, kSprBoolLabel, "1");
         // The value is true, so both the title and the label must say "On", and the text of the
         // other state must appear nowhere.
         return f.Draw([&] { SpriteShowDigital(f.Answer(), *s, true, "Off", "On"); });
       },
       {Pic(kSpriteLed5), "title=\"On\"", ">On</span>"},
       {"Off"}},
      {"flap valve closed",
       [](SpriteFamilies& f) {
         auto* s = f.Make<TNodSpriteBool>();
         // The label is not switched on here, and the case expects no span: by default only the
         // picture is drawn.
         Set(s, kSprBoolStyle, "7");
         Set(s, kSprBoolValve, "1");
         return f.Draw([&] { SpriteShowDigital(f.Answer(), *s, false, "Shut", "Open"); });
       },
       {Pic(kSpriteFlapValveOff), "title=\"Shut\""},
       {"<span"}},
      {"custom picture unset: no picture, still the label",
       [](SpriteFamilies& f) {
         auto* s = f.Make<TNodSpriteBool>();
         // Style -1 stands for the sprite's own two pictures. A new sprite has none chosen, so the
         // img tag is left out while the label is still written.
         Set(s, kSprBoolStyle, "-1");
         Set(s, kSprBoolLabel, "1");
         return f.Draw([&] { SpriteShowDigital(f.Answer(), *s, true, "Off", "On"); });
       },
       {">On</span>"},
       {"<img"}},
      {"forced to the true state, fault wording",
       [](SpriteFamilies& f) {
         auto* s = f.Make<TNodSpriteVBool>();
         Set(s, kSprBoolManual, "1");
         // Manual makes the working mode visible and Mode 1 forces it. With the last argument of
         // ShowDigital true, the title must end in "(Fault)".
         Set(s, kSprBoolMode, "1");
         return f.Draw([&] { s->ShowDigital(f.Answer(), true, "Off", "On", true); });
       },
       {Pic(kSpriteModeForcedRed), "title=\"Forced&nbsp;in&nbsp;Manual&nbsp;Mode&nbsp;(Fault)\"",
        Pic(kSpriteCheckOn)},
       {}},
      {"automatic digital resource",
       [](SpriteFamilies& f) {
         auto* s = f.Make<TNodSpriteVBool>();
         // Mode keeps its default, which must show as automatic, next to the picture for a false
         // value.
         Set(s, kSprBoolManual, "1");
         return f.Draw([&] { s->ShowDigital(f.Answer(), false, "Off", "On", false); });
       },
       {Pic(kSpriteModeAuto), "title=\"Automatic\"", Pic(kSpriteCheckOff)},
       {}},
      {"import/export point shows its output, forced false",
       [](SpriteFamilies& f) {
         auto* s = f.Make<TNodSpriteIEBool>();
         // The kind is left at its default, and the title is expected to start with "Output:", so
         // the output is what an untouched sprite shows.
         Set(s, kSprBoolManual, "1");
         return f.Draw([&] {
           SpriteShowDigitalIE(f.Answer(), *s, true, true, true, false, "Off", "On",
                               kSpriteForcingFalse);
         });
       },
       {"title=\"Output:&nbsp;Forced&nbsp;in&nbsp;Manual&nbsp;Mode&nbsp;(Stop)\"",
        Pic(kSpriteModeForcedRed), Pic(kSpriteCheckOff)},
       {}},
      {"bar graph in alarm",
       [](SpriteFamilies& f) {
         auto* s = f.Make<TNodSpriteVAna>();
         // The 1 in the second field gives one decimal: 95 is expected as "95,0" with a decimal
         // comma. The gauge case below has 0 there and expects plain "10".
         TSpriteAnalogValue v{0, 1, 95, 0, 100, {20, 80}, 1, "bar"};
         return f.Draw([&] { SpriteShowAnalog(f.Answer(), *s, v, false); });
       },
       {"border:2px solid #FF0000;", ">95,0</span>", ">bar</span>", Pic(kSpriteCursorPointer)},
       {Pic(kSpriteModeAuto)}},
      {"two-coloured meter of an analog resource",
       [](SpriteFamilies& f) {
         // The decimals of this meter are told apart by colour: in 12.34 the 1 is white on black
         // and the 3 is green on blue. No comma may therefore appear anywhere in the strip, and
         // switching the unit off must remove "m".
         auto* s = f.Make<TNodSpriteVAna>();
         Set(s, kSprAnaStyle, "4");
         Set(s, kSprAnaCount, "1");
         Set(s, kSprAnaUnit, "0");
         TSpriteAnalogValue v{2, 2, 12.34, 0, 100, {}, 0, "m"};
         return f.Draw([&] { SpriteShowAnalog(f.Answer(), *s, v, true); });
       },
       {"background-color:#000000;color:#FFFFFF;\">1</td>",
        "background-color:#7777FF;color:#77FF77;\">3</td>"},
       {",", ">m<", "12,34</span>"}},
      {"gauge with the working mode",
       [](SpriteFamilies& f) {
         auto* s = f.Make<TNodSpriteVAna>();
         Set(s, kSprAnaStyle, "3");
         Set(s, kSprAnaManual, "1");
         // 10 lies below 20, the lower of the two limits, which is why the low-level picture is
         // expected.
         TSpriteAnalogValue v{0, 0, 10, 0, 100, {20, 80}, 2, "%"};
         return f.Draw([&] { SpriteShowAnalog(f.Answer(), *s, v, true); });
       },
       {Pic(kSpriteModeManual), Pic(kSpriteLevelLow), ">10</span>"},
       {}},
      {"simple tank of a set point",
       [](SpriteFamilies& f) {
         auto* s = f.Make<TNodSpriteAna>();
         Set(s, kSprAnaSimpleStyle, "1");
         // 5 is halfway between 0 and 10, so the filled part is 12px high with a 12px margin above
         // it.
         return f.Draw([&] { SpriteShowAnalogSimple(f.Answer(), *s, "bar", 5, 0, 10); });
       },
       {"height:12px;overflow:hidden;margin-top:12px;background-color:#77FF77;",
        "<td style=\"height:23px;\"></td>", ">5</span>", ">bar</span>"},
       {}},
      {"counter cleared, shot and delta",
       [](SpriteFamilies& f) {
         auto* s = f.Make<TNodSpriteCpt>();
         // Switches on all the optional parts of the counter, since the case looks for each of
         // them.
         for (int32_t i : {kSprCptState, kSprCptUnit, kSprCptDirection, kSprCptShot, kSprCptDelta})
           Set(s, i, "1");
         // The digits of "0042" go into cells of their own, hence ">4</td>". The two numbers are
         // rounded to whole ones: 3.6 becomes 4 and 12.4 becomes 12.
         TRessCounterShow show{"0042", "kWh", 3.6, 12.4, true, true, true, true};
         return f.Draw([&] { s->ShowCounter(f.Answer(), show); });
       },
       {Pic(kSpriteCounterClear), "title=\"Clear\"", ">4</td>", ">kWh</span>",
        Pic(kSpriteCountDown), Pic(kSpriteShot), ">12</span>", Pic(kSpriteDelta), ">4</span>"},
       {Pic(kSpriteCounterSet)}},
      {"imported counter",
       [](SpriteFamilies& f) {
         auto* s = f.Make<TNodSpriteIMC>();
         Set(s, kSprCptDelta, "1");
         return f.Draw(
             [&] { SpriteShowImportedCounter(f.Answer(), *s, 3, 1, 7.25, 1.5, false, "m3"); });
       },
       {">0</td>", ">7</td>", ">,</td>", Pic(kSpriteDelta), ">001,5</span>"},
       {">m3<"}},
      {"text box cut at 40 characters and escaped",
       [](SpriteFamilies& f) {
         auto* s = f.Make<TNodSpriteStr>();
         return f.Draw([&] {
           // The text has 46 characters. The first 37 are kept and three dots bring it to 40: 25
           // for the script part and 12 for "0123456789AB". The cut counts the raw characters,
           // before escaping makes them longer.
           SpriteShowText(f.Answer(), *s, "<script>alert(1)</script>0123456789ABCDEF01234");
         });
       },
       {"&lt;script&gt;alert(1)&lt;/script&gt;0123456789AB...</td>"},
       {"<script>"}},
      {"text box of exactly 40 characters",
       [](SpriteFamilies& f) {
         auto* s = f.Make<TNodSpriteVStr>();
         Set(s, kSprStrState, "1");
         Set(s, kSprStrFontStyle, "3");
         Set(s, kSprStrBorder, "1");
         // Only the colour may reach the style attribute. What follows the semicolon would
         // otherwise become a declaration of its own, so "x:y" must be gone.
         Set(s, kSprStrFrameColor, "#123456;x:y");
         return f.Draw(
             [&] { s->ShowText(f.Answer(), "0123456789012345678901234567890123456789", true); });
       },
       {">0123456789012345678901234567890123456789</td>", Pic(kSpriteModeManual),
        "border:2px solid #123456;font-weight:Bold;font-style:italic;"},
       {"...", "x:y"}},
      {"set point to show the label always draws text",
       [](SpriteFamilies& f) {
         auto* s = f.Make<TNodSpriteSetPoint>();
         // Type 3 asks for seven segments, but the state is left at its default, which shows the
         // label. Letters need text, so neither segment pictures nor the number may appear.
         Set(s, kSprSpType, "3");
         return f.Draw([&] { SpriteShowSetPoint(f.Answer(), *s, "Comfort", 21.5); });
       },
       {">Comfort</span>"},
       {Pic(kSpriteSeg2), "21,5"}},
      {"set point on seven segments with its label",
       [](SpriteFamilies& f) {
         auto* s = f.Make<TNodSpriteSetPoint>();
         // State 2 draws the value and the label together, so the segments are used after all: the
         // first digit of 21.5 gives kSpriteSeg2.
         Set(s, kSprSpState, "2");
         Set(s, kSprSpType, "3");
         Set(s, kSprSpInteger, "2");
         return f.Draw([&] { SpriteShowSetPoint(f.Answer(), *s, "Comfort", 21.5); });
       },
       {Pic(kSpriteSeg2), ">Comfort</span>"},
       {}},
      {"planning action on its own colour",
       [](SpriteFamilies& f) {
         auto* s = f.Make<TNodSpritePlanningAction>();
         // Value 2 joins name and value into one text, "Night = 18", whose spaces become
         // non-breaking ones.
         Set(s, kSprPlanValue, "2");
         return f.Draw([&] { s->ShowPlanning(f.Answer(), "Night", "18"); });
       },
       {"background-color:#999999;", "font-weight:bold;", ">Night&nbsp;=&nbsp;18</span>"},
       {}},
      {"bus up, no module answering",
       [](SpriteFamilies& f) {
         auto* s = f.Make<TNodSpriteKelBus>();
         // Both counts are 0, so they are also equal. The picture must still be the one for no
         // module, and the word stays singular.
         return f.Draw([&] { SpriteShowKelBus(f.Answer(), *s, true, 0, 0); });
       },
       {Pic(kSpriteBusNone), "title=\"Connected:&nbsp;0&nbsp;Expension\"", ">0/0&nbsp;Expension<"},
       {}},
      {"bus up, some modules answering",
       [](SpriteFamilies& f) {
         auto* s = f.Make<TNodSpriteKelBus>();
         // 2 and 3 differ and neither is 0, which leaves the picture for some modules and the
         // plural word.
         return f.Draw([&] { SpriteShowKelBus(f.Answer(), *s, true, 2, 3); });
       },
       {Pic(kSpriteBusSome), ">2/3&nbsp;Extensions<"},
       {}},
      {"module with a gap in its points",
       [](SpriteFamilies& f) {
         auto* s = f.Make<TNodSpriteExt>();
         // Two digital inputs and one analog input make 3 points, enough for the points to be
         // drawn without the special catalogue entry.
         TSpriteModule module{2, 0, 1, 0, 3, "Expension IO"};
         // The sprite's Status is 0 by default, so the title uses the text for true, "Up", and not
         // the status text "st".
         TSpriteModulePoint on{true, TSpriteModulePoint::kDigitalInput, true, false, true, 0,
                               false, false, "DI1", "Up", "Down", "st"};
         // A default point is not present. Were it not skipped, it would be drawn as a digital
         // input that is off, which is why kSpriteDiOff is listed as absent.
         TSpriteModulePoint gap;
         // Fault is set along with a raw value of 4.5. The fault must win in both the picture and
         // the title.
         TSpriteModulePoint ai{true, TSpriteModulePoint::kAnalogInput, true, true, false, 4.5,
                               false, false, "AI1", "", "", ""};
         const TSpriteModulePoint points[] = {on, gap, ai};
         const std::string out =
             f.Draw([&] { SpriteShowModule(f.Answer(), *s, true, module, points); });
         // Checked inside the lambda, because the next case deletes this sprite.
         EXPECT_TRUE(s->DrewPoints());
         return out;
       },
       {Pic(kSpriteLinkUp), Pic(kSpriteDiOn), "title=\"DI1&nbsp;:&nbsp;Up\"", Pic(kSpriteAiFault),
        "title=\"AI1&nbsp;:&nbsp;Ressource&nbsp;fault\""},
       {Pic(kSpriteDiOff)}},
      {"module without points",
       [](SpriteFamilies& f) {
         auto* s = f.Make<TNodSpriteExt>();
         // No points are counted and entry 4 is not the special one, so only the caption with its
         // link state is drawn.
         TSpriteModule module{0, 0, 0, 0, 4, "Expension GSM"};
         const std::string out =
             f.Draw([&] { SpriteShowModule(f.Answer(), *s, false, module, {}); });
         EXPECT_FALSE(s->DrewPoints());
         return out;
       },
       {Pic(kSpriteLinkDown), ">Expension&nbsp;GSM</span>"},
       {}},
      {"valve actuator stopped while closing",
       [](SpriteFamilies& f) {
         auto* s = f.Make<TNodSpriteSVA>();
         Set(s, kSprSvaManual, "1");
         return f.Draw([&] {
           // Closing and stopped are both true. Stopped is tested first, so the stopped valve is
           // expected and not the closing one.
           SpriteShowValveActuator(f.Answer(), *s, true, false, 20.3, 21, true,
                                   kSprValveForcedClosed);
         });
       },
       {Pic(kSpriteModeForcedRed), "title=\"Forced&nbsp;closed\"", Pic(kSpriteValveStopped),
        ">20,3\xB0" "C</span>", ">21,0\xB0" "C</span>", Pic(kSpriteThermoSetPoint)},
       {}},
      {"room sensor 107 unconnected, fan frozen at speed 2",
       [](SpriteFamilies& f) {
         auto* s = f.Make<TNodSpritePelmo107>();
         TSpritePelmo d;
         d.Temperature = {0, 1, 21.5, 0, 40, {18, 24}, 0, ""};
         // The sensor is marked as unconnected, yet its last temperature must still be drawn
         // beside the picture for the lost device.
         d.Connected = false;
         d.ShiftedSetPoint = 1.5;
         d.FanSpeed = 2;
         // Frozen adds a picture of its own; the picture and the text of speed 2 stay.
         d.FanFrozen = true;
         return f.Draw([&] { SpriteShowPelmo107(f.Answer(), *s, d); });
       },
       {Pic(kSpriteDeviceDown), "title=\"Ambient&nbsp;temperature\"", ">21,5\xB0" "C</span>",
        Pic(kSpriteShiftedSetPoint), ">1,5\xB0" "C</span>", Pic(kSpriteFrozen), Pic(kSpriteFanSpeed2),
        ">Speed&nbsp;2</span>"},
       {}},
  };
  for (const TStripCase& c : cases) Check(*this, c);
}

// Compares the whole output, so that with the temperature switched off not even an empty cell may
// be left between the row tags.
TEST_F(SpriteFamilies, RoomSensorWithoutTemperatureDrawsAnEmptyStrip) {
  auto* s = Make<TNodSpritePelmo105>();
  Set(s, kSprPelmoTemp, "0");
  TSpritePelmo d;
  const std::string out = Draw([&] { SpriteShowPelmo105(*page, *s, d); });
  EXPECT_EQ(out, "<table cellspacing=\"0\" cellpadding=\"0\" style=\"height:25px;margin:0px;"
                 "border:0px;\"><tr></tr></table>");
  // A model-105 sprite has no fan settings.
  EXPECT_EQ(s->PropertyNode(kSprPelmoFan), nullptr);
  // This Make deletes the model-105 sprite, so s must not be used from here on.
  EXPECT_NE(Make<TNodSpritePelmo107>()->PropertyNode(kSprPelmoFan), nullptr);
}

// Follows one setting all the way: posted as a form field, stored, read back, and selected again
// in the settings rows.
TEST_F(SpriteFamilies, PersonalizeIsStoredAndShownAgain) {
  auto* s = Make<TNodSpriteVBool>();
  // The full path of the property serves as the name of the form field.
  ASSERT_TRUE(page->ApplyFormField(s->PropertyNode(kSprBoolStyle)->FullPath(), "-1"));
  EXPECT_EQ(s->PropertyNode(kSprBoolStyle)->AsLong(), -1);
  TVODRecord rec;
  ASSERT_TRUE(s->PropertyNode(kSprBoolStyle)->GetValue(rec));
  // The stored byte of -1 is 255. AsLong above must nevertheless give -1, so the sign survives the
  // one-byte storage.
  EXPECT_EQ(uint8_t(ValueAsLong(rec)), 255);
  const std::string rows = Settings(s);
  EXPECT_NE(rows.find("value=\"-1\" selected"), std::string::npos) << rows;
  // Style -1 asks for the two pictures.
  EXPECT_NE(rows.find("False&nbsp;status&nbsp;icon"), std::string::npos) << rows;
  // Through the explorer's picture picker when there is one.
  SetSpritePicturePickerWriter([](THTMLBuffer& out, TNod* property, int32_t) {
    out.WriteMarkup("[picker " + property->FullPath() + "]");
  });
  const std::string picked = Settings(s);
  // The writer is set for the whole program, not for this page, so it is removed before anything
  // else draws settings.
  SetSpritePicturePickerWriter(nullptr);
  EXPECT_NE(picked.find("[picker " + s->PropertyNode(kSprBoolIconFalse)->FullPath() + "]"),
            std::string::npos)
      << picked;
  EXPECT_NE(picked.find("[picker " + s->PropertyNode(kSprBoolIconTrue)->FullPath() + "]"),
            std::string::npos)
      << picked;
  // Out of range: clamped.
  Set(s, kSprBoolStyle, "99");
  // 14 is the highest style; a number above it is brought down to it and not refused.
  EXPECT_EQ(s->PropertyNode(kSprBoolStyle)->AsLong(), 14);
}

// The kind a sprite reports depends on the stored setting and on what the point can do. SetIEKind
// tells it the latter.
TEST_F(SpriteFamilies, ImportExportKindFollowsThePoint) {
  auto* s = Make<TNodSpriteIEBool>();
  Set(s, kSprBoolKind, "0");
  s->SetIEKind(kSprIEImportOnly);
  EXPECT_EQ(s->Kind(), kSprIEImport);
  Set(s, kSprBoolKind, "1");  // still import only
  EXPECT_EQ(s->Kind(), kSprIEImport);
  // The point is still import only, but the output can be chosen all the same.
  Set(s, kSprBoolKind, "3");
  EXPECT_EQ(s->Kind(), kSprIEOutput);
  // The stored kind is not set again here; the change of the point alone turns the answer from
  // output into export.
  s->SetIEKind(kSprIEExportOnly);
  EXPECT_EQ(s->Kind(), kSprIEExport);
  // The select offers only the values the point has.
  const std::string rows = Settings(s);
  EXPECT_NE(rows.find(">Input<"), std::string::npos) << rows;
  EXPECT_EQ(rows.find(">Import<"), std::string::npos) << rows;
  // The kind was never set on this sprite, so its default, the output, holds even for a point that
  // only imports.
  auto* a = Make<TNodSpriteIEAna>();
  a->SetIEKind(kSprIEImportOnly);
  EXPECT_EQ(a->Kind(), kSprIEOutput);
  auto* t = Make<TNodSpriteIEStr>();
  Set(t, kSprStrKind, "0");
  t->SetIEKind(kSprIEImportOnly);
  EXPECT_EQ(t->Kind(), kSprIEImport);
}

TEST_F(SpriteFamilies, StylesAClassDoesNotDraw) {
  auto* flow = Make<TNodSpriteFlow>();
  // A style the flow does draw is set first, so the check can show that the refused one leaves it
  // in place.
  Set(flow, kSprAnaStyle, "1");
  Set(flow, kSprAnaStyle, "2");  // no thermometer for a flow: ignored
  EXPECT_EQ(flow->Style(), kSprStyleTank);
  std::string rows = Settings(flow);
  EXPECT_NE(rows.find(">Flow<"), std::string::npos) << rows;
  EXPECT_EQ(rows.find("Thermometer"), std::string::npos) << rows;
  auto* imi = Make<TNodSpriteIMI>();
  rows = Settings(imi);
  // The angle brackets make the search match a whole option text and not a word inside another
  // one.
  for (const char* shown : {">Bargraph<", ">Gauge<", ">Meter<"}) EXPECT_NE(rows.find(shown), std::string::npos) << shown;
  for (const char* hidden : {">Tank<", ">Thermometer<"}) EXPECT_EQ(rows.find(hidden), std::string::npos) << hidden;
}

// Field names in the rows must be the property paths, since that is how a posted value finds its
// property.
TEST_F(SpriteFamilies, SettingsNameTheSpritesProperties) {
  auto* s = Make<TNodSpriteVAna>();
  const std::string rows = Settings(s);
  const std::string style_path = s->PropertyNode(kSprAnaStyle)->FullPath();
  EXPECT_NE(rows.find("name=\"" + style_path + "\""), std::string::npos) << rows;
  EXPECT_NE(rows.find(s->PropertyNode(kSprAnaZone1)->FullPath()), std::string::npos);
  EXPECT_NE(rows.find("Low&nbsp;level&nbsp;colour"), std::string::npos) << rows;
  // Property names are the stored names.
  EXPECT_EQ(s->PropertyNode(kSprAnaZone1)->GetName().View(), "ColorZone1");
  // Never set in this test, so this is the default colour of the first zone.
  EXPECT_EQ(s->PropertyNode(kSprAnaZone1)->AsText(), "#7777FF");
  auto* sp = Make<TNodSpriteSetPoint>();
  Set(sp, kSprSpState, "0");
  // State 0 shows only the label, which is always text, so a choice of seven segments would have
  // no effect and is not offered.
  EXPECT_EQ(Settings(sp).find("7-segment"), std::string::npos);  // the label forces text
  auto* ext = Make<TNodSpriteExt>();
  EXPECT_EQ(Settings(ext), "");  // never drawn since start: no settings
}

}  // namespace
