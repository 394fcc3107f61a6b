// The import/export points' sprites: each point gets the sprite of its
// value kind, which draws the value its "Kind" chooses, escaped.
#include <gtest/gtest.h>

#include <string>

#include "remote/core/ie_point_text.h"
#include "resources/ress_test_fixture.h"
#include "synoptics/sprites/sprite_bool.h"
#include "synoptics/sprites/sprite_text.h"
#include "web/toolkit/html_buffer.h"

namespace {

class IEPointSprites : public ress_test::RessFixture {
 protected:
  template <class T>
  T* Make() {
    return NodCast<T>(folder->CreateRessource(T::StaticClass(), nullptr));
  }
  std::string Draw(TNodRess& r) {
    THTMLBuffer page;
    r.UpdateSprite(page);
    return std::string(page.View());
  }
};

TEST_F(IEPointSprites, EachPointDrawsTheChosenValue) {
  auto* d = Make<TNodRessIEDigital>();
  auto* t = Make<TNodRessIEString>();
  ASSERT_NE(d, nullptr);
  ASSERT_NE(t, nullptr);
  ASSERT_NE(NodCast<TNodSpriteIEBool>(d->SpriteChild()), nullptr);
  auto* ts = NodCast<TNodSpriteIEStr>(t->SpriteChild());
  ASSERT_NE(ts, nullptr);
  // What the point imported.
  ASSERT_TRUE(t->StoreImportText("<b>door</b>", 1));
  ts->PropertyNode(9)->SetText("2");  // Kind: the imported value
  const std::string html = Draw(*t);
  EXPECT_NE(html.find("&lt;b&gt;door"), std::string::npos) << html;
  EXPECT_EQ(html.find("<b>door"), std::string::npos) << html;
  EXPECT_FALSE(Draw(*d).empty());
}

}  // namespace
