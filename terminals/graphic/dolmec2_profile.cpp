/*
 * Keeps the login codes of the users' profiles apart and finds the user a code belongs to. A code
 * set through the property table or through the users' terminal hook goes through SetCode, which
 * searches the users folder before it stores anything. The login lookup runs the same search under
 * stricter rules. The remaining fields say where the user lands after login; the property table
 * serves and bounds them, and the base class answers for the indexes the table lacks.
 */
#include "terminals/graphic/dolmec2_profile.h"

#include <algorithm>

#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "tree/users/user_terminals.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodDolmec2, TNodVarBoolean)

namespace {

constexpr uint8_t kFlags = kPropFlagsStored;

// Depth first over the users folder, in its order.
TNodUser* FindUser(TNod* node, int32_t code, const TNodDolmec2* except) {
  // A user node is tested but not descended into; other children are searched as folders. With
  // except set, disabled users count too, so their codes stay reserved; without it, the login
  // case, a disabled user is passed over and the search goes on.
  for (TNod* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (auto* user = NodCast<TNodUser>(child)) {
      TNodDolmec2* profile = TNodDolmec2::Of(user);
      if (profile != nullptr && profile != except && profile->Code() == code &&
          (except != nullptr || user->Enabled())) {
        return user;
      }
      continue;
    }
    if (TNodUser* user = FindUser(child, code, except)) return user;
  }
  return nullptr;
}

// Ties the users' layer to this profile class; a terminal node of another class is left alone by
// GiveCode.
class TDolmec2Terminals : public TUserTerminals {
 public:
  const TNodClass& TerminalClass() override { return TNodDolmec2::StaticClass(); }
  void GiveCode(TNod* terminal, int32_t code) override {
    if (auto* profile = NodCast<TNodDolmec2>(terminal)) profile->SetCode(code);
  }
};

}  // namespace

// Its own class id, so that a saved profile loads back as a profile (with
// id 0 it came back as a plain value and the user's code was lost).
void TNodDolmec2::Describe(TNodDescriptor& d) { NodDescribe(d, kVtBoolean, kClassIdDolmec2Profile); }

const TPropTable<TNodDolmec2>& TNodDolmec2::Props() {
  using P = TProps<TNodDolmec2>;
  using T = TNodDolmec2;
  using namespace virtual_prop_classes;
  // The code is a computed row because a write must pass the clamp and the duplicate check of
  // SetCode; a plain field row would skip both.
  static constexpr TPropRow<T> kRows[] = {
      P::Computed({kD2ProfPropCode, kVLong, kFlags, 0},
                  [](T& n, TVODRecord& rec) {
                    MakeValueLong(rec, n.code_);
                    return true;
                  },
                  [](T& n, int32_t, const TVODRecord& rec) {
                    n.SetCode(ValueAsLong(rec));
                    return true;
                  })
          .Named("Code"),
      P::Long({kD2ProfPropHomeScreen, kVLong, kFlags, 0}, &T::home_screen_, 0, 4).Named("HomeScreen"),
      P::Long({kD2ProfPropFilterScreen, kVLong, kFlags, 0}, &T::filter_screen_, 0, 3)
          .Named("FilterScreen"),
      P::String({kD2ProfPropSetPath, kVString, kFlags, 0}, &T::set_path_, 127).Named("SetPath"),
      P::String({kD2ProfPropZonePath, kVString, kFlags, 0}, &T::zone_path_, 127).Named("ZonePath"),
      P::Small({kD2ProfPropEquipID, kVSmall, kFlags, 0}, &T::equip_id_).Named("EquipID"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodDolmec2::Action(int action) {
  TNodVarBoolean::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

bool TNodDolmec2::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means the table has no such index, and the base class is asked. A row's own
  // answer is final, even when it is false.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodVarBoolean::GetProperty(index, rec);
}

bool TNodDolmec2::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodVarBoolean::SetProperty(index, rec);
}

TNodName TNodDolmec2::PropertyName(int32_t index) const { return TNodName(Props().Name(index)); }

TNodUser* TNodDolmec2::Owner() const { return NodCast<TNodUser>(Parent()); }

TNodDolmec2* TNodDolmec2::Of(TNod* user) {
  return user != nullptr
             ? NodCast<TNodDolmec2>(user->PropertyNodeOfClass(kUserPropTerminal, StaticClass()))
             : nullptr;
}

void TNodDolmec2::SetCode(int32_t code) {
  code = std::clamp(code, 0, kD2CodeMax);
  TNodFolderUser* users = TNodFolderUser::Instance();
  if (code != 0 && users != nullptr) {
    // With 1234 stored, asking for 5678 while another user holds it stores -1234. A login searches
    // positive codes, so this profile then matches none until a free code is set. The absolute
    // value keeps a second refusal from turning the code positive again.
    TNodUser* holder = FindUser(users, code, this);
    if (holder != nullptr && holder != Owner()) code = -std::abs(code_);
  }
  code_ = code;
}

TNodUser* TNodDolmec2::UserOfCode(int32_t code) {
  // Code 0 is a profile without login: it never opens a session.
  TNodFolderUser* users = TNodFolderUser::Instance();
  if (code <= 0 || users == nullptr) return nullptr;
  return FindUser(users, code, nullptr);
}

void InstallDolmec2Profiles() {
  // Static, so the registered pointer stays valid after this function returns.
  static TDolmec2Terminals terminals;
  SetUserTerminals(&terminals);
}
