// Actors that let the operator choose from a list: the drop-down (688), whose
// items are edited as text on the actor and whose chosen value the page
// posts back, and the site list (679), a drop-down of the remote sites of
// chosen user groups whose choice each browser session remembers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "synoptics/actors/actor_base.h"

// One item of a drop-down: "caption=value", or a text that is both.
struct TDropDownItem {
  std::string caption;
  std::string value;  // without surrounding blanks
};

// The items of a drop-down's text: split at "|"; an item holding "=" is a
// caption, "=" and a value, any other is caption and value at once.
std::vector<TDropDownItem> SplitDropDownItems(std::string_view text);

class TNodWebActDropDownList : public TNodWebActeur {
  BRIXY_NOD_CLASS(TNodWebActDropDownList)

 public:
  // Boolean, class id 688, "Menu Déroulant".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void RenderContent(THTMLBuffer& page, uint8_t mode, const TWebStyleRec& style) override;
  void RefreshScript(THTMLBuffer& page, const TWebStyleRec& style) override;
  void EditRows(THTMLBuffer& page) override;
  void ApplyPostedValue(THTMLBuffer& page, uint16_t kind, std::string_view text) override;
  const std::string& Value() const { return value_; }

 protected:
  TNodWebActDropDownList() = default;

 private:
  bool auto_valid_ = false;
  std::string value_;

  static const TPropTable<TNodWebActDropDownList>& Props();
  void WriteSelect(THTMLBuffer& page, const TWebStyleRec& style);
};

class TNodWebActSiteList : public TNodWebActeur {
  BRIXY_NOD_CLASS(TNodWebActSiteList)

 public:
  // Boolean, class id 679, "Liste des sites".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void RenderContent(THTMLBuffer& page, uint8_t mode, const TWebStyleRec& style) override;
  void EditRows(THTMLBuffer& page) override;
  // The property page's post: its session takes the SiteID as its choice.
  void HandlePosted(THTMLBuffer& page) override;
  void ApplyPostedValue(THTMLBuffer& page, uint16_t kind, std::string_view text) override;
  int32_t SiteID() const { return site_id_; }
  // The session variable that holds this session's choice.
  std::string ChoiceVariable() const { return GetName().Str() + "_ListItem"; }

 protected:
  TNodWebActSiteList() = default;

 private:
  bool auto_valid_ = true;
  int32_t site_id_ = 0;

  static const TPropTable<TNodWebActSiteList>& Props();
};
