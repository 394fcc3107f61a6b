// The agenda button (571): a button that opens the agenda application of
// the station's agenda service in a new window, showing every agenda, the
// agenda of one resource, or the agendas of a resource folder or of a set.
//
// Its URL is derived data: it is made again from the selection before every
// drawing, and a text written into it is replaced by the selection's URL.
// The selected node is looked up from the actor; a selection that names no
// node opens the unfiltered agenda.
#pragma once

#include <cstdint>
#include <string>

#include "synoptics/actors/actor_button.h"

inline constexpr int32_t kClassIdActBtnAgenda = 571;

class TNodWebActBtnAgenda : public TNodWebActBouton {
  BRIXY_NOD_CLASS(TNodWebActBtnAgenda)

 public:
  // Boolean, class id 571, "Agenda".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void RenderContent(THTMLBuffer& page, uint8_t mode, const TWebStyleRec& style) override;
  void EditRows(THTMLBuffer& page) override;

  // 0 all agendas, 1 one, 2 those of a folder, 3 those of a set.
  int32_t SelectionType() const;
  // The agenda's URL for the current selection.
  std::string SelectionURL() const;

 protected:
  TNodWebActBtnAgenda() = default;

 private:
  std::string ress_select_ = "0";
  std::string select_value_;

  static const TPropTable<TNodWebActBtnAgenda>& Props();
};
