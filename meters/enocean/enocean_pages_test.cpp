// The radio network site's and the device points' pages through the HTTP
// dispatcher with real sessions: every caption in French and in English,
// the learning page's offer, and a point made only by an installer's
// tokened post.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/lib/dictionary.h"
#include "meters/enocean/enocean_address.h"
#include "meters/enocean/enocean_grid.h"
#include "meters/enocean/enocean_node_ids.h"
#include "meters/enocean/enocean_sensors.h"
#include "meters/enocean/enocean_site.h"
#include "meters/enocean/enocean_valve.h"
#include "remote/core/ie_point_analog.h"
#include "remote/core/remote_ids.h"
#include "resources/pages/ress_page_texts.h"
#include "resources/pages/ress_pages_test_support.h"
#include "resources/points/points_registry.h"
#include "resources/ress_test_fixture.h"
#include "tree/core/class_registry.h"
#include "tree/users/user.h"
#include "web/toolkit/html_buffer.h"

namespace {

TEnOceanTelegram TeachIn(uint32_t sender) {
  TEnOceanTelegram t;
  t.type = kEnOcean4bs;
  t.senderId = sender;
  t.data = 0x08280280;  // A5-02-05, manufacturer 0x002
  return t;
}

// Builds the node tree these tests need: resource classes, user and session folders, and one radio
// site in the resource folder. The language set by SetLanguage outlives a test, so TearDown puts
// French back; the caption test below, for one, ends in English.
class EnOceanTree : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    // The classes are registered before the base fixture is set up, and so before a test creates a
    // point or asks NodClassByID for a class by its number.
    RegisterResourcesPointsClasses();
    RegisterNodClass(TNodRessIEEnOceanAdd::StaticClass());
    RegisterEnOceanSiteClass();
    RegisterEnOceanSensorClasses();
    RegisterEnOceanValveClass();
    RessFixture::SetUp();
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    site = NodCast<TNodRessIE_BXSNet>(folder->CreateRessource(TNodRessIE_BXSNet::StaticClass(), nullptr));
    // New nodes get their IDs only here, so Device and the tests that create points themselves
    // repeat this call afterwards.
    root->AssignMissingIDs();
    Pass(100);
  }
  void TearDown() override {
    SetLanguage(kLangFrench);
    RessFixture::TearDown();
  }

  TNodRessIE_BXSNet* site = nullptr;
};

// Joins the site's tree to the page requests. A test prepares the site or its points, sends a
// request with Get, Post or Dispatch as admin or viewer, then reads the page left in answer
// through Has, Shows or Count.
class EnOceanPages : public ress_test::RessPagesFixture<EnOceanTree> {
 protected:
  // A caption as the page writes it: escaped, blanks as they are or as
  // &nbsp;.
  bool Shows(uint32_t id) const {
    // Two spellings are built because pages differ in how they write blanks. A caption "l'air &
    // co" gives "l&#39;air&nbsp;&amp;&nbsp;co" in spaced and "l&#39;air &amp; co" in plain. Other
    // bytes are copied one by one, so accented letters of several bytes pass unchanged.
    std::string spaced, plain;
    for (char c : GetLangText(id)) {
      const std::string e = c == '\'' ? "&#39;" : c == '&' ? "&amp;" : std::string(1, c);
      spaced += c == ' ' ? std::string("&nbsp;") : e;
      plain += e;
    }
    return HasText(id) || Has(spaced) || Has(plain);
  }
  // Goes through the property, as a stored or typed value would. The tests that need a teach-in
  // kept in the learning slot call it with 1 first.
  void Learn(int mode) {
    TVODRecord rec;
    MakeValueLong(rec, mode);
    site->SetProperty(kEnoPropSearchMode, rec);
  }
  // Makes a point below the site that already has its sender id, without passing through the
  // learning slot. Telegrams with that id then belong to a known device.
  template <class T>
  T* Device(uint32_t id) {
    auto* p = NodCast<T>(folder->CreateRessource(T::StaticClass(), site));
    p->SetSenderId(id);
    root->AssignMissingIDs();
    return p;
  }
};

