// The RIA frame on a small tree: the services and their start pages, the
// frame of a service page, the origin text and the command answer.
#include "web/ria/ria_server.h"

#include "kernel/lib/encodings.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/embedded_files.h"
#include "tree/system/standard_classes.h"
#include "tree/system/station_texts.h"
#include "web/gui/web_folder.h"
#include "web/server/http_dispatch.h"
#include "web/toolkit/page_test_support.h"

namespace {

using page_test::PageFixture;

// A command that lists two items while its service is open.
class TTestRIACmd : public TNodRIACmd_ {
  // Answers both states of the service through the open flag of WriteJson, so a test can tell an
  // open service from a closed one by the list alone.
  BRIXY_NOD_CLASS(TTestRIACmd)

 public:
  TNodName GetName() const override { return TNodName("GetItems"); }

 protected:
  TTestRIACmd() = default;
  void WriteJson(THTMLBuffer& page, bool open) override {
    // Kind 2 is in range and gives ANALOG. Kind 9 lies outside 0..3 and gives "-", so the closed
    // answer also covers the range check of KindText.
    page.AppendStr(open ? "{\"items\":[1,2]," + KindText(2) + "}" : "{\"items\":[]," + KindText(9) + "}");
  }
};
BRIXY_NOD_CLASS_DEFINE(TTestRIACmd, TNodRIACmd_)

class RIAServerTest : public PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    // The classes must be known before the server is added below, because it creates its services
    // by itself.
    RegisterWebRiaClasses();
    StationTexts().SetRootPath("//apps.example/hosted");
    // WEB comes before the server: the services register their start pages as they are created,
    // and without a WEB folder there is no RIA folder to take them.
    web = root->AddChild(TNodFolder::StaticClass(), "WEB", true);
    server = brix->AddChild(TNodRIAServer::StaticClass(), "RIA", true);
    // Nobody adds the services here; they are the properties the server declares on create. The
    // cast gives nil if a child is missing or of another class, which the asserts catch.
    grph = NodCast<TNodRIAService_>(server->ChildByName("Grph"));
    agenda = NodCast<TNodRIAService_>(server->ChildByName("Agenda"));
    ASSERT_NE(grph, nullptr);
    ASSERT_NE(agenda, nullptr);
    cmd = NodCast<TNodRIACmd_>(grph->AddChild(TTestRIACmd::StaticClass(), "GetItems", true));
    ASSERT_NE(cmd, nullptr);
  }
  void TearDown() override {
    // Forgets the classes SetUp registered, so that they do not reach the next test.
    ClearStandardNodeClasses();
    PageFixture::TearDown();
  }
  // All renders of a test share one page buffer, so its state and its text are both cleared before
  // the query and method are set. ContentCode and CorsAnswer can still be read from the page after
  // the call, until the next one.
  std::string Render(TNod* node, std::string_view query = {}, uint8_t method = kHttpGet) {
    page->ResetPage(true);
    page->TBuffer::Clear();
    page->QueryText = std::string(query);
    page->Method = method;
    node->HtmlPage(*page);
    page->EndPage();
    return Out();
  }

  // Borrowed pointers: the nodes belong to the tree of the base fixture.
  TNod* web = nullptr;
  TNod* server = nullptr;
  TNodRIAService_* grph = nullptr;
  TNodRIAService_* agenda = nullptr;
  TNodRIACmd_* cmd = nullptr;
};

