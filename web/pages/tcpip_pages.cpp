/*
 * Serves the web page of a TNodTCPIP node, both the form posts that change it and the markup that
 * shows it. WriteTcpipPage drives everything: it applies a post through ServePost, runs the two
 * DNS commands, settles which tab to show, and only then clears the buffer and writes the answer.
 * The rule grid makes a round trip: FieldKey names each input by row and column, and the posted
 * pair comes back to EditRule, which changes the table held by the stack. StoreRules then writes
 * that table to its property. Row numbers therefore have to mean the same rule when written and
 * when posted.
 */
#include "web/pages/tcpip_pages.h"

#include <string>

#include "kernel/host/result_codes.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/id_texts.h"
#include "kernel/lib/link_params.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "links/core/net_ip.h"
#include "links/tcpip/tcpip_node.h"
#include "web/pages/page_commands.h"
#include "web/pages/page_registry.h"
#include "web/pages/set_pages_common.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

// These values are the page argument, which ends the node's path in the URL: "-2" asks for the
// port-forwarding rules, and no suffix means 0. The tabs must stay contiguous from kTabParameters
// to kTabDns, because WriteTcpipPage checks the argument against that range. The two command
// arguments lie above it and are turned into kTabDns before the check.
enum : int32_t {
  kTabParameters = 0,
  kTabNetworks = 1,
  kTabNat = 2,
  kTabNatRun = 3,
  kTabDns = 4,
  // Arguments of the DNS tab's two title buttons.
  kArgEmptyNames = 5,
  kArgHostDns = 6,
};

// The rule grid's columns in the field keys "C_" row column.
constexpr uint16_t kColInputPort = 2;
constexpr uint16_t kColServerAddress = 3;
constexpr uint16_t kColServerPort = 4;
constexpr uint16_t kColProtocol = 5;
// The ISP password has a field of its own: the property is never read back,
// and an empty post leaves it as it is.
constexpr std::string_view kPasswordKey = "TcpipIspPsw";

constexpr uint32_t kPicRuleValid = 21434;
constexpr uint32_t kPicNameError = 22197;
constexpr uint32_t kPicDefaults = 15990;
constexpr uint32_t kPicEmpty = 13896;
constexpr int32_t kTcpipLabelWidth = 220;
constexpr int32_t kNatRunRefreshSecs = 10;

std::string Endpoint(uint32_t address, uint16_t port) {
  return IPToText(address) + ":" + std::to_string(port);
}

// One posted cell of the rule grid (row 1..10).
void EditRule(TNodTCPIP& stack, uint16_t row, uint16_t column, std::string_view value) {
  // Rows count from 1 and come from the request, so both ends are checked before row - 1 indexes
  // the array; row 0 would otherwise reach outside it.
  if (row < 1 || row > TNatTable::kRules) return;
  TNatRule& rule = stack.Nat().Rules[row - 1];
  switch (column) {
    case kColInputPort:
      // Out-of-range numbers are pulled to the nearest limit before the narrowing cast, so 99999
      // is stored as 65535 instead of wrapping to 34463. An input port of 0 frees the rule.
      rule.InputPort = uint16_t(TextToIntClamp(value, 0, 65535));
      break;
    case kColServerAddress:
      rule.ServerAddress = TextToIP(StrTrim(value));
      break;
    case kColServerPort:
      rule.ServerPort = uint16_t(TextToIntClamp(value, 0, 65535));
      break;
    case kColProtocol:
      // The limits 0 to 2 match the options that WriteNatTab offers; a posted 7 is stored as 2.
      // Adding a protocol means changing both places and the list of names.
      rule.Protocol = uint8_t(TextToIntClamp(value, 0, 2));
      break;
    default:
      return;
  }
}