// Walks the pages of the site, a sensor and the valve once per language. The page table holds text
// ids, not texts, so each check looks up the caption in the language the page was just written in.
TEST_F(EnOceanPages, EverySectionReadsInFrenchAndInEnglish) {
  auto* temp = Device<TNodRessIEEOM_SR04P>(0x01020304);
  auto* valve = Device<TNodRessIEEOM_SAB05>(0x0A0B0C0D);
  TNodRessIEEOM* device = nullptr;
  Pass(100);
  struct TPage {
    TNod* node;
    int32_t arg;
    std::vector<uint32_t> captions;
  };
  for (uint8_t language : {kLangFrench, kLangEnglish}) {
    SetLanguage(language);
    Learn(1);
    // The French pass leaves a teach-in in the slot. It is emptied here so that the English pass
    // sees the waiting text too, which is why that page is checked before the telegrams below.
    site->ClearLearningSlot();
    const TPage waiting{site, kEnoSecLearning, {kTextEnoWaiting}};
    Get(admin, waiting.node, waiting.arg);
    for (uint32_t id : waiting.captions) EXPECT_TRUE(Shows(id)) << GetLangText(id) << "\n" << answer;
    site->HandleTelegram(TeachIn(0x77777777), device);
    // This sender is the id of temp, so there is nothing to learn from it. The learning page
    // fetched below must still offer the new sensor heard just before.
    site->HandleTelegram(TeachIn(0x01020304), device);  // a known sender's
    const TPage pages[] = {
        {site, kIESecParameters, {kTextEnoConnection, kTextEnoSensorBuilding, kTextEnoSearchRow, kTextEnoLearning}},
        {site, kEnoSecLearning, {kTextEnoNewSensor, kTextEnoChooseClass, kTextEnoCancel, kTextEnoManufacturer,
                                 kTextEnoKind, kTextEnoLabelSR04, kTextEnoLabelSR04P, kTextEnoLabelSAB05}},
        {site, kEnoSecSensorList, {kTextEnoLegend, kTextEnoValue, kTextEnoKind, kTextEnoAddressRow, kTextEnoRSSI,
                                   kTextEnoPropRxDate, kTextEnoPropRxCount, kTextEnoAutoRefresh,
                                   kTextEnoLabelSR04P, kTextEnoLabelSAB05}},
        {site, kIESecStatus, {kTextEnoSensorList}},
        {temp, kIESecStatus, {kTextEnoRadioReception, kTextEnoReceptionLevel, kTextEnoTemperature,
                              kTextEnoSensor, kTextEnoAddressRow}},
        {temp, kIESecParameters, {kTextEnoWatchDogRow, kTextEnoProbeOffset, kTextEnoOperationValue,
                                  kTextEnoMinThreshold, kTextEnoMaxThreshold, kTextEnoHysteresis,
                                  kTextEnoSetPointTitle, kTextEnoMaxValue, kTextEnoMinValue}},
        {valve, kIESecStatus, {kTextEnoValvePosition}},
        {valve, kIESecParameters, {kTextEnoSetPointTitle, kTextEnoSetPointKind}},
        {valve, kRessSecWitness, {kTextEnoOnLowBattery}},
    };
    for (const TPage& page : pages) {
      Get(admin, page.node, page.arg);
      for (uint32_t id : page.captions)
        EXPECT_TRUE(Shows(id)) << GetLangText(id) << " on " << page.node->GetName().Str() << "-" << page.arg;
    }
    // The profile text: the labels in the page's language, the names fixed.
    Get(admin, site, kEnoSecLearning);
    // The maker's name comes from manufacturer 0x002 in TeachIn and is expected unchanged in both
    // languages. The label after it is accepted with either kind of blank.
    EXPECT_TRUE(Has("Thermokon")) << answer;
    EXPECT_TRUE(Has("Temperature&nbsp;Sensor") || Has("Temperature Sensor")) << answer;
  }
}

