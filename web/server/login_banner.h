// TLoginBanner: the GUI's pieces of the login page's banner, which the
// server cannot call (the GUI is built on it).
//
// Contract. The GUI registers one implementation with its pages
// (SetLoginBanner); LoginBanner() is nil while none is registered, and the
// banner then has the built-in title background alone. Both write into the
// login page they are handed.
// - WriteSkinTitle: the active skin's title background and picture, written
//   as the rest of a style attribute and closing the tag (as
//   WriteTitleFrameBody does);
// - WriteLogoPanel: the logo panel on the right (WriteLogoFrame).
#pragma once

class THTMLBuffer;

class TLoginBanner {
 public:
  virtual ~TLoginBanner() = default;
  virtual void WriteSkinTitle(THTMLBuffer& page) = 0;
  virtual void WriteLogoPanel(THTMLBuffer& page) = 0;
};

void SetLoginBanner(TLoginBanner* banner);
TLoginBanner* LoginBanner();