// The edited rules go back through the rule text property, so that they are
// saved like any other setting.
void StoreRules(TNodTCPIP& stack) {
  // Freed rules are squeezed out only here, after all posted cells are applied. Doing it between
  // cells would shift the rows, and the remaining field keys would hit the wrong rules.
  stack.Nat().Compact();
  TNod* prop = stack.PropertyNode(kTcpipPropNAT);
  if (prop == nullptr) return;
  TBuffer text(256, 256);
  text.AppendStr(stack.Nat().RulesText());
  prop->SetBLOB(&text);
}

// Posted fields and commands; false when the page was answered already.
bool ServePost(TNodTCPIP& stack, THTMLBuffer& page, int32_t tab) {
  if (!page.HasPostedValues()) return true;
  std::string value;
  uint8_t code = 0;
  while (page.NextCommand(value, 255, code)) {
    // Grid cells count only when the post was made to the rules tab, since the same kind of field
    // key on another tab says nothing about rules.
    if (code == kCmdFieldKey && tab == kTabNat) {
      EditRule(stack, page.FieldCodeA, page.FieldCodeB, value);
    } else if (code == kCmdBack && stack.Parent() != nullptr) {
      page.WriteRedirect(stack.Parent(), 0, {});
      // The redirect is already in the buffer, so false makes WriteTcpipPage return before it
      // clears the page. Without a parent there is nowhere to go back to, and the tab is simply
      // shown again.
      return false;
    }
  }
  if (page.IsPosted(kPasswordKey, value) && !value.empty()) {
    if (TNod* prop = stack.PropertyNode(kTcpipPropISPPsw)) prop->SetText(value);
  }
  if (tab == kTabNat) StoreRules(stack);
  return true;
}

void WriteTabBar(TNodTCPIP& stack, THTMLBuffer& page) {
  page.BeginTabBar();
  page.WriteTabId(kTextTcpipParameters, &stack, kTabParameters, 0, {});
  page.WriteTabId(kTextTcpipNetworks, &stack, kTabNetworks, 0, {});
  // The condition has to agree with the fallback in WriteTcpipPage, which shows the parameters tab
  // when either of these two is requested while NAT is off.
  if (stack.NatEnabled()) {
    page.WriteTabId(kTextTcpipNat, &stack, kTabNat, 0, {});
    page.WriteTabId(kTextTcpipNatRun, &stack, kTabNatRun, 0, {});
  }
  page.WriteTabId(kTextTcpipDns, &stack, kTabDns, 0, {});
  page.EndTabBar();
}

// Opens a fieldset with a form table inside it; each call needs a matching EndFrame after the
// rows.
void BeginFrame(THTMLBuffer& page, uint32_t caption_id) {
  page.BeginFieldset(Lang(caption_id), 0);
  page.BeginFormTable(kTcpipLabelWidth, 24);
}

// Closes in the reverse order of BeginFrame, table first, to keep the nesting valid.
void EndFrame(THTMLBuffer& page) {
  page.EndTable();
  page.EndFieldset();
}

void WriteParametersTab(TNodTCPIP& stack, THTMLBuffer& page, bool edit) {
  BeginFrame(page, kTextTcpipInternet);
  page.WritePropInputRowId(kTextTcpipProviderPhone, kTcpipPropISPPhone, 48);
  page.WritePropInputRowId(kTextTcpipLogIdentity, kTcpipPropISPLogon, 48);
  // The stored password reaches the markup in neither branch. An editor gets an input row that is
  // not given it, and others see eight asterisks whatever its length, or nothing when none is set.
  if (edit) {
    page.WriteInputRow(Lang(kTextTcpipLogPsw), kPasswordKey, true, 16, {});
  } else {
    page.WriteTextRowId(kTextTcpipLogPsw, stack.IspPassword().empty() ? "" : "********");
  }
  page.WriteNodCheckBoxRow(Lang(kTextTcpipNat), true, stack.PropertyNode(kTcpipPropNATEnabled));
  EndFrame(page);
}

