/*
 * Gathers the static class objects of the synoptic actors in one array and passes them one by one,
 * in array order, to RegisterNodClass. No state is kept here; the registration lives in the class
 * registry.
 */
#include "synoptics/actors/actors_registry.h"

#include "synoptics/actors/actor_btn_agenda.h"
#include "synoptics/actors/actor_button.h"
#include "synoptics/actors/actor_graph.h"
#include "synoptics/actors/actor_link.h"
#include "synoptics/actors/actor_lists.h"
#include "synoptics/actors/actor_nod.h"
#include "synoptics/actors/actor_text.h"
#include "tree/core/class_registry.h"

void RegisterSynopticActorClasses() {
  // A new actor class needs its own line here to be entered by this function. The shared text base
  // TNodWebActTxtEd_ is left out: its concrete descendants Static, Input and InputNote are the
  // ones that declare a class id.
  const TNodClass* classes[] = {
      &TNodWebActeur::StaticClass(),
      &TNodWebActStatic::StaticClass(),
      &TNodWebActInput::StaticClass(),
      &TNodWebActInputNote::StaticClass(),
      &TNodWebActHyperLink::StaticClass(),
      &TNodWebActFrame::StaticClass(),
      &TNodWebActZoneLink::StaticClass(),
      &TNodWebActSignal::StaticClass(),
      &TNodWebActBouton::StaticClass(),
      &TNodWebActBtnAgenda::StaticClass(),
      &TNodWebActNOD::StaticClass(),
      &TNodWebActRessourceList::StaticClass(),
      &TNodWebActRessListEtat::StaticClass(),
      &TNodWebActRessListEtatCount::StaticClass(),
      &TNodWebActRessOneEtat::StaticClass(),
      &TNodWebActZoneList::StaticClass(),
      &TNodWebActEventCount::StaticClass(),
      &TNodWebActEventList::StaticClass(),
      &TNodWebActRess::StaticClass(),
      &TNodWebActDropDownList::StaticClass(),
      &TNodWebActSiteList::StaticClass(),
      &TNodWebActGrph::StaticClass(),
      &TNodWebActGraphHtml::StaticClass(),
  };
  for (const TNodClass* cls : classes) RegisterNodClass(*cls);
}
