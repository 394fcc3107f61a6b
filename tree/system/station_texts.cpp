/*
 * Keeps the station's texts and switches in one object made on first use. A text setter cleans or
 * cuts its input and hands the result to Assign, which stores it only if it differs and reports
 * that. Once installed, the reset hook links the kernel reset to ResetForRebuild.
 */
#include "tree/system/station_texts.h"

#include "kernel/host/kernel_state.h"
#include "kernel/lib/text_ops.h"

namespace {

// The comparison sees the text after its rule was applied: 300 letters cut to 63 equal the 63
// already stored, so the answer is false.
bool Assign(std::string& field, std::string value) {
  if (field == value) return false;
  field = std::move(value);
  return true;
}

// The kernel hook carries no object, so this goes through the shared one.
void ResetHook() { StationTexts().ResetForRebuild(); }

}  // namespace

std::string CleanIdentityText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '"') out.push_back(c);
  }
  if (out.size() > kIdentityMax) out.resize(kIdentityMax);
  return out;
}

std::string CleanLabelText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Where char is signed, bytes from 128 up would be negative and be dropped as controls below.
    const auto u = static_cast<unsigned char>(c);
    // A tab is dropped, not turned into "_": "a\tb c" becomes "ab_c".
    if (u < 32) continue;
    out.push_back(u == 32 ? '_' : c);
  }
  if (out.size() > kLabelMax) out.resize(kLabelMax);
  return out;
}

bool TStationTexts::SetIdentity(std::string_view text) {
  return Assign(identity_, CleanIdentityText(text));
}
bool TStationTexts::SetLabel(std::string_view text) { return Assign(label_, CleanLabelText(text)); }
bool TStationTexts::SetURL(std::string_view text) { return Assign(url_, Cut(text, kStationTextMax)); }
bool TStationTexts::SetMail(std::string_view text) {
  return Assign(mail_, Cut(text, kStationTextMax));
}
bool TStationTexts::SetMailPassword(std::string_view text) {
  return Assign(mail_password_, Cut(text, kStationTextMax));
}
bool TStationTexts::SetHelpLink(std::string_view text) {
  return Assign(help_link_, Cut(text, kStationTextMax));
}
bool TStationTexts::SetRootPath(std::string_view text) {
  return Assign(root_path_, Cut(text, kRootPathMax));
}
bool TStationTexts::SetHostingRootDir(std::string_view text) {
  return Assign(hosting_root_dir_, Cut(text, kRootPathMax));
}

bool TStationTexts::SetAutoLanguage(bool on) {
  if (auto_language_ == on) return false;
  auto_language_ = on;
  return true;
}

bool TStationTexts::SetOnPremisesEnabled(bool on) {
  if (on_premises_ == on) return false;
  on_premises_ = on;
  return true;
}

void TStationTexts::ResetForRebuild() {
  identity_.clear();
  url_.clear();
}

void TStationTexts::ResetAll() {
  identity_.clear();
  label_.clear();
  url_.clear();
  mail_.clear();
  mail_password_.clear();
  // These three restart from the same defaults as the member initializers in the header, so change
  // both together.
  help_link_ = kDefaultHelpLink;
  root_path_ = kDefaultRootPath;
  hosting_root_dir_ = kDefaultHostingRootDir;
  auto_language_ = false;
  on_premises_ = false;
}

TStationTexts& StationTexts() {
  static TStationTexts texts;
  return texts;
}

void InstallStationTextsResetHook() { SetKernelResetHook(&ResetHook); }