// Sends the same creation request with one condition missing at a time: the right, the token, then
// the POST method. Only the last attempt has all three. The refused ones must leave the slot
// filled, or that last post would have nothing to create from.
TEST_F(EnOceanPages, OnlyAnInstallersTokenedPostMakesAPointFromTheLearningSlot) {
  Learn(1);
  TNodRessIEEOM* device = nullptr;
  site->HandleTelegram(TeachIn(0x0A1B2C3D), device);
  ASSERT_TRUE(site->SlotHolds());
  // Button 34 is the one that creates, and EnoClass names the class to create. 362 must give a
  // TNodRessIEEOM_SR04, as checked further down.
  const std::string create = THTMLBuffer::ButtonKey(34) + "=&EnoClass=362";
  // The viewer's token is valid for the viewer's own session, so this refusal can come only from
  // the missing right.
  Post(viewer, site, kEnoSecLearning, WithToken(viewer, create));
  EXPECT_EQ(site->FindDevice(0x0A1B2C3D), nullptr) << "a viewer";
  Post(admin, site, kEnoSecLearning, create);
  EXPECT_EQ(site->FindDevice(0x0A1B2C3D), nullptr) << "without the token";
  Get(admin, site, kEnoSecLearning + 0);
  EXPECT_TRUE(site->SlotHolds());
  // The page of a plain GET carrying the class id makes nothing either.
  Dispatch(admin, kHttpGet, site->WebPath() + "-" + std::to_string(kEnoSecLearning), "VODClass=362&EnoClass=362&" + create, {});
  EXPECT_EQ(site->FindDevice(0x0A1B2C3D), nullptr) << "a GET";
  Post(admin, site, kEnoSecLearning, WithToken(admin, create));
  // The device is looked up by the address from the teach-in, which shows that the sender id was
  // carried from the slot to the new point.
  TNodRessIEEOM* made = site->FindDevice(0x0A1B2C3D);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsA(TNodRessIEEOM_SR04::StaticClass()));
  EXPECT_FALSE(site->SlotHolds());
  // A class id that names no device class makes nothing and empties the slot.
  site->HandleTelegram(TeachIn(0x00000099), device);
  // Right and token are in order here, so the class id alone is at fault. The slot is emptied all
  // the same, unlike after the refused posts above.
  Post(admin, site, kEnoSecLearning, WithToken(admin, THTMLBuffer::ButtonKey(34) + "=&EnoClass=544"));
  EXPECT_EQ(site->FindDevice(0x00000099), nullptr);
  EXPECT_FALSE(site->SlotHolds());
  // Cancel empties the slot.
  site->HandleTelegram(TeachIn(0x00000098), device);
  // Button 35 is the cancel button; it needs no class id, but the post still carries a token.
  Post(admin, site, kEnoSecLearning, WithToken(admin, THTMLBuffer::ButtonKey(35) + "="));
  EXPECT_FALSE(site->SlotHolds());
}

// Starts from a point with sender id 0, as one made by hand rather than learned, and gives it an
// address through the status page.
TEST_F(EnOceanPages, AnInstallerTypesADevicesAddressOnItsPage) {
  auto* temp = Device<TNodRessIEEOM_SR04>(0);
  TNod* address = temp->PropertyNode(kIEPropAddress);
  ASSERT_NE(address, nullptr);
  Get(admin, temp, kIESecStatus);
  // The input is named after the full path of the address node, and the posts below use that same
  // path as their key. If the two differed, a browser's post would not reach the address.
  EXPECT_TRUE(Has("name=\"" + address->FullPath() + "\"")) << answer;
  const std::string field = address->FullPath() + "=0a1b2c3d";
  Post(viewer, temp, kIESecStatus, WithToken(viewer, field));
  EXPECT_EQ(temp->SenderId(), 0u);
  Post(admin, temp, kIESecStatus, WithToken(admin, field));
  // The address is read as hexadecimal in either case: "0a1b2c3d" is stored as 0x0A1B2C3D and
  // written back in capitals.
  EXPECT_EQ(temp->SenderId(), 0x0A1B2C3Du);
  EXPECT_EQ(address->AsText(), "0A1B2C3D");
}

