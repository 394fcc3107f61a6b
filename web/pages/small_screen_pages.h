// The small-screen node TNodPPC ("PPC" under the GUI node): the start page
// of hand-held browsers (a request marked small-screen for the station
// root), with a journal tab and a state tab over the sets, and the small
// writers those pages use.
//
// The page's choices (set path, journal view) are session values, taken
// only from a tokened POST.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tree/values/variables.h"

class THTMLBuffer;

class TNodPPC : public TNodVarBoolean {
  BRIXY_NOD_CLASS(TNodPPC)

 public:
  static void Describe(TNodDescriptor& d);
  void HtmlPage(THTMLBuffer& page) override;

 protected:
  TNodPPC() = default;
};

// Journal views of the small-screen journal tab (0..5).
inline constexpr int32_t kPPCJrnlViews = 6;
// The most events a view lists (view 0: 10).
int32_t PPCViewLimit(int32_t kind);
// Seconds back from now of a view; 0: no start time.
int32_t PPCViewSpan(int32_t kind);

// A text longer than the limit (lowered by the suffix's length plus 3 when
// a suffix is given) becomes a link of class "alert" whose click shows the
// whole text, written as its first limit-3 characters and "..."; a shorter
// one is written as it is (escaped).
void HtmlCutTextAlert(std::string_view text, std::string_view suffix, int32_t limit,
                      THTMLBuffer& out);

// One tab of the small-screen tab bar.
void HtmlPpcTab(std::string_view caption, const TNod* page_node, const TNod* item, int32_t arg,
                THTMLBuffer& page);

// Makes TNodPPC the class of the GUI node's "PPC" child.
void RegisterSmallScreenPages();
