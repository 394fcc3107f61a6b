// The publications' side of the VidUZ server's GET?: the publication nearest
// to the VidUZ session answers with its lines (vop_publication.h).
#include "remote/viduz/viduz_server.h"
#include "remote/vop/remote_vop_subsystem.h"
#include "remote/vop/vop_publication.h"

namespace {

class TVOPGetSource : public TVidUZGetSource {
 public:
  int AnswerGet(TNetSocket& session, bool first, int64_t acknowledged, int32_t max_lines,
                std::string& answer) override {
    auto* publication =
        NodCast<TNodRessVOPExport>(session.FindNode(TNodRessVOPExport::StaticClass()));
    if (publication == nullptr) return kNoPublication;
    // A peer's first GET? asks for a whole listing.
    if (first) publication->RequestBuildAll();
    const int result = publication->AnswerGet(acknowledged, answer, max_lines);
    return result == TNodRessVOPExport::kGetNothing ? kNoAnswer : result;
  }
};

TVOPGetSource g_source;

}  // namespace

void RegisterVOPGetSource() { SetVidUZGetSource(&g_source); }
