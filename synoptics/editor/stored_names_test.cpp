// The names and order of the properties a synoptic page, actor or menu item declares when made:
// structure files store the properties under these names, in this order, so
// they must never change. "index:name" for each property node, in child
// order.
#include <gtest/gtest.h>

#include <string>

#include "synoptics/actors/actor_btn_agenda.h"
#include "synoptics/actors/actor_button.h"
#include "synoptics/actors/actor_graph.h"
#include "synoptics/actors/actor_link.h"
#include "synoptics/actors/actor_lists.h"
#include "synoptics/actors/actor_nod.h"
#include "synoptics/actors/actor_text.h"
#include "synoptics/editor/menu_actor.h"
#include "synoptics/pages/synoptic_page.h"
#include "tree/core/stored_names_test_support.h"
#include "web/toolkit/page_test_support.h"

namespace {

using stored_names_test::TStoredNames;

// Adds nothing to the page fixture it derives from; it exists so that the test has its own suite
// name. The test body uses a folder that it does not declare itself, so the fixture has to supply
// it before the body runs.
class SynopticStoredNames : public page_test::PageFixture {};

// One table covers the whole set, so a class is guarded only if it has a row here: a new actor
// class needs its own entry. A mismatch means that structure files written earlier would no longer
// agree with the class. The cure is then to restore the declaration rather than to edit the
// expected text. Extending a class legitimately means a new entry with an index the class has not
// used, with the existing entries left as they are.
TEST_F(SynopticStoredNames, EveryClassDeclaresItsStoredNames) {
  // Each row pairs the address of a class's StaticClass function, not its result, with the
  // expected text. Adjacent literals join into one string, so the space before a closing quote
  // separates two entries and must stay. The index is neither a position nor gapless: the input
  // actor goes from 6:Top to 9:Style, the signal lists 18:SoundFalse before 17:SoundTrue, and the
  // button has 23:RollOver between 17 and 18. Sorting a row by number would therefore break it.
  const TStoredNames cases[] = {
      {&TNodWebActeur::StaticClass,
       "1:Identity 2:Hint 3:Enabled 4:PopUpLink 5:Left 6:Top 7:Width 8:Height 9:Style 10:LibAlign "
       "11:Alarm 12:Fault 13:Syncro"},
      {&TNodWebActStatic::StaticClass,
       "1:Identity 2:Hint 3:Enabled 4:PopUpLink 5:Left 6:Top 7:Width 8:Height 9:Style 10:LibAlign "
       "11:Alarm 12:Fault 13:Syncro 14:Value"},
      {&TNodWebActInput::StaticClass,
       "1:Identity 2:Hint 3:Enabled 4:PopUpLink 5:Left 6:Top 9:Style 10:LibAlign 11:Alarm 12:Fault "
       "13:Syncro 14:Value 15:LenMax 16:InputSize 17:InputType"},
      {&TNodWebActInputNote::StaticClass,
       "1:Identity 2:Hint 3:Enabled 4:PopUpLink 5:Left 6:Top 9:Style 10:LibAlign 11:Alarm 12:Fault "
       "13:Syncro 14:Value 15:LenMax 16:InputSize 17:InputType 18:Rows"},
      {&TNodWebActHyperLink::StaticClass,
       "1:Identity 2:Hint 3:Enabled 4:PopUpLink 5:Left 6:Top 7:Width 8:Height 9:Style 10:LibAlign "
       "11:Alarm 12:Fault 13:Syncro 14:Value 15:Icon 16:URL 17:Frame 18:Underline 19:Param"},
      {&TNodWebActFrame::StaticClass,
       "1:Identity 3:Enabled 4:PopUpLink 5:Left 6:Top 7:Width 8:Height 14:URL 15:Frame "
       "16:Scrolling 17:Border"},
      {&TNodWebActZoneLink::StaticClass,
       "1:Identity 2:Hint 3:Enabled 4:PopUpLink 5:Left 6:Top 7:Width 8:Height 9:Style 11:Alarm "
       "12:Fault 13:Syncro 14:URL 15:Frame 16:ColorCmd"},
      {&TNodWebActSignal::StaticClass,
       "1:Identity 2:Hint 3:Enabled 4:PopUpLink 5:Left 6:Top 9:Style 10:LibAlign 11:Alarm 12:Fault "
       "13:Syncro 14:Value 15:IconTrue 16:IconFalse 18:SoundFalse 17:SoundTrue 19:URL 20:Frame "
       "21:WinHeight 22:WinWidth 23:WinToolBar"},
      {&TNodWebActBouton::StaticClass,
       "1:Identity 2:Hint 3:Enabled 4:PopUpLink 5:Left 6:Top 7:Width 8:Height 9:Style 10:LibAlign "
       "11:Alarm 12:Fault 13:Syncro 14:Value 15:Action 16:NoCadre 17:Icon 23:RollOver 18:URL "
       "19:Frame 20:WinHeight 21:WinWidth 22:WinToolBar"},
      {&TNodWebActBtnAgenda::StaticClass,
       "1:Identity 2:Hint 3:Enabled 4:PopUpLink 5:Left 6:Top 7:Width 8:Height 9:Style 10:LibAlign "
       "14:Value 15:Action 16:NoCadre 17:Icon 23:RollOver 18:URL 19:Frame 20:WinHeight 21:WinWidth "
       "22:WinToolBar 25:RessSelect 26:SelectValue"},
      {&TNodWebActNOD::StaticClass,
       "1:Identity 2:Hint 3:Enabled 4:PopUpLink 5:Left 6:Top 7:Width 8:Height 9:Style 10:LibAlign "
       "11:Alarm 12:Fault 13:Syncro 14:Path 15:Modify 16:ReturnAutoLine 17:Param"},
      {&TNodWebActRessourceList::StaticClass,
       "1:Identity 2:Hint 3:Enabled 4:PopUpLink 5:Left 6:Top 7:Width 8:Height 9:Style 11:Alarm "
       "12:Fault 13:Syncro 15:Modify 16:ReturnAutoLine 17:Param"},
      {&TNodWebActRessListEtat::StaticClass,
       "1:Identity 3:Enabled 4:PopUpLink 5:Left 6:Top 7:Width 8:Height 9:Style 14:Path 17:Param"},
      {&TNodWebActRessListEtatCount::StaticClass,
       "1:Identity 3:Enabled 4:PopUpLink 5:Left 6:Top 7:Width 8:Height 9:Style 14:Path 17:Param"},
      {&TNodWebActRessOneEtat::StaticClass,
       "1:Identity 3:Enabled 4:PopUpLink 5:Left 6:Top 7:Width 8:Height 9:Style 14:Path 17:Param"},
      {&TNodWebActZoneList::StaticClass,
       "1:Identity 2:Hint 3:Enabled 4:PopUpLink 5:Left 6:Top 7:Width 8:Height 9:Style 11:Alarm "
       "12:Fault 13:Syncro 15:Modify 16:ReturnAutoLine 17:Param"},
      {&TNodWebActEventCount::StaticClass,
       "1:Identity 2:Hint 3:Enabled 4:PopUpLink 5:Left 6:Top 7:Width 8:Height 9:Style 10:LibAlign "
       "11:Alarm 12:Fault 13:Syncro 16:ReturnAutoLine 17:Param"},
      {&TNodWebActEventList::StaticClass,
       "1:Identity 2:Hint 3:Enabled 4:PopUpLink 5:Left 6:Top 7:Width 8:Height 9:Style 11:Alarm "
       "12:Fault 13:Syncro 15:Modify 16:ReturnAutoLine 17:Param"},
      {&TNodWebActRess::StaticClass,
       "1:Identity 2:Hint 3:Enabled 4:PopUpLink 5:Left 6:Top 7:Width 8:Height 9:Style 10:LibAlign "
       "11:Alarm 12:Fault 13:Syncro 14:Path 15:Modify 16:ReturnAutoLine 17:Param"},
      {&TNodWebActDropDownList::StaticClass,
       "1:Identity 2:Hint 3:Enabled 4:PopUpLink 5:Left 6:Top 7:Width 8:Height 9:Style 10:LibAlign "
       "11:Alarm 12:Fault 13:Syncro 14:AutoValid 15:ItemList 16:Value"},
      {&TNodWebActSiteList::StaticClass,
       "1:Identity 2:Hint 3:Enabled 4:PopUpLink 5:Left 6:Top 7:Width 8:Height 9:Style 10:LibAlign "
       "11:Alarm 12:Fault 13:Syncro 14:AutoValid 15:Group 16:SiteID"},
      {&TNodWebActGrph::StaticClass,
       "1:Identity 3:Enabled 4:PopUpLink 5:Left 6:Top 7:Width 8:Height 14:Kind 15:GRPP 16:GRPPS "
       "17:OGRPH 18:GROPL 19:MOTRA 20:JURL1 21:JURL2 22:JURL3 23:JURL4 24:JURL5 25:GRHL 26:GRHN "
       "27:GRFF"},
      {&TNodWebActGraphHtml::StaticClass,
       "1:Identity 2:Hint 3:Enabled 4:PopUpLink 5:Left 6:Top 7:Width 8:Height 9:Style 10:LibAlign "
       "11:Alarm 12:Fault 13:Syncro 14:PrepaGrph 15:Header 16:Footer"},
      {&TNodWebActMenu::StaticClass,
       "1:Identity 3:Enabled 4:PopUpLink 5:Left 6:Top 7:Width 8:Height 9:Style 14:StyleActif "
       "15:Horizontal 16:Floatable 17:PopUp 18:Frame 19:Item"},
      {&TNodWebActMenuItem::StaticClass,
       "1:Kind 2:Enabled 3:Title 4:Link 5:Param 6:Frame 7:Icon 8:IconFalse 9:Selected 10:Path "
       "11:Height 12:Width"},
      {&TNodSynoptique::StaticClass,
       "1:Identity 2:WorkWidth 3:WorkHeight 4:PictURL 5:PictStretch 6:Refresh 7:Style 8:Group "
       "9:Script"},
  };
  // The index has meaning only within one class: 14 is Value for the static actor, URL for the
  // frame, Path for the node actor and Kind for the graph. Even the low numbers differ outside the
  // actors, where 2 is Enabled for a menu item and WorkWidth for the page. That is why each row
  // spells out its full list, including the part shared with other classes, instead of building on
  // a common prefix.
  stored_names_test::ExpectStoredNames(*folder, cases);
}

}  // namespace
