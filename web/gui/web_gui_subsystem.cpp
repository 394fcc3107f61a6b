/*
 * Describes the web_gui library as a subsystem: the subsystems it needs, the node classes it
 * registers and the banner it lends to the login page.
 */
#include "web/gui/web_gui_subsystem.h"

#include "web/gui/gui_node.h"
#include "web/gui/library_files.h"
#include "web/gui/skins.h"
#include "web/server/login_banner.h"

namespace {

constexpr std::string_view kNeeds[] = {"web_server", "kernel_flash"};

// The login page draws its banner with the skin and the logo panel.
class TGuiLoginBanner : public TLoginBanner {
 public:
  void WriteSkinTitle(THTMLBuffer& page) override { WriteTitleFrameBody(page); }
  void WriteLogoPanel(THTMLBuffer& page) override { WriteLogoFrame(page); }
};

void Register() {
  RegisterWebGuiClasses();
  RegisterGUIClasses();
}

void RegisterPages() {
  // Static, since SetLoginBanner gets its address, which must outlive this call.
  static TGuiLoginBanner banner;
  SetLoginBanner(&banner);
}

}  // namespace

constinit const TSubsystem kWebGuiSubsystem{"web_gui", kNeeds, &Register, &RegisterPages};
