// The station texts: identity, label, URL, e-mail address and password,
// help link, and the settings of the hosted JSON-service server. They are
// process-wide values: the System node serves them as its properties, the
// configuration store sets the identity and the label, and they survive a
// rebuild of the tree (except the identity and the URL, which the kernel
// reset empties before each build).
//
// Every setter applies the text's own rule and limit and answers whether the
// stored value changed, so that the caller announces only real changes.
//
// The e-mail password is a secret: it is written here and read only by the
// code that logs in to a mail server (MailPassword). Nothing shows it; the
// System node serves it as an empty text (see TNodPropSecretString).
//
// Main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr size_t kIdentityMax = 63;
inline constexpr size_t kLabelMax = 31;
inline constexpr size_t kStationTextMax = 63;  // URL, e-mail, password, help link
inline constexpr size_t kRootPathMax = 255;    // hosted server address and directory

inline constexpr std::string_view kDefaultHelpLink = "https://help.brixy-data.example/";
inline constexpr std::string_view kDefaultRootPath = "https://ria.brixy-data.example/";
inline constexpr std::string_view kDefaultHostingRootDir = "/web/ria";

// The identity as stored: every double quote removed, cut to 63.
std::string CleanIdentityText(std::string_view text);
// The label as stored: control characters removed, blanks turned into "_",
// cut to 31.
std::string CleanLabelText(std::string_view text);

class TStationTexts {
 public:
  TStationTexts() = default;
  TStationTexts(const TStationTexts&) = delete;
  TStationTexts& operator=(const TStationTexts&) = delete;

  const std::string& Identity() const { return identity_; }
  const std::string& Label() const { return label_; }
  const std::string& URL() const { return url_; }
  const std::string& Mail() const { return mail_; }
  // For the mail client only; never shown.
  const std::string& MailPassword() const { return mail_password_; }
  const std::string& HelpLink() const { return help_link_; }
  const std::string& RootPath() const { return root_path_; }
  const std::string& HostingRootDir() const { return hosting_root_dir_; }
  bool AutoLanguage() const { return auto_language_; }
  bool OnPremisesEnabled() const { return on_premises_; }

  bool SetIdentity(std::string_view text);
  bool SetLabel(std::string_view text);
  bool SetURL(std::string_view text);
  bool SetMail(std::string_view text);
  bool SetMailPassword(std::string_view text);
  bool SetHelpLink(std::string_view text);
  bool SetRootPath(std::string_view text);
  bool SetHostingRootDir(std::string_view text);
  bool SetAutoLanguage(bool on);
  bool SetOnPremisesEnabled(bool on);

  // Before each build of the tree: the identity and the URL are emptied.
  void ResetForRebuild();
  // Every value back to its start value (tests).
  void ResetAll();

 private:
  std::string identity_;
  std::string label_;
  std::string url_;
  std::string mail_;
  std::string mail_password_;
  std::string help_link_{kDefaultHelpLink};
  std::string root_path_{kDefaultRootPath};
  std::string hosting_root_dir_{kDefaultHostingRootDir};
  bool auto_language_ = false;
  bool on_premises_ = false;
};

// The station's texts.
TStationTexts& StationTexts();

// Makes the kernel reset (KernelReset) empty the identity and the URL. The
// System node installs it when it is made; calling it again changes nothing.
void InstallStationTextsResetHook();
