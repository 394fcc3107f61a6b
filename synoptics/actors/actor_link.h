// Actors that lead elsewhere: the hyperlink (532, a text with an optional
// icon opening a URL in a frame, with an argument text for a target
// synoptic page), the inline frame (533, whose name other actors may
// target) and the sensitive zone (534, a rectangle over the background
// picture that links to a URL and takes its colour from a Boolean).
#pragma once

#include <cstdint>
#include <string>

#include "synoptics/actors/actor_text.h"

class TNodWebActHyperLink : public TNodWebActTexteIcon_ {
  BRIXY_NOD_CLASS(TNodWebActHyperLink)

 public:
  // Boolean, class id 532, "HyperLink".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void RenderContent(THTMLBuffer& page, uint8_t mode, const TWebStyleRec& style) override;
  void EditRows(THTMLBuffer& page) override;
  // The link's address: "file:" links as they are, others with the
  // session prefix; "?ArgScript=" + Param when Param is set.
  std::string LinkURL(const THTMLBuffer& page) const;

 protected:
  TNodWebActHyperLink() = default;

 private:
  std::string url_;
  std::string frame_ = "_parent";
  bool underline_ = false;
  std::string param_;

  static const TPropTable<TNodWebActHyperLink>& Props();
};

class TNodWebActFrame : public TNodWebActeur {
  BRIXY_NOD_CLASS(TNodWebActFrame)

 public:
  // Boolean, class id 533, "Frame".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  int32_t BackgroundColor(const TWebStyleRec& style) override {
    (void)style;
    return -1;
  }
  void RenderContent(THTMLBuffer& page, uint8_t mode, const TWebStyleRec& style) override;
  void EditRows(THTMLBuffer& page) override;
  const std::string& FrameName() const { return frame_; }

 protected:
  TNodWebActFrame() = default;

 private:
  std::string url_;
  std::string frame_ = "_parent";
  bool scrolling_ = false;
  bool border_ = false;

  static const TPropTable<TNodWebActFrame>& Props();
};

class TNodWebActZoneLink : public TNodWebActeur {
  BRIXY_NOD_CLASS(TNodWebActZoneLink)

 public:
  // Boolean, class id 534, "Sensitive Zone".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  // BackColor while the ColorCmd variable is true, else FrameColor.
  int32_t BackgroundColor(const TWebStyleRec& style) override;
  void RenderContent(THTMLBuffer& page, uint8_t mode, const TWebStyleRec& style) override;
  void RefreshScript(THTMLBuffer& page, const TWebStyleRec& style) override;
  void EditRows(THTMLBuffer& page) override;

 protected:
  TNodWebActZoneLink() = default;

 private:
  std::string url_;
  std::string frame_ = "_parent";

  static const TPropTable<TNodWebActZoneLink>& Props();
};
