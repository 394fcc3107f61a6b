// The status page of a shared point: its state, the kind's value rows and
// the remote-control rows with the command's state and its button. The
// button ("Envoyer" / "Annuler") takes effect only on a tokened post of a
// user of level 2 or more who may command the point; the value to send
// posted with it is taken in the same post.
#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "services/vep/vep_point_nodes.h"
#include "services/vep/vep_texts.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int32_t kSecStatus = 10;
constexpr int32_t kSecParameters = 13;
constexpr int32_t kSecPopup = 37;
constexpr uint8_t kButtonSend = 38;
constexpr uint8_t kButtonCancel = 39;
constexpr int kLevelOperator = 2;
constexpr int32_t kPropValueCmd = 43;

bool OperatorMayCommand(TRessPage& page) { return page.UserLevel() >= kLevelOperator && page.Editable(); }

}  // namespace

bool TNodRessPTS::HtmlKindRows(TRessPage& page, TSharedPoint& point) {
  THTMLBuffer& html = page.Html;
  const bool normal = PtsStatusClass(point.Status()) == 1;
  TNod* cmd = PropertyNode(kPropValueCmd);
  switch (KindNumber()) {
    case kPtsKindDigital: {
      if (!point.Commandable()) return false;
      html.BeginLabelRow(GetLangText(kTextPtsValueToSend), 0);
      const bool edit = normal && cmd != nullptr && !point.IsPulse();
      if (edit) {
        const bool on = point.Number(kPropValueCmd) != 0;
        const std::string choice = std::string(on ? "" : "#") + "0=" + point.Prop(44) + "|" +
                                   (on ? "#" : "") + "1=" + point.Prop(45);
        html.WriteNodChoiceSelect(choice, 120, cmd);
      } else {
        html.WriteText(point.Prop(point.Number(kPropValueCmd) != 0 ? 45 : 44));
      }
      html.EndLabelRow();
      return edit;
    }
    case kPtsKindAnalog: {
      if (!point.Commandable()) return false;
      html.WriteTextRowId(kTextPtsCurrentValue, point.Prop(41));
      const bool edit = normal && cmd != nullptr;
      html.BeginLabelRow(GetLangText(kTextPtsValueToSend), 0);
      if (edit) {
        html.WriteNodValue(cmd, true, 10);
      } else {
        html.WriteText(point.Prop(kPropValueCmd));
      }
      html.EndLabelRow();
      return edit;
    }
    default:
      return point.Commandable();
  }
}

void TNodRessPTS::HtmlCommandRow(TRessPage& page, TSharedPoint& point, bool shown) {
  if (!shown || PtsStatusClass(point.Status()) != 1) return;
  THTMLBuffer& html = page.Html;
  html.WriteSectionRowId(kTextPtsRemoteControl);
  const uint8_t state = point.CmdState();
  html.BeginLabelRow(GetLangText(kTextPtsCmdStatus), 0);
  html.WriteText(GetLangText(kTextPtsCmdNone + kTextPtsCmdStep * state));
  if (OperatorMayCommand(page)) {
    html.WriteText(" ");
    if (state == kPtsCmdWaiting) {
      html.WriteSubmitButtonStr(kButtonCancel, GetLangText(kTextCancel), {}, 100, 1);
    } else if (state != kPtsCmdSent) {
      html.WriteSubmitButtonStr(kButtonSend, GetLangText(kTextUtlSend), {}, 100, 1);
    }
  }
  html.EndLabelRow();
}

void TNodRessPTS::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  if (page.Section() != kSecStatus) return;
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  TSharedPoint* point = Point();
  html.WriteTextRowId(kTextStatusColon, ValueText());
  if (point == nullptr) return;
  const bool shown = HtmlKindRows(page, *point);
  HtmlCommandRow(page, *point, shown);
}

bool TNodRessPTS::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  const bool ours = (code == kButtonSend || code == kButtonCancel) &&
                    (argument == kSecStatus || argument == kSecParameters || argument == kSecPopup);
  TSharedPoint* point = Point();
  if (!ours || point == nullptr || !OperatorMayCommand(page) || !page.Tokened()) {
    return TNodRess::HandleFormAction(page, argument, code);
  }
  if (code == kButtonSend) {
    // The value chosen beside the button goes with it: an operator below
    // the installers' level sets no other field of the page.
    TNod* cmd = PropertyNode(kPropValueCmd);
    std::string value;
    if (cmd != nullptr && page.Html.IsPosted(cmd->FullPath(), value, 63)) {
      TVODRecord rec;
      MakeValueString(rec, value);
      SetProperty(kPropValueCmd, rec);
    }
    point->RequestSend();
  } else {
    point->RequestCancel();
  }
  NotifyChildChange(kPtsPropCmdPh);
  page.Html.WriteRedirect(page.Html.FormNode != nullptr ? page.Html.FormNode : this, argument, {});
  return true;
}