// A 4BS data telegram of a temperature sensor heard at a radio level.
TEnOceanTelegram Heard(uint32_t sender, uint8_t level) {
  TEnOceanTelegram t;
  t.type = kEnOcean4bs;
  t.senderId = sender;
  // The last byte is 0x08, with bit 3 set, which in a 4BS telegram means data. TeachIn's last byte
  // 0x80 has that bit clear, which means teach-in.
  t.data = 0x00008008;
  // The level is the dBm value without its sign: 75 is shown as -75 dBm.
  t.radioLevel = level;
  return t;
}

// Where each text first appears in the answer, in the order given; false
// when one is missing or they are not in that order.
bool InOrder(const std::string& answer, std::initializer_list<std::string> texts) {
  // Each search starts from the beginning of the answer, so it is first appearances that are
  // compared. A text that occurs early and again later counts by its early place, and the check
  // fails if that lies before the previous text.
  size_t last = 0;
  for (const std::string& text : texts) {
    const size_t at = answer.find(text);
    if (at == std::string::npos || at < last) return false;
    last = at;
  }
  return true;
}

// Checks the list's own window, its colours for the radio level and its sorting, with four devices
// whose captions, addresses and counts would each sort them differently.
TEST_F(EnOceanPages, TheSensorListIsAWindowOfItsOwnSortedByItsColumns) {
  struct TDevice {
    uint32_t id;
    const char* caption;
    int heard;
    uint8_t level;
  };
  // Created in the order Beta, Gamma, Alpha, Delta, which matches none of the sorted orders below,
  // so an unsorted list cannot pass for a sorted one. The levels 75, 79 and 80 each fall in a
  // different colour, with 79 and 80 on either side of a limit.
  const TDevice devices[] = {
      {0x30000000, "Beta", 12, 80}, {0x10000000, "Gamma", 1, 75}, {0x20000000, "Alpha", 0, 0},
      {0x40000000, "Delta", 3, 79}};
  for (const TDevice& d : devices) {
    auto* point = Device<TNodRessIEEOM_SR04>(d.id);
    point->SetCaption(d.caption);
    TNodRessIEEOM* device = nullptr;
    // Alpha is heard zero times, so it keeps no radio level and a count of 0.
    for (int n = 0; n < d.heard; ++n) site->HandleTelegram(Heard(d.id, d.level), device);
  }
  Pass(100);
  // The site's page opens the list in its window; the list is a page of
  // its own (no tab bar of the site's page).
  Get(admin, site, kIESecStatus);
  EXPECT_TRUE(Has("WFExplorBrixSens")) << answer;
  EXPECT_TRUE(Has("-39")) << answer;
  Get(admin, site, kEnoSecSensorList);
  EXPECT_FALSE(Has(GetLangText(kTextEnoParameters))) << answer;
  EXPECT_TRUE(Has("FieldOrder")) << "sortable captions\n" << answer;
  // Radio levels: 75 green, 79 yellow, 80 red; none shown for a device
  // never heard.
  EXPECT_TRUE(Has("background:#00FF00;\">-75&nbsp;dBm"));
  EXPECT_TRUE(Has("background:#D5D500;\">-79&nbsp;dBm"));
  EXPECT_TRUE(Has("background:#FF0000;\">-80&nbsp;dBm"));
  // There are four level cells but only three readings: Alpha has its cell, left without a value.
  EXPECT_EQ(Count("class=\"rssi\""), 4u);
  EXPECT_EQ(Count("dBm"), 3u);
  struct TOrder {
    int32_t field;
    std::initializer_list<std::string> texts;
  };
  // A negative field number sorts by the same column in descending order. For the count, rows are
  // recognised by caption: 0, 1, 3, 12 reads Alpha, Gamma, Delta, Beta, whereas sorting as text
  // would put 12 before 3.
  const TOrder orders[] = {
      {kEnoGridFieldCaption, {"Alpha", "Beta", "Delta", "Gamma"}},
      {-kEnoGridFieldCaption, {"Gamma", "Delta", "Beta", "Alpha"}},
      {kEnoGridFieldAddress, {"10000000", "20000000", "30000000", "40000000"}},
      {-kEnoGridFieldAddress, {"40000000", "30000000", "20000000", "10000000"}},
      // By the count as a number: 12 after 3.
      {kEnoGridFieldRxCount, {"Alpha", "Gamma", "Delta", "Beta"}},
      {-kEnoGridFieldRxCount, {"Beta", "Delta", "Gamma", "Alpha"}},
  };
  for (const TOrder& order : orders) {
    Dispatch(admin, kHttpGet, site->WebPath() + "-" + std::to_string(kEnoSecSensorList),
             "FieldOrder=" + std::to_string(order.field), {});
    EXPECT_TRUE(InOrder(answer, order.texts)) << "FieldOrder=" << order.field;
  }
  // The RSSI column does not sort: the order stays the tree's.
  Dispatch(admin, kHttpGet, site->WebPath() + "-" + std::to_string(kEnoSecSensorList), "FieldOrder=7", {});
  // The request before this one sorted by descending count, Beta, Delta, Gamma, Alpha. Getting the
  // creation order back shows that this earlier order does not linger.
  EXPECT_TRUE(InOrder(answer, {"Beta", "Gamma", "Alpha", "Delta"}));
}

