// Printing a window: the job's title in each language and the header line
// over the image (the file itself is written by the desktop, tested under
// Xvfb in tests/system/desktop).
#include "station/desktop_form.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/dictionary.h"

namespace {

class PrintTextsTest : public ::testing::Test {
 protected:
  void TearDown() override { SetLanguage(kLangFrench); }
};

TEST_F(PrintTextsTest, TheJobTitleIsTheLanguagesFieldAndTheTitle) {
  // French stands in where the field is empty (English, German) or missing
  // (Catalan), and for Polish, which has no column.
  const struct {
    uint8_t language;
    const char* title;
  } cases[] = {
      {kLangFrench, "Copie Ecran Monitor"},         {kLangEnglish, "Copie Ecran Monitor"},
      {kLangGerman, "Copie Ecran Monitor"},         {kLangItalian, "Copia Schermo Monitor"},
      {kLangSpanish, "Impresion pantalla Monitor"}, {kLangCatalan, "Copie Ecran Monitor"},
      {kLangPolish, "Copie Ecran Monitor"},
  };
  for (const auto& c : cases) {
    SetLanguage(c.language);
    EXPECT_EQ(PrintJobTitle("Monitor"), c.title) << int(c.language);
  }
  SetLanguage(kLangItalian);
  EXPECT_EQ(PrintJobTitle(""), "Copia Schermo brixy-Data-PC");
}

TEST_F(PrintTextsTest, TheHeaderHasTheTimeBothTitlesAndQuotes) {
  // 2023-09-14 08:07:06, seconds since 2000-01-01.
  const int32_t t = 747964800 + 8 * 3600 + 7 * 60 + 6;
  EXPECT_EQ(PrintHeaderLine(t, "Monitor"), "14/09/2023 08:07:06   brixy-Data-PC   \"Monitor\"");
  EXPECT_EQ(PrintHeaderLine(t, ""), "14/09/2023 08:07:06   brixy-Data-PC   \"brixy-Data-PC\"");
}

TEST_F(PrintTextsTest, AWindowWithoutADesktopPrintsNothing) {
  TWForm form;
  form.PrintForm("Monitor");  // no display: nothing to draw on, and no crash
  EXPECT_FALSE(form.HandleKey(kDesktopKeyCtrl + 'P'));
}

}  // namespace