void WriteNetworksTab(TNodTCPIP& stack, THTMLBuffer& page) {
  page.BeginFieldset(Lang(kTextTcpipNetworkList), 0);
  const THTMLBuffer::TGridColumn columns[] = {{1, 2, 0},
                                              {200, 1, kTextTcpipLegend},
                                              {150, 1, kTextTcpipAddress},
                                              {150, 1, kTextTcpipConnections}};
  page.BeginGridTable(columns, 4, false, 0, 16, 0);
  // Interface slots are numbered from 1 and may have gaps, which are skipped. The counter is a
  // uint8_t, so kMaxInterfaces must stay below 255 for the loop to end.
  for (uint8_t i = 1; i <= kMaxInterfaces; ++i) {
    TNodNetIP* net = stack.Interface(i);
    if (net == nullptr) continue;
    int32_t channels = 0;
    // The connections are counted by walking the network's linked list; a count of zero is shown
    // as a blank cell.
    for (TCv* cv = net->FirstCv(); cv != nullptr; cv = cv->NextCv()) ++channels;
    page.WriteMarkup("<tr><td>");
    page.WriteLibImageHint(net->IconID(), NodClassLabel(net->Class()));
    page.WriteMarkup("</td>");
    page.WriteTextCell(net->GetCaption(), false);
    page.WriteTextCell(IPToText(net->Address()), false);
    page.WriteTextCell(channels != 0 ? std::to_string(channels) : std::string(), false);
    page.WriteMarkup("</tr>");
  }
  page.EndTable();
  page.EndFieldset();
}

// Both numbers are padded to four digits so that the key splits at fixed positions: row 2, column
// 3 gives "C_00020003".
std::string FieldKey(uint16_t row, uint16_t column) {
  return "C_" + IntToTextPadded(row, 4) + IntToTextPadded(column, 4);
}

void WriteRuleCell(THTMLBuffer& page, uint16_t row, uint16_t column, std::string_view value,
                   int32_t size, bool edit) {
  if (!edit) {
    page.WriteTextCell(value, false);
    return;
  }
  // The value stands inside a quoted attribute, so it is escaped to keep a quote in it from ending
  // the attribute.
  page.WriteMarkup("<td><input type=\"text\" name=\"" + FieldKey(row, column) + "\" value=\"" +
                   HtmlAttrEscapeRaw(value) + "\" size=\"" + std::to_string(size) + "\"></td>");
}

void WriteNatTab(TNodTCPIP& stack, THTMLBuffer& page, bool edit) {
  TNatTable& nat = stack.Nat();
  // Compacting first puts the used rules at the front, which the loop relies on when it treats
  // every index below used as a rule. It also makes the row numbers sent out match the array that
  // the next post will edit.
  nat.Compact();
  const THTMLBuffer::TGridColumn columns[] = {{20, 2, kTextTcpipEnabled},
                                              {120, 1, kTextTcpipInputPort},
                                              {150, 1, kTextTcpipServerAddress},
                                              {120, 1, kTextTcpipServerPort},
                                              {0, 1, kTextTcpipProtocol}};
  page.BeginGridTable(columns, 5, false, 0, 16, 0);
  const size_t used = nat.UsedRules();
  const std::string protocols = Lang(kTextTcpipNatProtocols);
  // An editor gets one extra row for a new rule while the table has room: with 3 rules used, an
  // editor sees 4 rows and a viewer 3. When the table is full the extra row is dropped, which
  // keeps i inside Rules.
  for (size_t i = 0; i < used + (used < TNatTable::kRules && edit ? 1 : 0); ++i) {
    const TNatRule& rule = nat.Rules[i];
    const uint16_t row = uint16_t(i + 1);
    const bool in_use = i < used;
    page.WriteMarkup("<tr><td align=\"center\">");
    if (in_use && rule.Valid) page.WriteLibImage(kPicRuleValid);
    page.WriteMarkup("</td>");
    WriteRuleCell(page, row, kColInputPort, in_use ? std::to_string(rule.InputPort) : "", 4, edit);
    // The row for a new rule offers only the input port. Once a port is posted the rule counts as
    // used, and the next page shows its other cells.
    if (!in_use) {
      page.WriteMarkup("<td></td><td></td><td></td></tr>");
      continue;
    }
    WriteRuleCell(page, row, kColServerAddress, IPToText(rule.ServerAddress), 16, edit);
    WriteRuleCell(page, row, kColServerPort, std::to_string(rule.ServerPort), 4, edit);
    page.WriteMarkup("<td>");
    if (edit) {
      page.BeginSelect(1, 0, false, {}, false, FieldKey(row, kColProtocol));
      for (uint8_t p = 0; p <= 2; ++p) {
        // The option posts the protocol number itself, while the names are fields of one '|'
        // separated text counted from 1, so protocol 1 takes field 2.
        page.WriteOption(std::to_string(p), StrField(protocols, p + 1, '|'), {},
                         p == rule.Protocol);
      }
      page.EndSelect();
    } else {
      page.WriteText(StrField(protocols, rule.Protocol + 1, '|'));
    }
    page.WriteMarkup("</td></tr>");
  }
  page.EndTable();
}

