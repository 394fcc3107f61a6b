// The flash store's file manager page ("Disk Management"), by the request's
// argument: 1 (or 0) the list of stored files with a kind filter, upload,
// export and deletion; 2 the configuration files (which one is in use, which
// one the next start will use, its label and comment, restart with
// another); 3 the same with upload, export and deletion of configuration
// files and an editable label and comment; 4 the restart notice; 6 and 9
// the upload forms of a configuration file and of a file.
//
// Every change (upload, delete, delete all, label, comment, restart with
// another file) is taken only from a POST that carries the session's
// request token, by an installer (level 3) whose level reaches the store's
// edit level; a GET only lists, selects a file for the panel and exports.
// Face 3's label and comment are written into the stored configuration file
// (its tags rewritten, the rest kept byte for byte, the result read back
// before the store replaces the file); a damaged or foreign file is refused
// and kept as it was, with an error on the page.
// Export answers only installers: the files hold the station's settings. The restart
// notice restarts the station only after such a POST. Uploaded names are
// made safe for the store (FlashSafeFileName). The structure file in use and
// the start application are never deleted from the page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TNod;
class THTMLBuffer;
class TNodFlashDisk;

// The upload name as the store keeps it: blanks around it removed, every
// control character, blank and one of " * + / : < > ? \ | made '_', and the
// leading dots made '_' (no hidden or relative names); empty stays empty.
std::string FlashSafeFileName(std::string_view name);

// Faces of the page.
inline constexpr int32_t kFlashFaceFiles = 1;
inline constexpr int32_t kFlashFaceConfig = 2;
inline constexpr int32_t kFlashFaceAdvanced = 3;
inline constexpr int32_t kFlashFaceRestart = 4;
inline constexpr int32_t kFlashFaceConfigUpload = 6;
inline constexpr int32_t kFlashFaceUpload = 9;

// The page of a flash store node.
void WriteFlashDiskPage(TNod& node, THTMLBuffer& page);

// The tab bar shared by the store's page and the configuration node's page:
// "Parametering" (store, 2), "Paramétrage avancé" (store, 3), "Config.ini"
// (configuration node, 0) and "Files" (store, 1); active is the face shown
// (0: the configuration node's tab). A nil node leaves its tabs out.
void WriteDiskManagementTabs(THTMLBuffer& page, const TNod* store, const TNod* config,
                             int32_t active);

// The two sections of the configuration faces, written on the page:
// the list of configuration files (face 3 also lists "BAK" files and shows
// export and delete), and the panel of the selected file (label, comment,
// restart button; editable: fields that post). error: 0 none, 2 not a
// configuration file, 4 data error, 5 bad file name, 6 no room;
// error_text, when given, is shown in place of the error's own text (the
// file and the room of an upload that did not fit).
void HtmlConfigList(THTMLBuffer& page, TNodFlashDisk& store, std::string_view selected,
                    bool advanced, bool editable);
void HtmlConfigPanel(THTMLBuffer& page, TNodFlashDisk& store, bool busy, int error, bool editable,
                     std::string_view comment, std::string_view label, std::string_view selected,
                     bool advanced, std::string_view error_text = {});

// Gives the flash store class its page (page registry).
void RegisterFlashPages();
