// The record table's own page: the record list (newest first, at most 1000
// rows, a status column only while sending) and the CSV export it offers as
// a download; the owner's summary and structure export; all of it in the
// page's language.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/link_params.h"
#include "services/records/record_table.h"
#include "services/records/records_test_fixture.h"
#include "web/toolkit/html_buffer.h"

namespace {

using records_test::RecordsFixture;

// Moves on by one character after each hit, so overlapping matches count too: "aa" is found twice
// in "aaa".
size_t CountOf(const std::string& text, std::string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Text as the page writes it: blanks become non-breaking.
std::string Nbsp(std::string_view text) {
  std::string out;
  for (char c : text) out += c == ' ' ? std::string("&nbsp;") : std::string(1, c);
  return out;
}

class RecordPages : public RecordsFixture {
 protected:
  void SetUp() override {
    RecordsFixture::SetUp();
    flow = NewFlow();
    ASSERT_NE(flow, nullptr);
    vca = flow->Table();
    ASSERT_NE(vca, nullptr);
    // The angle brackets in the caption show whether it is escaped on the page and left as it is
    // in the CSV. The second field has no caption, so its name serves as the label.
    SetFields(*vca, {{"Temp", kVCAKindDouble, "T<1>"}, {"Name", kVCAKindStr31, ""}});
    page = std::make_unique<THTMLBuffer>();
    page->ServedRoot = root.get();
    // Above the level of 3 that the structure section asks for.
    page->UserLevel = 4;
    page->CanEdit = true;
  }
  void TearDown() override {
    // The page holds pointers to nodes of the tree, so it goes before the fixture takes the tree
    // down.
    page.reset();
    RecordsFixture::TearDown();
  }

  void Fill(int n) {
    // Room for more than the 1500 records of the largest test, so the ring drops none of them.
    Set(vca, kVCAPropRecMax, 2000);
    const int32_t base = UTCNow();
    for (int i = 1; i <= n; ++i) {
      SetPinDouble(flow, "_Temp", i);
      // Times rise by one second and the value equals the record's number, so a value seen on the
      // page tells how recent its record is.
      ASSERT_TRUE(vca->StoreRecord(kVCARecPeriodic, base + i));
    }
  }

  // The page; body: a posted form.
  std::string Page(std::string_view body = {}) {
    page->Clear();
    page->PageNode = vca;
    page->FormNode = vca;
    if (!body.empty()) {
      page->Method = kHttpPost;
      page->PostValid = true;
      // The posted body is put into the page's buffer, where HtmlPage looks for the command before
      // it clears the page for its answer.
      page->WriteMarkup(body);
    }
    vca->HtmlPage(*page);
    page->EndPage();
    return std::string(page->View());
  }

  TNodRessVCA* flow = nullptr;
  TNodVCA* vca = nullptr;
  std::unique_ptr<THTMLBuffer> page;
};

TEST_F(RecordPages, ListsAtMostAThousandRowsNewestFirst) {
  Fill(1500);
  const std::string html = Page();
  // The row limit has to take effect before the size limit of 1,000,000, so this also relies on
  // rows averaging less than about 1,000 characters.
  EXPECT_EQ(CountOf(html, "<tr class=\"VCARow\">"), 1000u);
  const size_t newest = html.find(">1500<");
  const size_t older = html.find(">1499<");
  ASSERT_NE(newest, std::string::npos);
  EXPECT_LT(newest, older);
  // The 1000 newest of 1500 records carry the values 1500 down to 501, so 500 is the first one
  // left out.
  EXPECT_EQ(html.find(">500<"), std::string::npos);
  // Captions are escaped; without sending there is no status column.
  EXPECT_NE(html.find("T&lt;1&gt;"), std::string::npos);
  EXPECT_EQ(html.find("Data-Center"), std::string::npos);
  EXPECT_NE(html.find("1500"), std::string::npos);  // the count in memory
}

TEST_F(RecordPages, TheStatusColumnShowsWhileSending) {
  Fill(2);
  Set(vca, kVCAPropSend, 1);
  const std::string html = Page();
  // The status text of each row contains this word once, so two records give two hits.
  EXPECT_EQ(CountOf(html, "Data-Center"), 2u);
  EXPECT_EQ(CountOf(html, "<th width=\"25\"></th>"), 1u);
}

TEST_F(RecordPages, ExportIsACsvDownload) {
  Fill(3);
  // BP_2 is the button of command 2, the CSV export.
  const std::string csv = Page("BP_2=1");
  EXPECT_EQ(page->ContentCode, kContentTextPlain);
  EXPECT_NE(page->DownloadName.find(".csv"), std::string::npos) << page->DownloadName;
  // The caption appears unescaped here, unlike on the page, and the line ends with a semicolon
  // after its last column.
  EXPECT_EQ(csv.substr(0, csv.find('\r')), "Date (GMT);Type;Qualit\xE9;T<1>;Name;");
  // One heading line and three records, each closed by a carriage return.
  EXPECT_EQ(CountOf(csv, "\r"), 4u);
  // Clearing needs the session's token: a bare post changes nothing.
  Page("BP_1=1");
  EXPECT_EQ(vca->RecordsInMemory(), 3u);
}

TEST_F(RecordPages, OwnerSectionsSummaryAndStructureExport) {
  Fill(3);
  page->Clear();
  // Sections are given by number: 10 is the summary and 28 the structure export.
  vca->HtmlResourceSection(*page, 10);
  const std::string summary(page->View());
  EXPECT_NE(summary.find("Nombre&nbsp;de&nbsp;relev\xE9s&nbsp;en&nbsp;m\xE9moire"), std::string::npos)
      << summary;
  page->Clear();
  vca->HtmlResourceSection(*page, 28);
  // Compares the last 18 characters, the length of the expected name: 5 for the prefix, 9 for the
  // owner's caption and 4 for the ending.
  EXPECT_EQ(page->DownloadName.substr(page->DownloadName.size() - 18), "FLUX_Chaudiere.Txt");
  const std::string text(page->View());
  EXPECT_EQ(text.substr(0, 7), "LABEL\tK");
  EXPECT_NE(text.find("#Temp\tDouble\tT<1>\t"), std::string::npos);
}

// Each language's words on the page, the export and the owner's summary
// (Windows-1252, as the page is sent); no French is left in another language.
TEST_F(RecordPages, TextsAreInThePagesLanguage) {
  // The expected words for one language. Blanks are written plainly here and turned into
  // non-breaking ones by Nbsp where the page does so.
  struct Case {
    uint8_t Lang;
    std::string_view Heading;
    std::string_view Quality;
    std::string_view CsvHeader;
    std::string_view Summary;
    std::string_view Structure;
  };
  // The count of 2 in the structure heading covers Temp and Name only; the fixed fields are not
  // counted.
  static constexpr Case kCases[] = {
      {kLangFrench, "Relev\xE9s du flux", "Qualit\xE9", "Date (GMT);Type;Qualit\xE9;T<1>;Name;",
       "Nombre de relev\xE9s total", "Structure du flux (2 Canaux)"},
      {kLangEnglish, "Flow records", "Quality", "Date (GMT);Type;Quality;T<1>;Name;",
       "Total number of records", "Flow structure (2 Channels)"},
      {kLangGerman, "Messwerte des Datenflusses", "Qualit\xE4t",
       "Datum (GMT);Typ;Qualit\xE4t;T<1>;Name;", "Gesamtzahl der Messwerte",
       "Struktur des Datenflusses (2 Kan\xE4le)"},
  };
  // The records are stored once, and each language then shows the same data, so only the texts
  // differ between rounds.
  Fill(2);
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.Lang));
    SetLanguage(c.Lang);
    const std::string html = Page();
    EXPECT_NE(html.find(">" + Nbsp(c.Heading) + "<"), std::string::npos) << html;
    EXPECT_NE(html.find("<title>" + Nbsp(c.Heading) + ":&nbsp;Chaudiere</title>"),
              std::string::npos);
    // The heading cells keep accented letters as single Windows-1252 bytes, so the word is
    // compared without any conversion.
    EXPECT_NE(html.find(">" + std::string(c.Quality) + "</th>"), std::string::npos);
    const std::string csv = Page("BP_2=1");
    EXPECT_EQ(csv.substr(0, csv.find('\r')), c.CsvHeader);
    page->Clear();
    vca->HtmlResourceSection(*page, 10);
    // Added behind the summary without clearing the page, so one text holds both sections for the
    // checks below.
    vca->HtmlResourceSection(*page, 14);
    const std::string summary(page->View());
    EXPECT_NE(summary.find(Nbsp(c.Summary)), std::string::npos) << summary;
    EXPECT_NE(summary.find(">" + Nbsp(c.Structure) + "<"), std::string::npos) << summary;
    if (c.Lang != kLangFrench) {
      // The search is case-sensitive and covers list, export and summary together, so one leftover
      // word in any of them fails the test.
      EXPECT_EQ((html + csv + summary).find("relev\xE9"), std::string::npos);
      EXPECT_EQ((html + csv + summary).find("Valeur"), std::string::npos);
    }
  }
  // Back to French, the language the other tests' expected texts are written in.
  SetLanguage(kLangFrench);
}

}  // namespace
