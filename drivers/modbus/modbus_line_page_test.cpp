// A serial line's Modbus connection set up from its page through the HTTP
// dispatcher: every field of the form, posted by an installer as the
// browser sends it, reads back as typed on the page drawn next.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "drivers/modbus/modbus_driver.h"
#include "kernel/host/hard_pc.h"
#include "kernel/host/host_files.h"
#include "links/core/connexion.h"
#include "links/core/protocol_registry.h"
#include "links/serial/links_serial_subsystem.h"
#include "links/serial/net_com.h"
#include "web/pages/com_net_pages.h"
#include "web/pages/connexion_pages.h"
#include "web/pages/net_page_test_fixture.h"
#include "web/toolkit/html_text.h"

namespace {

class ModbusLinePage : public net_page_test::NetPageFixture {
 protected:
  void SetUp() override {
    NetPageFixture::SetUp();
    char tmpl[] = "/tmp/brixy-mb-line-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = std::string(tmpl) + "/";
    hard_ = THard::Create<THard_Win>(dir_);
    RegisterLinksCoreProtocols();
    RegisterLinksSerialClasses();
    RegisterComNetPages();
    RegisterModbusProtocols();
    net = NodCast<TNodNetCom>(root->AddChild(TNodNetCom::StaticClass(), "LINE", true));
    ASSERT_NE(net, nullptr);
    cnx = NodCast<TNodConnexion>(net->PropertyNode(kComPropCnx));
    ASSERT_NE(cnx, nullptr);
    SetLevels(net, cnx);
    root->AssignMissingIDs();
    OpenSessions(NewUser("Low", kUserLevelUser, "pw"));
  }
  void TearDown() override {
    UnregisterProtocolClass(kProtocolModbusMaster);
    UnregisterProtocolClass(kProtocolModbusSlave);
    RegisterNetPageSections(TNodNetCom::StaticClass(), nullptr);
    RegisterCnxPageSections(TNodConnexionCOM::StaticClass(), nullptr);
    NetPageFixture::TearDown();
    hard_.reset();
    HostDeleteDirTree(dir_);
  }
  // The form's field of the connection's property, as the page names it.
  std::string Field(int32_t n) const { return QueryEncodeValue(cnx->PropertyNode(n)->FullPath()); }
  int16_t Post(std::string_view fields) {
    return SendCommand(admin, kHttpPost, true, cnx->WebPath(), fields);
  }
  int16_t Get() { return SendCommand(admin, kHttpGet, false, cnx->WebPath(), {}); }
  // The page's row of the field named name: from the name to the row's end.
  std::string Row(std::string_view name) const {
    const size_t at = answer.find("name=\"" + std::string(name) + "\"");
    if (at == std::string::npos) return "none";
    return answer.substr(at, answer.find("</td>", at) - at);
  }
  std::string Row(int32_t n) const { return Row(HtmlAttrEscapeRaw(cnx->PropertyNode(n)->FullPath())); }

  std::string dir_;
  THardPtr<THard_Win> hard_;
  TNodNetCom* net = nullptr;
  TNodConnexion* cnx = nullptr;
};

// The form of a serial Modbus master, posted whole as the browser sends it
// (in the page's order: switch, legend, AutoStart, kind, protocol, framing,
// answer delay) with one field changed: that field reads back from the node
// and on the page drawn next. The framing's radio once ended the reading of
// the post, so the answer delay below it read back 0.
TEST_F(ModbusLinePage, EveryFieldOfTheMasterFormReadsBackAsPosted) {
  ASSERT_EQ(Post(Field(kCnxPropProtocol) + "=" + std::to_string(kProtocolModbusMaster)), 200);
  ASSERT_EQ(cnx->Record().ProtocolNumber, kProtocolModbusMaster);
  constexpr const char* kFraming = "C_00020000";
  struct Case {
    const char* field;  // the form's field, or a property's name under the connection
    const char* value;
    std::function<bool(TNodConnexion&)> stored;
    const char* shown;  // in the field's row of the next page
  } cases[] = {
      {"Title", "Line 1", [](TNodConnexion& c) { return c.Title() == "Line 1"; }, "value=\"Line 1\""},
      {"AutoStart", "1", [](TNodConnexion& c) { return c.AutoStart(); }, "value=\"1\" onclick"},
      {"Kind", "2", [](TNodConnexion& c) { return c.Record().ConnectionMode == 2; },
       "value=\"2\" selected"},
      {kFraming, "True", [](TNodConnexion& c) { return c.Record().LogonText == "RTU"; },
       "value=\"True\" checked"},
      {"WaitDelay", "7", [](TNodConnexion& c) { return c.WaitDelay() == 7; }, "value=\"7\""},
      {"WaitDelay", "5000", [](TNodConnexion& c) { return c.WaitDelay() == 3600; },
       "value=\"3600\""},
  };
  const std::string on = QueryEncodeValue(cnx->FullPath());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + "=" + c.value);
    const auto field = [&](const char* name, const char* standing) {
      const bool own = std::string_view(name) == c.field;
      const std::string key =
          name == kFraming ? std::string(name)
                           : QueryEncodeValue(cnx->FullPath() + "." + std::string(name));
      return key + "=" + QueryEncodeValue(own ? c.value : standing);
    };
    const std::string form = on + "=0&" + field("Title", "Cnx") + "&" + field("AutoStart", "0") +
                             "&" + field("Kind", "1") + "&" + Field(kCnxPropProtocol) + "=" +
                             std::to_string(kProtocolModbusMaster) + "&" +
                             field(kFraming, "False") + "&" + field("WaitDelay", "0");
    ASSERT_EQ(Post(form), 200);
    EXPECT_TRUE(c.stored(*cnx));
    // A connection that is no longer a caller has no answer delay to show.
    if (cnx->Record().ConnectionMode != kCnxModeCustomer) continue;
    ASSERT_EQ(Get(), 200);
    const std::string row =
        c.field == kFraming ? Row(kFraming)
                            : Row(HtmlAttrEscapeRaw(cnx->FullPath() + "." + c.field));
    EXPECT_NE(row.find(c.shown), std::string::npos) << row;
  }
  // Switched on with the delay in the same post: both stay.
  ASSERT_EQ(Post(on + "=1&" + Field(kCnxPropKind) + "=1&" + std::string(kFraming) + "=True&" +
                 Field(kCnxPropWaitDelay) + "=9"),
            200);
  EXPECT_TRUE(cnx->Value());
  EXPECT_EQ(cnx->WaitDelay(), 9);
  ASSERT_EQ(Get(), 200);
  EXPECT_NE(Row(kCnxPropWaitDelay).find("value=\"9\""), std::string::npos) << Row(kCnxPropWaitDelay);
  cnx->SetBoolean(false);
}

}  // namespace
