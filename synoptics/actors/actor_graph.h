// The graph actors of the synoptic pages:
// - TNodWebActGrph (537) embeds the trend graphs of the station: one trace,
//   or the custom graphs whose names match a filter;
// - TNodWebActGraphHtml (508) draws the HTML graph of one graph preparation
//   and redraws it at every refresh of its page.
//
// The drawing belongs to the trends subsystem, a higher layer: it installs
// TGraphActorServices at start; until then the actors draw nothing. The
// services draw into the answer the actor hands them. The
// maker's viewer controls (ActiveX and its second viewer) run in no browser
// of today, so every viewer kind shows the HTML 5 graph.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "synoptics/actors/actor_base.h"

inline constexpr int32_t kClassIdActGrph = 537;
inline constexpr int32_t kClassIdActGraphHtml = 508;

class TGraphActorServices {
 public:
  virtual ~TGraphActorServices() = default;
  // The HTML 5 graph of one trace (path) or of the preparations whose name
  // matches the filter; follow: 0 keep, 1 none, 2 all.
  virtual void HtmlGraph5(THTMLBuffer& page, std::string_view trace_path,
                          std::string_view prep_filter, uint8_t follow, bool read_only,
                          bool navigation_hidden, bool legend_hidden) = 0;
  // Whether the node is a graph preparation.
  virtual bool IsPreparation(const TNod* node) const = 0;
  // The graph of the preparation drawn for the actor; its navigation links
  // carry the token of the request's session.
  virtual void HtmlPreparationGraph(THTMLBuffer& page, TNod* owner, TNodWebActeur& actor,
                                    TNod* prep, bool footer, bool header, int32_t height,
                                    int32_t width) = 0;
};
// Nil removes the services.
void SetGraphActorServices(TGraphActorServices* services);
TGraphActorServices* GraphActorServices();

class TNodWebActGrph : public TNodWebActeur {
  BRIXY_NOD_CLASS(TNodWebActGrph)

 public:
  enum : int32_t {
    kPropKind = 14,
    kPropGRPP = 15,
    kPropGRPPS = 16,
    kPropOGRPH = 17,
    kPropGROPL = 18,
    kPropMOTRA = 19,
    kPropJURL1 = 20,
    kPropJURL5 = 24,
    kPropGRHL = 25,
    kPropGRHN = 26,
    kPropGRFF = 27,
  };
  // Boolean, class id 537, "Graphics package".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void RenderContent(THTMLBuffer& page, uint8_t mode, const TWebStyleRec& style) override;
  void EditRows(THTMLBuffer& page) override;

  // The five jokers as one text, fields separated by ",".
  const std::string& Jokers() const { return jokers_; }
  // Field n (1-based) of the joker text.
  std::string Joker(int n) const;
  void SetJoker(int n, std::string_view text);

 protected:
  TNodWebActGrph() = default;

 private:
  bool one_trace_ = false;
  std::string grpp_;
  std::string grpps_;
  bool ogrph_ = true;
  bool gropl_ = true;
  std::string motra_;
  std::string jokers_;
  bool grhl_ = false;
  bool grhn_ = false;
  int8_t grff_ = 0;

  static const TPropTable<TNodWebActGrph>& Props();
};

class TNodWebActGraphHtml : public TNodWebActeur {
  BRIXY_NOD_CLASS(TNodWebActGraphHtml)

 public:
  enum : int32_t { kPropPrepa = 14, kPropHeader = 15, kPropFooter = 16 };
  // Boolean, class id 508, "HTML graph generator".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void RenderContent(THTMLBuffer& page, uint8_t mode, const TWebStyleRec& style) override;
  void RefreshScript(THTMLBuffer& page, const TWebStyleRec& style) override;
  void EditRows(THTMLBuffer& page) override;

  // The preparation PrepaGrph names through its aliases; nil when it names
  // none or another kind of node.
  TNod* Preparation() const;

 protected:
  TNodWebActGraphHtml() = default;

 private:
  bool header_ = true;
  bool footer_ = true;

  static const TPropTable<TNodWebActGraphHtml>& Props();
};
