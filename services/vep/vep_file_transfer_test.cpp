/*
 * Exercises both transfers directly, without sessions or a request body: the tests call the
 * operator actions and Start themselves and pass single records to Handle through Pf and Gf. Run
 * builds the request and reply around a call and returns status, ARG and data as one value to
 * compare. The fixture is built anew for each test, so both transfers begin idle, with the same
 * two files in the map that stands for the station's store.
 */
#include "services/vep/vep_file_transfer.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/vep/vep_exchange.h"

namespace {

// Holds copies, because the buffers of a call are gone once Run returns.
struct Chunk {
  uint8_t status;
  std::string arg;
  std::string data;
};

class TransferTest : public ::testing::Test {
 protected:
  Chunk Pf(std::string_view st, std::string_view arg, std::string_view data) {
    return Run(st, arg, data, [&](const VepRecord& req, VepRecord& rep) {
      return upload_.Handle(req, rep);
    });
  }
  Chunk Gf(std::string_view st, std::string_view arg) {
    return Run(st, arg, "", [&](const VepRecord& req, VepRecord& rep) {
      // The map is searched by exact spelling, so a request for "offer.TXT" succeeds only because
      // Handle reads under the offered name and not under the unit's spelling.
      return offer_.Handle(req, rep, [this](std::string_view name) -> std::optional<std::string> {
        const auto it = files_.find(std::string(name));
        if (it == files_.end()) return std::nullopt;
        return it->second;
      });
    });
  }
  // The reply buffer starts with old bytes so that a GF answer without data proves that Handle
  // clears it. PF handling leaves that buffer alone, so its tests do not look at the data.
  template <class F>
  Chunk Run(std::string_view st, std::string_view arg, std::string_view data, F handle) {
    TBuffer in, out;
    in.AppendStr(data);
    out.AppendStr("stale");
    VepRecord req, rep;
    req.St = std::string(st);
    req.Arg = std::string(arg);
    req.Data = &in;
    rep.Data = &out;
    const uint8_t status = handle(req, rep);
    return {status, rep.Arg, std::string(out.View())};
  }