// The reload switch is open to a viewer, unlike the creation of points, but still needs the token.
// Its state belongs to the site and not to a session: the viewer switches it on and the admin's
// post switches it off.
TEST_F(EnOceanPages, TheSensorListsReloadingIsToggledByATokenedPost) {
  Device<TNodRessIEEOM_SR04>(0x01020304);
  const std::string toggle = THTMLBuffer::ButtonKey(kEnoCmdAutoRefresh) + "=";
  Get(viewer, site, kEnoSecSensorList);
  EXPECT_TRUE(Has("01020304")) << answer;
  EXPECT_FALSE(Has("HTTP-EQUIV=\"Refresh\"")) << answer;
  Post(viewer, site, kEnoSecSensorList, toggle);
  EXPECT_FALSE(site->AutoRefresh()) << "without the token";
  Post(viewer, site, kEnoSecSensorList, WithToken(viewer, toggle));
  EXPECT_TRUE(site->AutoRefresh());
  // The answer to the post is the list itself, already carrying the new state, with a reload every
  // 5 seconds.
  EXPECT_TRUE(Has("HTTP-EQUIV=\"Refresh\" CONTENT=\"5;")) << answer;
  EXPECT_TRUE(Has("01020304")) << "the list after the post\n" << answer;
  Get(viewer, site, kEnoSecSensorList);
  EXPECT_TRUE(Has("HTTP-EQUIV=\"Refresh\" CONTENT=\"5;")) << answer;
  Post(admin, site, kEnoSecSensorList, WithToken(admin, toggle));
  EXPECT_FALSE(site->AutoRefresh());
  // No other command is taken from the list's window.
  Post(admin, site, kEnoSecSensorList, WithToken(admin, THTMLBuffer::ButtonKey(kIECmdDeleteInvalid) + "="));
  // The post had both an admin's right and a token, so the device survives only because this
  // section ignores the command.
  EXPECT_NE(site->FindDevice(0x01020304), nullptr);
}