TEST_F(RIAServerTest, ServicesRegisterTheirStartPages) {
  EXPECT_TRUE(grph->IsOpen());
  EXPECT_EQ(grph->LowestApi(), 102);
  EXPECT_EQ(server->ViewLevel(), 0);
  EXPECT_EQ(grph->ViewLevel(), 1);
  EXPECT_NE(grph->DataFolder(), nullptr);
  for (std::string_view app : {"grapher", "agenda"}) {
    TNod* start =
        ResolveWebPath(root.get(), "/WEB/RIA/" + std::string(app) + "/Latest/indext.html");
    ASSERT_NE(start, nullptr) << app;
    EXPECT_EQ(start->ViewLevel(), 0);
    EXPECT_FALSE(start->IsSaved());
    // The three parents are, going up, Latest, the application's folder and RIA.
    EXPECT_FALSE(start->Parent()->IsSaved());
    EXPECT_FALSE(start->Parent()->Parent()->IsSaved());
    EXPECT_FALSE(start->Parent()->Parent()->Parent()->IsSaved());
    const std::string html = Render(start);
    EXPECT_EQ(page->ContentCode, kWebContentHtml);
    EXPECT_EQ(html.find("{{riaOriginUrl}}"), std::string::npos) << html;
    // The full address is the root path, then /web/ria/, the application and /Latest/, so for the
    // grapher "//apps.example/hosted/web/ria/grapher/Latest/" stands before main.js.
    EXPECT_NE(html.find("\"//apps.example/hosted/web/ria/" + std::string(app) + "/Latest/main.js\""),
              std::string::npos)
        << html;
  }
  // A second registration keeps the one page.
  RegisterRIAApp(RIAFolder(root.get()), "grapher", kFileGrapherStartPage, grph);
  // ResolveWebPath gives the folder here, not the page, so the count shows that no twin was added
  // beside indext.html.
  EXPECT_EQ(ResolveWebPath(root.get(), "/WEB/RIA/grapher/Latest")->CountChildren(), 1);
}

// The start pages carry the "host unreachable" text in every language, as
// JSON strings that cannot end the script they stand in.
TEST_F(RIAServerTest, StartPagesSayInEveryLanguageWhenTheirHostIsUnreachable) {
  const std::string texts = RIAUnreachableTexts();
  EXPECT_EQ(texts.front(), '{');
  EXPECT_EQ(texts.back(), '}');
  // Language 0 is French and 1 is English. The texts are held in ANSI, so they are converted
  // before they are compared with the UTF-8 JSON.
  const std::string fr = StrAnsiToUtf8(GetLangTextIn(kTextRIAUnreachable, 0, true));
  const std::string en = StrAnsiToUtf8(GetLangTextIn(kTextRIAUnreachable, 1, true));
  ASSERT_FALSE(fr.empty());
  // If both languages fell back to one text, the two searches below would prove nothing.
  ASSERT_NE(fr, en);
  // The French text holds an apostrophe and accents: kept, in UTF-8.
  EXPECT_NE(texts.find("\"fr\":\"" + fr + "\""), std::string::npos) << texts;
  EXPECT_NE(texts.find("\"en\":\"" + en + "\""), std::string::npos) << texts;
  for (const char* code : {"de", "it", "es", "ca"})
    EXPECT_NE(texts.find(std::string("\"") + code + "\":\""), std::string::npos) << code;
  EXPECT_EQ(texts.find('<'), std::string::npos);
  for (uint32_t file : {kFileAgendaStartPage, kFileGrapherStartPage}) {
    TBuffer out;
    RIAPageWriter(file, out, "agenda");
    const std::string_view page = out.View();
    // No opening braces may remain, which covers the origin and the unreachable texts together.
    EXPECT_EQ(page.find("{{"), std::string::npos) << page;
    EXPECT_NE(page.find("var gRIAUnreachable = " + texts + ";"), std::string::npos) << page;
    // Every file taken from the host says so when it fails.
    size_t loads = 0, handled = 0;
    // Each search resumes one character after the last hit, so every occurrence is counted once.
    for (size_t at = page.find("/Latest/"); at != std::string::npos; at = page.find("/Latest/", at + 1))
      ++loads;
    for (size_t at = page.find("onerror"); at != std::string::npos; at = page.find("onerror", at + 1))
      ++handled;
    // The base, then the styles, parameters, language and main script.
    EXPECT_EQ(loads, 5u) << page;
    // The base only sets the address and loads nothing itself, hence four handlers for five
    // addresses.
    EXPECT_EQ(handled, loads - 1) << page;
  }
}

TEST_F(RIAServerTest, PageWriterReplacesThePlaceholderInAnyCase) {
  TBuffer out;
  RIAPageWriter(kFileAgendaStartPage, out, "agenda");
  TBuffer raw;
  // The raw template is checked first: if it held no placeholder, its absence from the output
  // would mean nothing.
  EmbeddedFileAppend(kFileAgendaStartPage, raw);
  EXPECT_NE(raw.View().find("{{riaOriginUrl}}"), std::string::npos);
  EXPECT_EQ(out.View().find("riaOriginUrl"), std::string::npos);
  // Without placeholder (no such file) nothing is made up.
  TBuffer none;
  // With an unknown file id there is no template to fill, so the root path must not appear on its
  // own.
  RIAPageWriter(1, none, "x");
  EXPECT_EQ(none.View().find("apps.example"), std::string::npos);
}

