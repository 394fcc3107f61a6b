/*
 * Adds the serial line's format to the COM network's main tab and the parameter part to its
 * connection's tab. Each section class overrides one method and calls its base first, so the
 * additions come below the common content. The sections take effect through the registration
 * function, which binds one object to each node class.
 */
#include "web/pages/com_net_pages.h"

#include "kernel/lib/dictionary.h"
#include "links/serial/net_com.h"
#include "web/pages/connexion_pages.h"
#include "web/pages/net_pages.h"
#include "web/pages/serial_format_rows.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr uint32_t kTextFormat = 74101;

// A COM line's format on the main tab.
void ComConfig(TNodNet& base, THTMLBuffer& page) {
  auto* net = NodCast<TNodNetCom>(&base);
  if (net == nullptr || page.Arg != kNetTabMain) return;
  if (net->PropertyNode(kComPropFormat) == nullptr) return;
  page.PageNode = net;
  page.WriteSectionRowId(kTextFormat);
  TSerialFormatRows rows;
  rows.FormatIndex = kComPropFormat;
  rows.WithPort = !net->IsFixed() && !(net->RawFlags() & kNodDeclared);
  WriteSerialFormatRows(page, net->Settings(), rows);
  // The row writer had the page in hand, so the node is set again for what follows.
  page.PageNode = net;
}

class TComNetPageSections : public TNetPageSections {
 public:
  void HtmlConfigSection(TNodNet& net, THTMLBuffer& page) const override {
    TNetPageSections::HtmlConfigSection(net, page);
    ComConfig(net, page);
  }
};

// A COM connection shows its parameters below its status.
class TComCnxPageSections : public TAbstractCnxPageSections {
 public:
  void HtmlStatusPage(TNodConnexion& cnx, THTMLBuffer& page, uint16_t flags) const override {
    TAbstractCnxPageSections::HtmlStatusPage(cnx, page, flags);
    CnxHtmlParamPage(cnx, page);
  }
};

}  // namespace

void RegisterComNetPages() {
  // The registry is given addresses, so the objects are static and outlive this call.
  static const TComNetPageSections net;
  static const TComCnxPageSections cnx;
  RegisterNetPageSections(TNodNetCom::StaticClass(), &net);
  RegisterCnxPageSections(TNodConnexionCOM::StaticClass(), &cnx);
}