void WriteNatRunTab(TNodTCPIP& stack, THTMLBuffer& page) {
  page.RefreshSecs = kNatRunRefreshSecs;
  const THTMLBuffer::TGridColumn columns[] = {{20, 1, kTextTcpipProtocol},
                                              {150, 1, kTextTcpipCustomer},
                                              {150, 1, kTextTcpipInput},
                                              {150, 1, kTextTcpipServer},
                                              {0, 1, kTextTcpipTemporizing}};
  page.BeginGridTable(columns, 5, false, 0, 16, 0);
  const int32_t now = UptimeSecs();
  for (const TNatEntry& e : stack.Nat().Entries) {
    // Expiry is on the same uptime clock as now, in seconds. An entry that ends at this very
    // second is still listed, with "00s"; at now = 100 an Expiry of 105 shows "05s".
    if (e.Expiry < now || e.Protocol == 0) continue;
    page.WriteMarkup("<tr>");
    page.WriteTextCell(e.Protocol == kIpKindTcp ? "TCP" : "UDP", false);
    page.WriteTextCell(Endpoint(e.ClientAddress, e.ClientPort), false);
    page.WriteTextCell(Endpoint(e.RequestedAddress, e.RequestedPort), false);
    page.WriteTextCell(Endpoint(e.ServerAddress, e.ServerPort), false);
    page.WriteTextCell(IntToTextPadded(e.Expiry - now, 2) + "s", false);
    page.WriteMarkup("</tr>");
  }
  page.EndTable();
}

void WriteDnsTab(TNodTCPIP& stack, THTMLBuffer& page) {
  BeginFrame(page, kTextTcpipDnsServer);
  page.WritePropInputRowId(kTextTcpipDnsDelay, kTcpipPropDNSDelay, 10);
  page.WritePropInputRowId(kTextTcpipDnsDelayError, kTcpipPropDNSDelayError, 10);
  page.WritePropInputRowId(kTextTcpipDnsPrimary, kTcpipPropDNS1, 16);
  page.WritePropInputRowId(kTextTcpipDnsSecondary, kTcpipPropDNS2, 16);
  page.WriteTextRowId(kTextTcpipDnsWan, IPToText(stack.WanDnsServer()));
  EndFrame(page);
  page.BeginFieldset(Lang(kTextTcpipDnsCount), 0);
  const THTMLBuffer::TGridColumn columns[] = {{250, 1, kTextTcpipDomainName},
                                              {150, 1, kTextTcpipIPAddress},
                                              {80, 2, kTextTcpipError},
                                              {0, 1, kTextTcpipTemporizing}};
  page.BeginGridTable(columns, 4, false, 0, 16, 0);
  const int32_t now = UptimeSecs();
  for (const TNameEntry& e : stack.Names().Entries) {
    // An empty name marks an unused cache slot.
    if (e.Name.empty()) continue;
    page.WriteMarkup("<tr>");
    page.WriteTextCell(e.Name, false);
    page.WriteTextCell(IPToText(e.Address), false);
    page.WriteMarkup("<td align=\"center\">");
    if (e.Result != 0) page.WriteLibImageHint(kPicNameError, ComStatusText(e.Result));
    page.WriteMarkup("</td>");
    // Expired names stay listed, with a text in place of a negative number of seconds. The result
    // code is shown separately, so a failed lookup also counts down until it expires.
    page.WriteTextCell(e.Expiry < now ? Lang(kTextTcpipOutOfDate) : std::to_string(e.Expiry - now),
                       false);
    page.WriteMarkup("</tr>");
  }
  page.EndTable();
  page.EndFieldset();
}