// The points set kIEPageNoStatistics when they are created. The tab bar must still be there, so
// the parameters tab and the status section are looked for as well; otherwise a page with no tabs
// at all would pass.
TEST_F(EnOceanPages, DevicePointsHaveNoStatisticsTab) {
  auto* temp = Device<TNodRessIEEOM_SR04>(0x01020304);
  auto* valve = Device<TNodRessIEEOM_SAB05>(0x0A0B0C0D);
  for (TNod* point : {static_cast<TNod*>(temp), static_cast<TNod*>(valve)}) {
    Get(admin, point, kIESecStatus);
    EXPECT_FALSE(HasText(kTextIEStatistics)) << answer;
    EXPECT_TRUE(HasText(kTextEnoParameters)) << answer;
    EXPECT_NE(answer.find("-" + std::to_string(kIESecStatus)), std::string::npos);
  }
}

// The status section of every class and the site's parameters write rows of
// the page's form table: a table opened between them would end the form
// table in the browser, and the rows above it would spread over the page's
// height.
TEST_F(EnOceanPages, EverySectionWritesRowsOfThePagesFormTable) {
  struct TPage {
    TNod* node;
    int32_t arg;
  };
  std::vector<TPage> pages = {{site, kIESecParameters}};
  uint32_t id = 0x00000100;
  // The ids are listed because they do not form an unbroken range: 367, 371 and 372 are left out.
  // The cast below ensures that each one really gives a device point.
  for (int32_t class_id : {360, 361, 362, 363, 364, 365, 366, 368, 369, 370, 373, 374, 375}) {
    TNod* point = folder->CreateRessource(NodClassByID(class_id), site);
    ASSERT_NE(NodCast<TNodRessIEEOM>(point), nullptr) << class_id;
    NodCast<TNodRessIEEOM>(point)->SetSenderId(++id);
    pages.push_back({point, kIESecStatus});
  }
  root->AssignMissingIDs();
  Pass(100);
  for (const TPage& page : pages) {
    Get(admin, page.node, page.arg);
    // Cuts out the part from the form table up to the row that fills the remaining height. If the
    // first search fails, the second starts at npos and fails too, so both results can be checked
    // afterwards, before substr uses them.
    const size_t form = answer.find("class=\"fsgrid\"");
    const size_t end = answer.find("<tr height=\"100%\">", form);
    ASSERT_NE(form, std::string::npos) << page.node->GetName().Str();
    ASSERT_NE(end, std::string::npos) << page.node->GetName().Str();
    const std::string rows = answer.substr(form, end - form);
    // The cut begins at the class attribute, past the form table's own opening word, so whatever
    // is found here is a second table.
    EXPECT_EQ(rows.find("<table"), std::string::npos)
        << page.node->GetCaption() << "-" << page.arg << "\n" << rows;
  }
}

// Tells the columns apart by position in the answer: captions before the cell boundary are in the
// first column, those after it in the second.
TEST_F(EnOceanPages, TheLearningPageOffersTheClassesInTwoColumns) {
  Learn(1);
  TNodRessIEEOM* device = nullptr;
  site->HandleTelegram(TeachIn(0x0A1B2C3D), device);
  Get(admin, site, kEnoSecLearning);
  const size_t next = answer.find("</td><td></td><td valign=\"top\">");
  ASSERT_NE(next, std::string::npos) << answer;
  // Where the caption is written (its blanks as &nbsp;).
  const auto at = [&](uint32_t id) {
    std::string spaced;
    for (char c : GetLangText(id)) spaced += c == ' ' ? std::string("&nbsp;") : std::string(1, c);
    return answer.find(spaced);
  };
  for (uint32_t first : {kTextEnoLabelSR04, kTextEnoLabelSR04rh, kTextEnoLabelSR65, kTextEnoLabelSR65LI}) {
    ASSERT_NE(at(first), std::string::npos) << GetLangText(first);
    EXPECT_LT(at(first), next) << GetLangText(first);
  }
  for (uint32_t second : {kTextEnoLabelSR65DI, kTextEnoLabelSR04CO2, kTextEnoLabelSAB05}) {
    // npos is the largest size_t, so without this check a missing caption would count as lying
    // after the boundary and pass.
    ASSERT_NE(at(second), std::string::npos) << GetLangText(second);
    EXPECT_GT(at(second), next) << GetLangText(second);
  }
}

