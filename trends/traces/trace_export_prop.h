// TNodPropTraceExport: the trace blocks' "Export" property. Its value is the
// whole trace as export lines; its page shows the newest 2,000 lines and a
// title-bar button that downloads them all.
#pragma once

#include "tree/values/typed_props.h"

class TNodPropTraceExport : public TNodPropVirtualBLOB {
  BRIXY_NOD_CLASS(TNodPropTraceExport)

 public:
  static void Describe(TNodDescriptor& d);
  void HtmlPage(THTMLBuffer& page) override;

 protected:
  TNodPropTraceExport() = default;
};

void RegisterTraceExportPropClass();
