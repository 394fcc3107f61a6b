// Session (225-231) and communication (232-245) functions.
//
// The session functions work on the web session of the page being built
// (display scripts); without a page buffer each gives the initial error
// record. The communication functions work on the channel context that a
// task script driving a link is given (channel_context.h).
#include <algorithm>
#include <string>

#include "kernel/lib/buffer.h"
#include "logic/formula/channel_context.h"
#include "logic/formula/function_table.h"
#include "tree/core/node.h"
#include "web/toolkit/html_buffer.h"

namespace {

TChannelContext g_channel;

// ---- Session ------------------------------------------------------------------
// The session is the one of the request the script runs for (a display
// script's page event); without a request the functions give their default.

void FnSessStop(TEvalCall& c) {
  // No value: the result stays the initial error record.
  if (THTMLBuffer* page = c.Context.Request) page->SetSessionUser(nullptr);
}

void FnSessStartDate(TEvalCall& c) {
  if (THTMLBuffer* page = c.Context.Request) c.Out.SetNumber(page->SessionCreatedAt());
}

void FnSessUserPath(TEvalCall& c) {
  THTMLBuffer* page = c.Context.Request;
  if (page == nullptr) return;
  c.Out.SetText(page->SessionId != 0 && page->User != nullptr ? page->User->FullPath() : "");
}

void FnSessVarExiste(TEvalCall& c) {
  THTMLBuffer* page = c.Context.Request;
  if (page == nullptr) return;
  TShortText s;
  c.Out.SetBool(page->HasSessVar(c.NextText(s)));
}

void FnSessVarWrite(TEvalCall& c) {
  THTMLBuffer* page = c.Context.Request;
  if (page == nullptr) return;
  TShortText s1, s2;
  const std::string name(c.NextText(s1));
  c.Out.SetBool(!name.empty() && page->SetSessVar(name, c.NextText(s2)));
}

void FnSessVarRead(TEvalCall& c) {
  THTMLBuffer* page = c.Context.Request;
  if (page == nullptr) return;
  TShortText s1, s2;
  const std::string name(c.NextText(s1));
  const std::string def(c.NextText(s2));
  std::string value;
  page->GetSessVar(name, def, 255, value);
  c.Out.SetText(value);
}

void FnSessVarClear(TEvalCall& c) {
  THTMLBuffer* page = c.Context.Request;
  if (page == nullptr) return;
  TShortText s;
  const std::string name(c.NextText(s));
  if (name.empty()) {
    page->DeleteSessVar({});  // every variable
    c.Out.SetBool(page->SessionId != 0);
  } else {
    c.Out.SetBool(page->DeleteSessVar(name));
  }
}

// ---- Communication ------------------------------------------------------------

// The context when active; else the function's default.
TChannelContext* Channel(TEvalCall& c) {
  if (g_channel.Active && g_channel.Rx != nullptr && g_channel.Tx != nullptr) return &g_channel;
  if (const TEvalFunction* fn = EvalFunction(c.Index)) EvalDefaultResult(*fn, c.Out);
  return nullptr;
}

void FnConnected(TEvalCall& c) {
  if (TChannelContext* ch = Channel(c)) c.Out.SetBool(ch->Connected);
}

void FnDisconnect(TEvalCall& c) {
  g_channel.DisconnectRequest = true;  // in every case
  if (TChannelContext* ch = Channel(c)) c.Out.SetBool(ch->Connected);
}

void FnRxSize(TEvalCall& c) {
  if (TChannelContext* ch = Channel(c)) c.Out.SetNumber(ch->Rx->Count());
}
void FnRxFree(TEvalCall& c) {
  if (TChannelContext* ch = Channel(c)) c.Out.SetNumber(ch->Rx->FreeSpace());
}
void FnRxClear(TEvalCall& c) {
  if (TChannelContext* ch = Channel(c)) {
    ch->Rx->Clear();
    c.Out.SetBool(true);
  }
}

// Takes the first n received bytes as the result text.
void TakeRx(TBuffer& rx, uint32_t n, TEvalArg& out) {
  n = std::min<uint32_t>(n, rx.Count());
  out.SetText(rx.View().substr(0, n));
  if (n > 0) rx.DeleteRange(0, n, false);
}

void FnRxChar(TEvalCall& c) {
  if (TChannelContext* ch = Channel(c)) TakeRx(*ch->Rx, 1, c.Out);
}
void FnRxString(TEvalCall& c) {
  if (TChannelContext* ch = Channel(c)) TakeRx(*ch->Rx, 255, c.Out);
}

void FnRxLine(TEvalCall& c) {
  TChannelContext* ch = Channel(c);
  if (ch == nullptr) return;
  c.Out.SetText({});
  uint32_t at = 0;
  if (!ch->Rx->FindByte(ch->LineEnd, 0, at)) return;  // nothing is removed
  TakeRx(*ch->Rx, at, c.Out);
  ch->Rx->DeleteRange(0, 1, false);  // the line end, not returned
}

void FnRxBLOB(TEvalCall& c) {
  TChannelContext* ch = Channel(c);
  if (ch == nullptr) return;
  c.Out.SetBool(false);
  TBuffer* blob = c.ArgScriptBLOB();
  uint32_t at = 0;
  if (blob == nullptr || blob == ch->Rx || ch->Rx->Count() == 0 ||
      !ch->Rx->FindByte(ch->LineEnd, 0, at)) {
    return;
  }
  blob->Clear();
  if (!blob->AppendBytes(ch->Rx->Data(), at + 1)) return;
  ch->Rx->DeleteRange(0, at + 1, false);
  c.Out.SetBool(true);
}

void FnTxSize(TEvalCall& c) {
  if (TChannelContext* ch = Channel(c)) c.Out.SetNumber(ch->Tx->Count());
}
void FnTxFree(TEvalCall& c) {
  if (TChannelContext* ch = Channel(c)) c.Out.SetNumber(ch->Tx->FreeSpace());
}
void FnTxClear(TEvalCall& c) {
  if (TChannelContext* ch = Channel(c)) {
    ch->Tx->Clear();
    c.Out.SetBool(true);
  }
}

template <bool Line>
void FnTx(TEvalCall& c) {
  TChannelContext* ch = Channel(c);
  if (ch == nullptr) return;
  c.Out.SetBool(false);
  if (!c.NextArg()) return;
  TShortText s;
  const std::string_view text = ValText(c.Arg(), s);
  bool ok = ch->Tx->AppendStr(text);
  if (ok && Line) ok = ch->Tx->AppendCr();
  c.Out.SetBool(ok);
}

constexpr TEvalFnImpl kSessionChannelImpls[] = {
    {225, FnSessStop},     {226, FnSessStartDate}, {227, FnSessUserPath}, {228, FnSessVarExiste},
    {229, FnSessVarWrite}, {230, FnSessVarRead},   {231, FnSessVarClear}, {232, FnConnected},
    {233, FnDisconnect},   {234, FnRxSize},        {235, FnRxFree},       {236, FnRxClear},
    {237, FnRxChar},       {238, FnRxString},      {239, FnRxLine},       {240, FnRxBLOB},
    {241, FnTxSize},       {242, FnTxFree},        {243, FnTxClear},      {244, FnTx<false>},
    {245, FnTx<true>},
};

}  // namespace

void MakeChannelContext(uint8_t line_end, TBuffer* rx, TBuffer* tx, TChannelContext& out) {
  out = TChannelContext{};
  if (rx == nullptr || tx == nullptr) return;
  out.Active = true;
  out.LineEnd = line_end;
  out.Rx = rx;
  out.Tx = tx;
}

void ClearChannelContext(TChannelContext& out) {
  out = TChannelContext{};
}

TChannelContext& ChannelContext() {
  return g_channel;
}

void RegisterSessionChannelFunctions() {
  RegisterEvalFunctions(kSessionChannelImpls);
}
