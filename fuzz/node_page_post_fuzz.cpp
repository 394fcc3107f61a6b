// Arbitrary bytes as the posted body of the generic node page, after the
// session's token: pairs naming any path (inside, above or beside the page
// node) with any value, then the page written from what was applied. Also
// the posted-key test over the same body.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "tree/core/root.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_session_store.h"
#include "web/toolkit/node_page.h"

namespace {

class TFuzzOwner : public TNodMajor {
  BRIXY_NOD_CLASS(TFuzzOwner)

 public:
  void Action(int action) override {
    TNodMajor::Action(action);
    if (action != kActCreate) return;
    DeclareProperty(1, TNodPropLong::StaticClass(), 0xB5, 0);
    DeclareProperty(2, TNodPropString::StaticClass(), 0xB5, 0);
    DeclareProperty(3, TNodPropBoolean::StaticClass(), 0xB5, 0);
    DeclareProperty(4, TNodPropDouble::StaticClass(), 0xB5, 0);
    DeclareProperty(5, TNodPropSmall::StaticClass(), 0xB5, 0);
    DeclareProperty(6, TNodPropBLOB::StaticClass(), 0xB5, 0);
  }
  TNodName PropertyName(int32_t index) const override {
    static const char* const names[] = {"", "A", "B", "C", "D", "E", "F"};
    return index >= 1 && index <= 6 ? names[index] : "";
  }

 protected:
  TFuzzOwner() = default;
};
BRIXY_NOD_CLASS_DEFINE(TFuzzOwner, TNodMajor)

struct TTree : TFuzzPageTree {
  TTree() {
    TNod* folder = root->AddChild(TNodFolder::StaticClass(), "F", false);
    owner = folder->AddChild(TFuzzOwner::StaticClass(), "Owner", false);
    root->AddChild(TFuzzOwner::StaticClass(), "Beside", false);
    Start();
  }
  TNod* owner = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TTree tree;
  THTMLBuffer page;
  StartTokenedPost(page, tree.root.get());
  page.AppendBytes(data, uint32_t(size));
  page.ScanRequest();
  std::string value;
  page.IsPosted(std::string(reinterpret_cast<const char*>(data), size < 20 ? size : 20), value);
  WriteGenericNodePage(*tree.owner, page);
  ClearScriptSlots();
  return 0;
}