TEST_F(RIAServerTest, ServicePageEmbedsTheApplicationWithTheSession) {
  // The id is padded to ten digits in the frame URL: 1234567 becomes VSID0001234567.
  page->SessionId = 1234567;
  std::string html = Render(grph);
  EXPECT_NE(html.find("<iframe src=\"/web/ria/grapher/Latest/indext.html?lang=en&amp;_=10.2.3_"),
            std::string::npos)
      << html;
  // The route follows the '#', so these parameters belong to the fragment. Ampersands are escaped
  // for the attribute, each '#' of the vid value is written %23, and api is the 102 a service
  // starts with.
  EXPECT_NE(html.find("#/preparations?vsid=VSID0001234567&amp;vid=%23%23%23%23%23-%23%23%23%23%23"
                      "&amp;api=102\" id=\"WGraphRIA\" name=\"WGraphRIA\""),
            std::string::npos)
      << html;
  // Session 0 means no session: vsid stays in the URL with an empty value.
  page->SessionId = 0;
  html = Render(agenda, "resourceFilter=57&resourceId=58");
  EXPECT_NE(html.find("#/calendar/week?vsid=&amp;vid="), std::string::npos) << html;
  // The agenda passes resourceFilter on under its own name but shortens resourceId to r.
  EXPECT_NE(html.find("&amp;api=102&amp;resourceFilter=57&amp;r=58\" id=\"WAgendaRIA\""),
            std::string::npos)
      << html;
  // The on-premises setting changes the page name from indext.html to index.html.
  StationTexts().SetOnPremisesEnabled(true);
  html = Render(agenda);
  EXPECT_NE(html.find("/web/ria/agenda/Latest/index.html?"), std::string::npos) << html;
}

TEST_F(RIAServerTest, OriginTextKeepsSchemeAndHost) {
  struct TCase {
    std::string Root;
    std::string Origin;
  };
  // The cut falls before the third slash. In the first row the two leading slashes count, so the
  // third is the one before "hosted"; the last two rows have fewer than three and stay whole.
  const TCase cases[] = {
      {"//apps.example/hosted/x", "//apps.example"},
      {"https://apps.example/hosted", "https://apps.example"},
      {"https://apps.example", "https://apps.example"},
      {"apps.example", "apps.example"},
  };
  for (const TCase& c : cases) {
    StationTexts().SetRootPath(c.Root);
    EXPECT_EQ(RIAOriginText(), c.Origin) << c.Root;
  }
}

TEST_F(RIAServerTest, CommandAnswersJsonAndThePreflight) {
  EXPECT_EQ(cmd->ServiceRef(), grph);
  EXPECT_EQ(Render(cmd), "{\"items\":[1,2],\"Kind\":\"ANALOG\"}");
  EXPECT_EQ(page->ContentCode, 10);
  EXPECT_TRUE(page->CorsAnswer);
  EXPECT_EQ(grph->LowestApi(), 100);  // a request naming no version asks for 100
  // The version only ever goes down: 90 is below 100 and is taken, then 110 is above 90 and
  // changes nothing.
  Render(cmd, "api=90");
  EXPECT_EQ(grph->LowestApi(), 90);
  Render(cmd, "api=110");
  EXPECT_EQ(grph->LowestApi(), 90);

  // The query asks for 50, which would lower the version if the preflight were handled as a
  // command.
  EXPECT_EQ(Render(cmd, "api=50", kHttpOptions), "");
  EXPECT_TRUE(page->CorsAnswer);
  EXPECT_EQ(grph->LowestApi(), 90);  // a preflight asks nothing

  // A closed service still gives a well-formed answer, with the list empty.
  grph->SetBoolean(false);
  EXPECT_EQ(Render(cmd), "{\"items\":[],\"Kind\":\"-\"}");
}

}  // namespace
