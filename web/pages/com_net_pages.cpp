#include "web/pages/com_net_pages.h"

#include "kernel/lib/dictionary.h"
#include "links/serial/net_com.h"
#include "web/pages/connexion_pages.h"
#include "web/pages/net_pages.h"
#include "web/pages/serial_format_rows.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr uint32_t kTextFormat = 74101;

void ComConfig(TNodNet& base, THTMLBuffer& page) {
  NetPageOpsFrom(TNodNetCom::StaticClass().Parent()).HtmlConfigSection(base, page);
  auto* net = NodCast<TNodNetCom>(&base);
  if (net == nullptr || page.Arg != kNetTabMain) return;
  if (net->PropertyNode(kComPropFormat) == nullptr) return;
  page.PageNode = net;
  page.WriteSectionRowId(kTextFormat);
  TSerialFormatRows rows;
  rows.FormatIndex = kComPropFormat;
  rows.WithPort = !net->IsFixed() && !(net->RawFlags() & kNodDeclared);
  WriteSerialFormatRows(page, net->Settings(), rows);
  page.PageNode = net;
}

void ComCnxStatusPage(TNodConnexion& cnx, THTMLBuffer& page, uint16_t flags) {
  CnxPageOpsFrom(TNodConnexionCOM::StaticClass().Parent()).HtmlStatusPage(cnx, page, flags);
  CnxHtmlParamPage(cnx, page);
}

}  // namespace

void RegisterComNetPages() {
  TNetPageOps ops;
  ops.HtmlConfigSection = &ComConfig;
  RegisterNetPageOps(TNodNetCom::StaticClass(), ops);
  TCnxPageOps cnx;
  cnx.HtmlStatusPage = &ComCnxStatusPage;
  RegisterCnxPageOps(TNodConnexionCOM::StaticClass(), cnx);
}