  TVepParamUpload upload_;
  TVepFileOffer offer_;
  // Config.ini exists here so that its refusal cannot be put down to a missing file.
  std::map<std::string, std::string> files_{{"Offer.txt", "0123456789"},
                                            {"Config.ini", "[secret]"}};
};

TEST_F(TransferTest, ParameterUploadInChunksOf400) {
  ASSERT_TRUE(upload_.Ask());
  EXPECT_EQ(upload_.Start(), "PF|PARAM|");
  const std::string file(1000, 'p');
  const Chunk a = Pf("1", "PARAM|1000|0", file.substr(0, 400));
  const Chunk b = Pf("1", "PARAM|1000|400", file.substr(400, 400));
  // The last 200 bytes reach the announced total, so the answer is 4 although the unit still sends
  // 1.
  const Chunk c = Pf("1", "PARAM|1000|800", file.substr(800));
  EXPECT_EQ(a.status, 1);
  EXPECT_EQ(a.arg, "PARAM|400|102400|");
  EXPECT_EQ(b.status, 1);
  EXPECT_EQ(b.arg, "PARAM|800|102400|");
  EXPECT_EQ(c.status, 4);
  EXPECT_EQ(c.arg, "PARAM|1000|102400|");
  EXPECT_EQ(upload_.State(), kVepTransferDone);
  EXPECT_EQ(upload_.Received(), file);
}

TEST_F(TransferTest, EmptyUploadCompletesAtOnce) {
  upload_.Ask();
  upload_.Start();
  EXPECT_EQ(Pf("4", "PARAM|0|0", "").status, 4);
  EXPECT_EQ(upload_.State(), kVepTransferDone);
}

TEST_F(TransferTest, ChunksThatDoNotFitDropTheUpload) {
  // Each row follows an accepted chunk of 400 bytes, so only offset 400 would fit; in the last one
  // 400 and 700 make 1100, above the total of 1000.
  struct Case {
    std::string st, arg, data;
    const char* why;
  } cases[] = {
      {"1", "OTHER|1000|400", std::string(400, 'x'), "another name"},
      {"1", "PARAM|1000|500", std::string(400, 'x'), "a gap"},
      {"1", "PARAM|1000|300", std::string(400, 'x'), "an overlap"},
      {"", "PARAM|1000|400", std::string(400, 'x'), "no code"},
      {"1", "PARAM|1000|400", std::string(700, 'x'), "more than announced"},
  };
  for (const auto& c : cases) {
    // Clear, Abort, Clear leads back to idle from every state: a running upload refuses the first
    // Clear until Abort has failed it.
    upload_.Clear();
    upload_.Abort();
    upload_.Clear();
    ASSERT_TRUE(upload_.Ask()) << c.why;
    upload_.Start();
    ASSERT_EQ(Pf("1", "PARAM|1000|0", std::string(400, 'x')).status, 1) << c.why;
    const Chunk r = Pf(c.st, c.arg, c.data);
    EXPECT_EQ(r.status, 15) << c.why;
    EXPECT_EQ(upload_.State(), kVepTransferFailed) << c.why;
    EXPECT_TRUE(upload_.Received().empty()) << c.why;
  }
}

TEST_F(TransferTest, UploadsNotAskedForOrTooLargeAreRefused) {
  // No operator request: nothing is kept, whatever the unit announces.
  EXPECT_EQ(Pf("1", "PARAM|67108864|0", "abc").status, 15);
  EXPECT_EQ(upload_.State(), kVepTransferIdle);
  EXPECT_TRUE(upload_.Received().empty());
  // Asked but not yet started by an exchange.
  upload_.Ask();
  // A refusal before Start leaves the request open, so the upload can still begin afterwards.
  EXPECT_EQ(Pf("1", "PARAM|3|0", "abc").status, 15);
  EXPECT_EQ(upload_.State(), kVepTransferAsked);
  // Started, but larger than the cap.
  upload_.Start();
  // The three bytes themselves would fit; one byte above the cap in the announced total is enough
  // to fail it.
  const std::string total = std::to_string(TVepParamUpload::kMaxUpload + 1);
  EXPECT_EQ(Pf("1", "PARAM|" + total + "|0", "abc").status, 15);
  EXPECT_EQ(upload_.State(), kVepTransferFailed);
  // A received file is not replaced by chunks nobody asked for.
  upload_.Clear();
  upload_.Ask();
  upload_.Start();
  ASSERT_EQ(Pf("4", "PARAM|3|0", "abc").status, 4);
  // Name, total and offset would suit a first chunk, but the state is tested first and the held
  // bytes are not touched.
  EXPECT_EQ(Pf("1", "PARAM|3|0", "xyz").status, 15);
  EXPECT_EQ(upload_.State(), kVepTransferDone);
  EXPECT_EQ(upload_.Received(), "abc");
}

TEST_F(TransferTest, OfferedFileIsFetchedToItsEnd) {
  ASSERT_TRUE(offer_.SetName("Offer.txt"));
  ASSERT_TRUE(offer_.Offer());
  EXPECT_EQ(offer_.Start(), "GF|Offer.txt|");
  const Chunk a = Gf("3", "Offer.txt|0|4");
  EXPECT_EQ(a.status, 1);
  EXPECT_EQ(a.data, "0123");
  EXPECT_EQ(a.arg, "Offer.txt|10|0|");
  const Chunk b = Gf("3", "offer.TXT|8|4");  // names compare without case
  EXPECT_EQ(b.status, 1);
  EXPECT_EQ(b.data, "89");
  const Chunk end = Gf("3", "Offer.txt|10|4");
  EXPECT_EQ(end.status, 4);
  EXPECT_EQ(end.data, "");
  EXPECT_EQ(end.arg, "Offer.txt|10|10|");
  EXPECT_EQ(Gf("3", "Offer.txt|0|0").status, 4);  // size 0
  EXPECT_EQ(Gf("4", "Offer.txt|10|4").status, 4);
  EXPECT_EQ(offer_.State(), kVepTransferDone);
}

TEST_F(TransferTest, OnlyTheOfferedFileIsServedAndOnlyWhileTheOfferStands) {
  // No offer: the unit's own code does not open one, nothing is read.
  Chunk r = Gf("3", "Config.ini|0|100");
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.data, "");
  EXPECT_EQ(r.arg, "");
  EXPECT_EQ(offer_.State(), kVepTransferIdle);
  // An offer of one file does not serve another.
  offer_.SetName("Offer.txt");
  offer_.Offer();
  EXPECT_EQ(Gf("3", "Offer.txt|0|4").status, 4);  // asked, not yet started
  offer_.Start();
  r = Gf("3", "Config.ini|0|100");
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.data, "");
  // The unit's failure code ends the offer.
  EXPECT_EQ(Gf("9", "Offer.txt|0|4").status, 4);
  EXPECT_EQ(offer_.State(), kVepTransferFailed);
  // A vanished file answers 2 with size 0.
  offer_.Clear();
  offer_.SetName("Gone.txt");
  offer_.Offer();
  offer_.Start();
  r = Gf("3", "Gone.txt|0|4");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.arg, "Gone.txt|0|0|");
}

TEST_F(TransferTest, OperatorActionsFollowTheStates) {
  EXPECT_FALSE(offer_.Offer());  // no name
  EXPECT_FALSE(offer_.Clear());
  EXPECT_FALSE(offer_.Abort());
  offer_.SetName("Offer.txt");
  EXPECT_TRUE(offer_.Offer());
  EXPECT_FALSE(offer_.SetName("Other.txt"));  // not while offered
  EXPECT_TRUE(offer_.Clear());
  EXPECT_EQ(offer_.Name(), "");
  // Clear has taken the offer back to idle, so there is nothing for Start to announce.
  EXPECT_EQ(offer_.Start(), "");
  EXPECT_FALSE(upload_.Clear());
  EXPECT_TRUE(upload_.Ask());
  EXPECT_FALSE(upload_.Ask());
  EXPECT_FALSE(upload_.Abort());
  upload_.Start();
  EXPECT_TRUE(upload_.Abort());
  EXPECT_EQ(upload_.State(), kVepTransferFailed);
  EXPECT_TRUE(upload_.Clear());
  EXPECT_EQ(upload_.State(), kVepTransferIdle);
}

}  // namespace
