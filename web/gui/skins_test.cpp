/*
 * Checks how skin values are read, how unfit colours and missing pictures fall back to defaults,
 * and how the active skin is chosen. The tests change the fixture's skin through its property
 * nodes and read the result through the free functions or a rendered page. The active skin is
 * process-wide, so the order of stops and choices in the last fixture test matters.
 */
#include "web/gui/skins.h"

#include <gtest/gtest.h>

#include "kernel/lib/buffer.h"
#include "web/gui/gui_test_support.h"
#include "web/gui/web_folder.h"

namespace {

using gui_test::GUIFixture;

class SkinsTest : public GUIFixture {};

TEST_F(SkinsTest, ValuesOfTheActiveSkin) {
  EXPECT_EQ(SkinValueText(kSkinTitleBG), "#336dc1");
  EXPECT_EQ(SkinValueText(kSkinMenuBack), "/brix/GUI/Skins/Default/MenuBack");
  EXPECT_EQ(SkinValueText(kSkinRightPanelWidth), "250");
  EXPECT_EQ(SkinValueText(30), "");
  EXPECT_EQ(SkinRightPanelWidth(), 250);
  EXPECT_EQ(skin->PropertyNode(kSkinSubMenuBorderColor)->GetName().Str(), "SubMenuBorderColor");
  // Colours that are no CSS colour fall back to the default.
  struct Case {
    const char* stored;
    const char* written;
  };
  // "#12345G" has a valid length but a digit that is not hex, and "red;x:y" would start a second
  // style entry if it were written.
  for (const Case& c : {Case{"#abc", "#abc"}, Case{"navy", "navy"}, Case{"#12345G", "#336dc1"},
                        Case{"red;x:y", "#336dc1"}, Case{"", "#336dc1"},
                        Case{"#1234567", "#336dc1"}}) {
    skin->PropertyNode(kSkinTitleBG)->SetText(c.stored);
    EXPECT_EQ(SkinValueText(kSkinTitleBG), c.written) << c.stored;
  }
  // A loaded picture changes the URL by its length.
  TBuffer png;
  // The explicit length of 16 keeps the zero bytes, at the first of which a plain C string would
  // end.
  png.AppendStr(std::string_view("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  TVODRecord rec;
  MakeValueBLOB(rec, &png);
  ASSERT_TRUE(skin->PropertyNode(kSkinTitle)->SetValue(rec));
  EXPECT_EQ(SkinValueText(kSkinTitle), "/brix/GUI/Skins/Default/Title-16");
  EXPECT_EQ(SkinTitlePictureURL(), "/brix/GUI/Skins/Default/Title-16");
}

TEST_F(SkinsTest, PicturesAnswerTheirBytes) {
  TNod* title = skin->PropertyNode(kSkinTitle);
  TNod* welcome = skin->PropertyNode(kSkinWelcome);
  std::string out = Render(welcome, 0);
  EXPECT_EQ(page->ContentCode, kWebContentGif);
  EXPECT_EQ(out.substr(0, 3), "GIF");
  TBuffer png;
  // Sixteen bytes are enough for SniffContentCode, which answers 0 for 12 or fewer.
  png.AppendStr(std::string_view("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  TVODRecord rec;
  MakeValueBLOB(rec, &png);
  ASSERT_TRUE(title->SetValue(rec));
  out = Render(title, 0);
  EXPECT_EQ(page->ContentCode, kWebContentPng);
  EXPECT_EQ(out.size(), 16u);
  TBuffer odd;
  // With ten bytes this text is too short to be examined, so its type stays unknown.
  odd.AppendStr("no picture");
  MakeValueBLOB(rec, &odd);
  ASSERT_TRUE(title->SetValue(rec));
  Render(title, 0);
  EXPECT_EQ(page->ContentCode, kWebContentOctetStream);
  // An empty value brings the default back.
  MakeValueBLOB(rec, nullptr);
  ASSERT_TRUE(title->SetValue(rec));
  EXPECT_EQ(SkinValueText(kSkinTitle), "/brix/GUI/Skins/Default/Title");
  EXPECT_EQ(SkinTitlePictureURL(), "/WEB/LIB.gif-2113896");
}

TEST_F(SkinsTest, ChoiceOfTheActiveSkin) {
  TNod* second = skins->AddChild(TNodGUISkin::StaticClass(), "Second", false);
  ASSERT_NE(second, nullptr);
  // The first switched off and the second on: the second.
  skin->SetBoolean(false);
  second->SetBoolean(true);
  second->ApplyAction(kActStart);
  EXPECT_EQ(ActiveSkin(), skin);  // one already chosen stays
  skin->ApplyAction(kActStop);
  EXPECT_EQ(ActiveSkin(), nullptr);
  // Without an active skin the width still has its default, while a text value is empty.
  EXPECT_EQ(SkinRightPanelWidth(), 250);
  EXPECT_EQ(SkinValueText(kSkinTitleBG), "");
  SelectActiveSkin();
  EXPECT_EQ(ActiveSkin(), second);
  second->ApplyAction(kActStop);
  second->SetBoolean(false);
  // Both skins are off now, so the first of the folder is taken.
  SelectActiveSkin();
  EXPECT_EQ(ActiveSkin(), skin);
}

TEST(SkinColours, CssColourCheck) {
  for (const char* ok : {"#FFF", "#336dc1", "red", "transparent"}) EXPECT_TRUE(IsCssColor(ok)) << ok;
  for (const char* bad : {"", "#", "#12", "#12345", "red blue", "url(x)", "'", "#ffffff;"})
    EXPECT_FALSE(IsCssColor(bad)) << bad;
}

}  // namespace
