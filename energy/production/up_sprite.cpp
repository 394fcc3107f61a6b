/*
 * Draws a unit of production's sprite on a synoptic page and the settings that choose what it
 * shows. The settings are stored properties served through one table: two switches and two
 * duration choices, where 0 hides the cell and 1 to 4 pick a format. HtmlSettings writes the rows
 * that edit them. Refresh receives the unit's live figures and ready-made texts from its caller
 * and writes one group of cells per enabled setting.
 */
#include "energy/production/up_sprite.h"

#include <algorithm>

#include "energy/production/up_texts.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"

BRIXY_NOD_CLASS_DEFINE(TNodSpriteUP, TNodSprite)

namespace {

constexpr int32_t kSprPhase = 2;
constexpr int32_t kSprRetry = 3;
constexpr int32_t kSprRunTime = 4;
constexpr int32_t kSprTotalRunTime = 5;
constexpr uint32_t kTextPhase = 27040;
constexpr uint32_t kTextNoOption = 98876;
// The labels and formats run in parallel: choice v uses position v - 1 in both arrays, so a new
// choice needs an entry in each and wider limits wherever 4 is tested.
constexpr uint32_t kDurationTexts[] = {219203, 219269, 219353, 219414};
constexpr int kDurationFormats[] = {13, 16, 17, 12};
constexpr uint32_t kPicAttempts = 2613713;
constexpr uint32_t kPicRunTime = 2614294;
constexpr uint32_t kPicTotalRunTime = 2614544;

// The clamp keeps the array index within 0 to 3 for any choice; choice 2, for example, reads
// position 1, format 16.
std::string Duration(int choice, int32_t secs) {
  return FormatSecs(secs, kDurationFormats[std::clamp(choice, 1, 4) - 1]);
}

}  // namespace

// Codes that match no case share the last picture, among them the fault steps -40 to -80. Refresh
// relies on this to recognise a fault, so giving one of those steps its own picture would also
// drop the error details from its title.
uint32_t UPStepPicture(int step) {
  if (step == 0) return 2351834;
  if (step >= 10 && step <= 30) return 2617831;
  if (step == 40 || step == 50) return 2612617;
  if (step == 60) return 2614798;
  if (step >= 70 && step <= 90) return 2616879;
  if (step == 100) return 2351510;
  if (step == -10 || step == -30) return 2367763;
  if (step == -20) return 2611445;
  return 2611196;
}

const TPropTable<TNodSpriteUP>& TNodSpriteUP::Props() {
  using T = TNodSpriteUP;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  static constexpr P::Row kRows[] = {
      P::Bool({kSprPhase, kVBool, kPropFlagsStored, 0}, &T::working_phase_).Named("WorkingPhase"),
      P::Bool({kSprRetry, kVBool, kPropFlagsStored, 0}, &T::retries_).Named("NbrRetry"),
      P::Small({kSprRunTime, kVSmall, kPropFlagsStored, 0}, &T::run_time_, 0, 4).Named("RunTime"),
      P::Small({kSprTotalRunTime, kVSmall, kPropFlagsStored, 0}, &T::total_run_time_, 0, 4)
          .Named("TotalRunTime"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

void TNodSpriteUP::Action(int action) {
  TNodSprite::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

TNodName TNodSpriteUP::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodSprite::PropertyName(index) : TNodName(name);
}

bool TNodSpriteUP::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodSprite::GetProperty(index, rec);
}

bool TNodSpriteUP::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodSprite::SetProperty(index, rec);
}

void TNodSpriteUP::HtmlSettings(THTMLBuffer& page) {
  page.WritePropRowId(kTextPhase, kSprPhase);
  page.WritePropRowId(kUPTextAttempts, kSprRetry);
  // Writes a choice list tied to the property by its node's path, with 0 as the no-option entry.
  // Without the property node there is no path to write to, so the row is left out.
  const auto duration_row = [&](uint32_t label, int32_t index, int current) {
    TNod* node = PropertyNode(index);
    if (node == nullptr) return;
    page.BeginLabelRow(Lang(label), 0);
    page.BeginSelect(1, 0, !page.CanEdit, {}, false, node->FullPath());
    page.WriteOption("0", Lang(kTextNoOption), {}, current == 0);
    for (int v = 1; v <= 4; ++v)
      page.WriteOption(IntToText(v), Lang(kDurationTexts[v - 1]), {}, current == v);
    page.EndSelect();
    page.EndLabelRow();
  };
  duration_row(kUPTextRunTime, kSprRunTime, run_time_);
  duration_row(kUPTextTotalRunTime, kSprTotalRunTime, total_run_time_);
}

void TNodSpriteUP::Refresh(THTMLBuffer& page, int step, int32_t run_time, int32_t total_run_time,
                           const TUPSpriteTexts& texts) {
  BeginRow(page);
  if (working_phase_) {
    const uint32_t picture = UPStepPicture(step);
    // The fault steps (the codes of no picture of their own) say what
    // failed and where.
    const std::string title =
        picture == UPStepPicture(-80)
            ? texts.step + " : " + texts.error_kind + " (" + texts.error_step + ")"
            : texts.step;
    ImageHintLabelCells(page, picture, title, texts.step);
  }
  if (retries_)
    ImageHintLabelCells(page, kPicAttempts, Lang(kUPTextAttempts) + " : " + texts.attempts,
                        texts.attempts);
  // Choice 0 shows nothing. The test comes before Duration, whose clamp would otherwise turn 0
  // into choice 1.
  if (run_time_ >= 1 && run_time_ <= 4) {
    const std::string t = Duration(run_time_, run_time);
    ImageHintLabelCells(page, kPicRunTime, Lang(kUPTextRunTime) + " : " + t, t);
  }
  if (total_run_time_ >= 1 && total_run_time_ <= 4) {
    const std::string t = Duration(total_run_time_, total_run_time);
    ImageHintLabelCells(page, kPicTotalRunTime, Lang(kUPTextTotalRunTime) + " : " + t, t);
  }
  EndRow(page);
}
