#include "services/vep/vdc_nodes.h"

#include "services/vep/vep_texts.h"
#include "services/vep/vep_unit_nodes.h"

#include <string>

#include "kernel/host/hard.h"
#include "kernel/lib/clock.h"
#include "tree/core/class_registry.h"
#include "tree/system/standard_classes.h"
#include "web/gui/gui_menu.h"
#include "web/toolkit/html_buffer.h"

namespace {

TNodVDC_Server* g_server = nullptr;

// A switch change is followed within 100 ms.
constexpr uint16_t kSwitchDelayMs = 100;
constexpr uint16_t kMenuId = 768;

}  // namespace

BRIXY_NOD_CLASS_DEFINE(TNodVDC_Server, TNodVarBoolean)
BRIXY_NOD_CLASS_DEFINE(TNodVDC_VEPFrontal, TNodVarBoolean)

void RegisterVdcNodeClasses() {
  RegisterStandardNodeClass(TNodVDC_Server::StaticClass());
  RegisterStandardNodeClass(TNodVDC_VEPFrontal::StaticClass());
}

TNodVDC_Server* RegisteredVdcServer() { return g_server; }

void TNodVDC_Server::Describe(TNodDescriptor& d) { NodDescribe(d, kVtBoolean, 0); }

void TNodVDC_Server::Action(int action) {
  TNodVarBoolean::Action(action);
  switch (action) {
    case kActCreate:
      // Units live as resources of the station's unit folder.
      server_.SetUnitHost(&StationVepUnits());
      // Offered files come from the station's file store.
      server_.SetFileReader([](std::string_view name) -> std::optional<std::string> {
        THard* hard = Hard();
        TBuffer file;
        if (hard == nullptr || !hard->FileRead(name, &file)) return std::nullopt;
        return std::string(file.View());
      });
      break;
    case kActStart:
      SetScheduled(true);
      break;
    case kActCycle:
      // The server's page in the third top menu, once the menu is there.
      if (menu_id_ == 0) {
        menu_id_ = RegisterGUIMenuItem(kMenuId, 3, 2, int32_t(kTextVdcServer), this, 0, false,
                                       nullptr);
      }
      if (Value() != ready_) {
        if (Value()) {
          Start();
        } else {
          Stop();
        }
        ScheduleIn(kSwitchDelayMs);
        break;
      }
      if (ready_ && UptimeSecs() != last_second_) {
        last_second_ = UptimeSecs();
        server_.Second(uint32_t(last_second_));
      }
      break;
    case kActStop:
    case kActRelease:
      Stop();
      break;
    default:
      break;
  }
}

void TNodVDC_Server::Start() {
  // The first server started is the station's; a later one waits for it
  // to stop.
  if (g_server != nullptr && g_server != this) return;
  g_server = this;
  ready_ = true;
  server_.SetOn(true);
}

void TNodVDC_Server::Stop() {
  if (g_server == this) g_server = nullptr;
  ready_ = false;
  server_.SetOn(false);
}

void TNodVDC_VEPFrontal::Describe(TNodDescriptor& d) { NodDescribe(d, kVtBoolean, 0); }

void TNodVDC_VEPFrontal::Action(int action) {
  TNodVarBoolean::Action(action);
  if (action == kActCreate) SetBoolean(true);
}

void TNodVDC_VEPFrontal::HtmlPage(THTMLBuffer& page) {
  TNodVDC_Server* server = RegisteredVdcServer();
  const std::string body(page.View());
  TBuffer reply;
  const bool sent = server != nullptr && server->Ready() &&
                    server->Server().Serve(body, uint32_t(UptimeSecs()), UTCNow(), reply);
  if (!sent) {
    // No reply at all: the connection closes without a byte.
    page.TBuffer::Clear();
    page.NoHeader = true;
    return;
  }
  page.BeginRaw();
  page.ContentCode = 2;  // text/plain
  page.AppendBuffer(&reply);
  page.EndRaw();
}