void WriteTcpipPage(TNod& node, THTMLBuffer& page) {
  auto* stack = NodCast<TNodTCPIP>(&node);
  if (stack == nullptr) return;
  const bool edit = page_access::MayChange(page, *stack);
  int32_t tab = page.Arg;
  // Posted values are applied before the tab is settled, so ServePost sees the argument exactly as
  // requested.
  if (edit && page_access::IsGenuinePost(page) && !ServePost(*stack, page, tab)) return;
  // The two DNS commands change the stack: only a genuine post (their
  // buttons post the token after the question) of those who may edit it.
  if (tab == kArgEmptyNames || tab == kArgHostDns) {
    const bool posted = edit && page_access::IsGenuinePost(page);
    if (posted && tab == kArgEmptyNames) stack->Names().Clear();
    if (posted && tab == kArgHostDns) stack->LoadHostDns();
    // From here on a command is an ordinary view of the DNS tab, so the form is opened with
    // argument 4 and not with the command's own. This also holds when the command was refused.
    tab = kTabDns;
  }
  // Checked after the post has been served, so the choice follows the NAT state as it is now.
  if ((tab == kTabNat || tab == kTabNatRun) && !stack->NatEnabled()) tab = kTabParameters;
  if (tab < kTabParameters || tab > kTabDns) tab = kTabParameters;

  // The request's body and the answer share this buffer. Everything that reads posted values or
  // checks the post has to come before this call.
  page.Clear();
  page.Arg = tab;
  page.PageNode = stack;
  if (tab == kTabDns && edit) {
    page.AddTitleButton(kPicDefaults, StrTrimRight(Lang(kTextDefaultSettingsSp)),
                        set_pages::PostScript(page, NodPathURL(page, stack, kArgHostDns),
                                              Lang(kTextDefaultSettingsSp) + " ?"));
    page.AddTitleButton(kPicEmpty, Lang(kTextEmptyDnsTable),
                        set_pages::PostScript(page, NodPathURL(page, stack, kArgEmptyNames),
                                              Lang(kTextEmptyDnsTable) + " ?"));
  }
  // These two tabs only display state and have no input fields, so their form gets just the
  // refresh and back actions.
  const bool reduced = tab == kTabNetworks || tab == kTabNatRun;
  const uint64_t actions =
      reduced ? ActionBit(kActionRefresh) | ActionBit(kActionBack)
              : ActionBit(kActionRefresh) | ActionBit(kActionCancel) | ActionBit(kActionEnable) |
                    ActionBit(kActionBack);
  page.BeginForm(stack->GetCaption(), stack->IconID(), false, true, actions, tab, stack);
  WriteTabBar(*stack, page);
  switch (tab) {
    case kTabNetworks:
      WriteNetworksTab(*stack, page);
      break;
    case kTabNat:
      WriteNatTab(*stack, page, edit);
      break;
    case kTabNatRun:
      WriteNatRunTab(*stack, page);
      break;
    case kTabDns:
      WriteDnsTab(*stack, page);
      break;
    default:
      WriteParametersTab(*stack, page, edit);
      break;
  }
  page.PageNode = stack;
}

}  // namespace

// Ties the page to the node class, and has to run before the dispatcher is asked for such a node's
// page.
void RegisterTcpipPages() { RegisterNodePage(TNodTCPIP::StaticClass(), &WriteTcpipPage); }
