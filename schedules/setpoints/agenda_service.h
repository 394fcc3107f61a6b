// The agenda's JSON service: the node "Agenda" of the process node's "RIA"
// folder (/brix/RIA/Agenda), whose page embeds the browser agenda and whose
// command children answer it (setpoint_json.h for the documents):
//
//   ressourceCPInfos[?resourceFilter=id]  {"resources":[resource..]}
//   periods?resourceId=id                 the periods document; a body
//                                         (POST or PUT) imports periods first
//   instructions?resourceId=id            the instructions document
//
// Errors answer the status 500 with {"code":N,"message":"..."}: 100 no such
// node, 101 an invalid id, 102 no list in the station, 103 an empty folder,
// 104 an empty set, 106 no such resource, 200 an unreadable import; 999
// lists the import's refused periods (201) and setpoints (202).
//
// Rights. A list is shown when its groups share a member with the viewing
// groups of the request's user (every group without user). An import is
// taken only from a logged-in user whose level reaches the list's edit
// level and who may command it (level 3, or command groups shared with the
// list's); a request bound to a session proves itself with the session's
// form token (a JSON body cannot carry it, so a browser sends the periods
// with PUT, which it preflights, and which the station grants only to its
// allowed origins). A refused import answers the status 403. "ro" says
// whether the same user may import.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "web/ria/ria_server.h"

class TNodRessSetPointsPlannedList;

// The service class, made in place of the frame's class of the same name.
class TNodRIASagendaService : public TNodRIASagenda {
 public:
  static const TNodClass& StaticClass();
  const TNodClass& Class() const override { return StaticClass(); }
  static void Describe(TNodDescriptor& d) { TNodRIASagenda::Describe(d); }
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;

 protected:
  TNodRIASagendaService() = default;
};

// The agenda service the pages and commands use (the last one made); nil
// when none.
TNodRIASagendaService* AgendaService();

// The base of the three commands.
class TNodRIACmdAgenda_ : public TNodRIACmd_ {
  BRIXY_NOD_CLASS(TNodRIACmdAgenda_)

 public:
  void HtmlPage(THTMLBuffer& page) override;

 protected:
  TNodRIACmdAgenda_() = default;
  // The list of the "resourceId" parameter, or the answer already written
  // (an error, or "{}" for another class): nil.
  TNodRessSetPointsPlannedList* ResourceOfRequest(THTMLBuffer& page, std::string& answer);

  std::string body_;
};

#define BRIXY_AGENDA_COMMAND(Name)                         \
  class Name : public TNodRIACmdAgenda_ {                  \
    BRIXY_NOD_CLASS(Name)                                  \
                                                           \
   public:                                                 \
    static void Describe(TNodDescriptor& d);               \
                                                           \
   protected:                                              \
    Name() = default;                                      \
    void WriteJson(THTMLBuffer& page, bool open) override; \
  };

BRIXY_AGENDA_COMMAND(TNodRIAC_AgendaRessourceCPInfos)
BRIXY_AGENDA_COMMAND(TNodRIAC_AgendaRessourcePeriods)
BRIXY_AGENDA_COMMAND(TNodRIAC_AgendaRessourceInstructions)

#undef BRIXY_AGENDA_COMMAND

// The error answer of a code ("" for a code without message).
std::string AgendaErrorJson(int code);
// The answer of the list's import errors; empty when it holds none.
std::string AgendaErrorsJson(const TNodRessSetPointsPlannedList& list);
// Whether the request may import periods into the list (see above).
bool AgendaMayImport(THTMLBuffer& page, TNodRessSetPointsPlannedList& list);
// Whether the request's user sees the list.
bool AgendaMayView(const THTMLBuffer& page, const TNodRessSetPointsPlannedList& list);

void RegisterAgendaClasses();
