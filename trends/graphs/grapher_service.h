// The graph generator's JSON service: the node "Grph" of the process node's
// "RIA" folder (/brix/RIA/Grph), whose command children answer the browser
// application:
//
//   GetPreps, GetPrep(preparationID)   {"ro":..,"p":[preparation..]}
//   NewPrep, SavePrep (posted)          {"ro":..,"p":[preparation or {}]}
//   KillPrep(preparationID)             {"p":[{"id":deleted id or 0}]}
//   GetItemSchemas, GetItemSchema(DataIDs)   {"datas":[schema..]}
//   GetData(DataIDs, From, To)          {"points":[{"T":..,"V":..}..]}
//
// "ro" is false for a logged-in user of level 3 or more. Reads show only
// the traces the user's level may see. The changes (NewPrep, SavePrep,
// KillPrep) are taken only by POST from a logged-in user of level 3 or
// more (with the session's form token when the request is bound to a
// session), and the posted blocks only when they are well-formed JSON; a
// refused change answers as an unknown id does.
//
// Data ids: "TRA_" + the full path of a trace block, or "VCI_" + a record
// table's node id + "_" + a field's label (grapher_items.h). Times are UTC in the
// format yyyy-mm-ddThh:mm:ssZ; GetData gives at most 5,000 points.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "web/ria/ria_server.h"

class TNodFnctTrace;

inline constexpr size_t kGrapherMaxPoints = 5000;

// The service class, made in place of the frame's class of the same name.
class TNodRIASGrphService : public TNodRIASGrph {
 public:
  static const TNodClass& StaticClass();
  const TNodClass& Class() const override { return StaticClass(); }
  static void Describe(TNodDescriptor& d) { TNodRIASGrph::Describe(d); }
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  void HtmlPage(THTMLBuffer& page) override;

 protected:
  TNodRIASGrphService() = default;
};

// The base of the commands: their preparations folder and posted fields.
class TNodRIACmdGrph_ : public TNodRIACmd_ {
  BRIXY_NOD_CLASS(TNodRIACmdGrph_)

 public:
  void HtmlPage(THTMLBuffer& page) override;
  TNod* Preps() const;

 protected:
  TNodRIACmdGrph_() = default;
  // The posted field (URL-decoded, name without case); false when absent.
  bool PostedField(std::string_view name, std::string& value) const;
  // The request may change preparations (see the file comment).
  bool MayChange(THTMLBuffer& page) const;
  static std::string RoMember(const THTMLBuffer& page);

  std::string body_;
  bool may_change_ = false;
};

#define BRIXY_GRAPHER_COMMAND(Name)                            \
  class Name : public TNodRIACmdGrph_ {                        \
    BRIXY_NOD_CLASS(Name)                                      \
                                                               \
   public:                                                     \
    static void Describe(TNodDescriptor& d);                   \
                                                               \
   protected:                                                  \
    Name() = default;                                          \
    void WriteJson(THTMLBuffer& page, bool open) override;     \
  };

BRIXY_GRAPHER_COMMAND(TNodRIAC_GRPHGetPreps)
BRIXY_GRAPHER_COMMAND(TNodRIAC_GRPHGetPrep)
BRIXY_GRAPHER_COMMAND(TNodRIAC_GRPHGetItemSchemas)
BRIXY_GRAPHER_COMMAND(TNodRIAC_GRPHGetItemSchema)
BRIXY_GRAPHER_COMMAND(TNodRIAC_GRPHGetPoints)
BRIXY_GRAPHER_COMMAND(TNodRIAC_GRPHNewPrep)
BRIXY_GRAPHER_COMMAND(TNodRIAC_GRPHUpdatePrep)
BRIXY_GRAPHER_COMMAND(TNodRIAC_GRPHDeletePrep)

#undef BRIXY_GRAPHER_COMMAND

// The schema object of a trace block.
std::string GrapherTraceSchema(TNodFnctTrace& block);
// "TRA_" + path: the path (127); empty for another kind of id.
std::string GrapherTracePath(std::string_view data_id);
// The frame that embeds the grapher (trace path, or a preparation id).
void GrapherFrame(THTMLBuffer& page, std::string_view trace_path, std::string_view prep_id,
                  int full_frame, bool read_only, bool hn, bool hl);

void RegisterGrapherClasses();