// Collects the pictures of twelve classes in seen and requires each to be new, which also means
// that a class's icon differs from its page picture. The valve is handled apart because its page
// picture changes with the setpoint kind.
TEST_F(EnOceanPages, EachClassHasItsIconAndPagePictureTheValveOnePerSetpointKind) {
  std::vector<uint32_t> seen;
  uint32_t id = 0x00000200;
  for (int32_t class_id : {360, 361, 362, 363, 364, 365, 366, 368, 369, 370, 373, 374}) {
    auto* point = NodCast<TNodRessIEEOM>(folder->CreateRessource(NodClassByID(class_id), site));
    ASSERT_NE(point, nullptr) << class_id;
    point->SetSenderId(++id);
    // IconID and IconId are two different methods: the first gives the small icon used in lists
    // and buttons, the second the picture of the point's page.
    for (uint32_t picture : {point->IconID(), point->IconId()}) {
      EXPECT_NE(picture, 0u) << class_id;
      EXPECT_EQ(std::count(seen.begin(), seen.end(), picture), 0) << class_id;
      seen.push_back(picture);
    }
  }
  auto* valve = Device<TNodRessIEEOM_SAB05>(0x0A0B0C0D);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), valve->IconID()), 0);
  TVODRecord kind;
  MakeValueLong(kind, 0);
  valve->SetProperty(kEnoPropSPKind, kind);
  const uint32_t position = valve->IconId();
  MakeValueLong(kind, 1);
  valve->SetProperty(kEnoPropSPKind, kind);
  // Only the page picture follows the kind; it is read under kind 0, then compared with the one
  // under kind 1.
  EXPECT_NE(valve->IconId(), position);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), position), 0);
  // The learning page's buttons and the sensor list show the class's icon.
  Learn(1);
  TNodRessIEEOM* device = nullptr;
  site->HandleTelegram(TeachIn(0x0A1B2C3D), device);
  Get(admin, site, kEnoSecLearning);
  EXPECT_TRUE(Has("LIB.gif-" + std::to_string(NodClassByID(362).Descriptor().Icon) + "\""));
  Get(admin, site, kEnoSecSensorList);
  EXPECT_TRUE(Has("LIB.gif-" + std::to_string(valve->IconID()) + "\""));
}

// Puts a second site below the first with one point in it, then reads the list from both levels.
// The inner list must link to the outer site, and the outer list must reach down to the inner
// site's point.
TEST_F(EnOceanPages, ASiteBelowAResourceListsItsDevicesUnderALinkBackToIt) {
  auto* inner = NodCast<TNodRessIE_BXSNet>(folder->CreateRessource(TNodRessIE_BXSNet::StaticClass(), site));
  ASSERT_NE(inner, nullptr);
  auto* point = NodCast<TNodRessIEEOM>(folder->CreateRessource(TNodRessIEEOM_SR04::StaticClass(), inner));
  point->SetSenderId(0x0C0C0C0C);
  root->AssignMissingIDs();
  Pass(100);
  Get(admin, inner, kEnoSecSensorList);
  EXPECT_TRUE(Has("LIB.gif-159066")) << "the link back to the site above";
  EXPECT_TRUE(Has(site->WebPath())) << answer;
  EXPECT_TRUE(Has("0C0C0C0C"));
  // The outer site lists the points of its whole subtree, without a link
  // back (its parent is the resource folder).
  Get(admin, site, kEnoSecSensorList);
  EXPECT_TRUE(Has("0C0C0C0C"));
  EXPECT_FALSE(Has("LIB.gif-159066"));
}

}  // namespace
