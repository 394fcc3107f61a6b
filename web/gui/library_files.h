// The WEB folder (":WEB", the root's third child) with the built-in library
// files and the picture library.
//
// Library files. "/WEB/LIB." + extension + "-" + file id names the node
// "LIB~" + extension with the file id as the page argument; the node answers
// the built-in file raw with its content code (and charset), a 28-day expiry
// and its change time as modification time, so browsers cache the files and
// revalidate them (304). An unknown id answers an empty body. Library nodes
// are served without log-in (view level 0).
//
// Picture library. "/VIL" + four digits names library picture n (1..574):
// VILPathArg turns the path into the argument of the "VIL~GIF" node, which
// answers the picture as a library file (always as image/gif). Argument 0 or
// 1 of that node is the picture browser page, whose filter lives in the
// session's variables.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tree/core/node.h"
#include "web/server/firewall.h"

class THTMLBuffer;

// The WEB folder: a firewall folder (its two levels guard what lies below)
// whose read level is 1 at each start.
class TNodFolderWEB : public TNodFolderFireWall {
  BRIXY_NOD_CLASS(TNodFolderWEB)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;

 protected:
  TNodFolderWEB() = default;

 private:
  TNod* vil_folder_ = nullptr;
};

// A node answering built-in files with one content code and charset.
class TNodVarLIB : public TNodMajor {
  BRIXY_NOD_CLASS(TNodVarLIB)

 public:
  int8_t ViewLevel() const override { return 0; }
  void HtmlPage(THTMLBuffer& page) override;
  void SetCodes(uint8_t content_code, uint8_t charset_code) {
    content_code_ = content_code;
    charset_code_ = charset_code;
  }
  uint8_t ContentCode() const { return content_code_; }
  uint8_t CharsetCode() const { return charset_code_; }

 protected:
  TNodVarLIB() = default;
  // The raw answer of built-in file id (nothing for an unknown id).
  void WriteLibFile(THTMLBuffer& page, uint32_t file_id);

 private:
  uint8_t content_code_ = 0;
  uint8_t charset_code_ = 0;
};

// The picture library "VIL~GIF".
class TNodVIL : public TNodVarLIB {
  BRIXY_NOD_CLASS(TNodVIL)

 public:
  void Action(int action) override;
  void HtmlPage(THTMLBuffer& page) override;

 protected:
  TNodVIL() = default;

 private:
  void WriteBrowserPage(THTMLBuffer& page);
};

// The process-wide references: the "VIL" folder and the "VIL~GIF" node of the
// WEB folder; nil while there is none.
TNod* VILFolder();
TNodVIL* VILNode();

// A path of exactly "/VIL" + four characters read as picture number n whose
// library entry has a file: arg becomes the file's position + 2.
bool VILPathArg(std::string_view path, int32_t& arg);

// The CSS size of a w x h picture shown at most m pixels wide and high,
// keeping its shape; empty when it fits (or its size is unknown).
std::string PictureFitCss(int32_t w, int32_t h, int32_t m);

// Enters the classes of this folder in the class-id factory and the WEB
// folder as the station's standard child class.
void RegisterWebGuiClasses();
