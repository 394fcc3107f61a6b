// The flash store's file manager page: the list of stored files with a kind
// filter, upload of a file, export (download) of a file, and deletion of one
// file or of all deletable files after a confirmation.
//
// Every change (upload, delete, delete all) is taken only from a POST that
// carries the session's request token, by a user whose level reaches the
// store's edit level; a GET only lists and exports. Uploaded names are made
// safe for the store (FlashSafeFileName). The structure file in use and the
// start application are never deleted from the page.
#pragma once

#include <string>
#include <string_view>

class TNod;
class THTMLBuffer;
class TNodFlashDisk;

// The upload name as the store keeps it: blanks around it removed, every
// control character, blank and one of " * + / : < > ? \ | made '_', and the
// leading dots made '_' (no hidden or relative names); empty stays empty.
std::string FlashSafeFileName(std::string_view name);

// The page of a flash store node (arg 1 or 0: files; 9: the upload form).
void WriteFlashDiskPage(TNod& node, THTMLBuffer& page);

// Gives the flash store class its page (page registry).
void RegisterFlashPages();
