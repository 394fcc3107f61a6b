// TDesktop: the station's desktop windows as the platform gives them (a main
// window with its labels, the traffic-monitor window, question and error
// boxes), behind an interface that names no window library. The library's
// own code lives in kernel/host/linux/desktop_fltk.*; what the windows show
// is decided above, in station.
//
// Texts cross this interface as Windows-1252; the library side converts them.
// Handlers are called from inside Pump (or from the display's readiness on
// the event loop), on the main thread. A question box runs the event loop
// nested until it is answered, so ticks keep coming meanwhile; so does the
// box asking for a file name.
//
// Host contract: this header names no platform type.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Key codes of the windows' key handlers: only keys pressed with Control
// (and without Alt) are handed over, as kDesktopKeyCtrl plus the key's
// upper-case letter or digit. A handler answers true when it used the key.
inline constexpr int kDesktopKeyCtrl = 0x10000;
using TDesktopKeyHandler = std::function<bool(int key)>;

// A window of the desktop, as its owner names it to the desktop's
// operations (printing its image).
class TDesktopWindow {
 public:
  virtual ~TDesktopWindow() = default;
};

// How a window's image is sized on the page: pixels scaled from the
// screen's pixels per inch to the page's, scaled to fit the page, or pixel
// for pixel.
enum class TDesktopPrintScale : uint8_t { kProportional, kFitToPage, kNone };

// A window's image printed to a PostScript file: the job's title (the
// file's title comment) and the header line above the image.
struct TDesktopPrintJob {
  std::string Title;
  std::string Header;
  TDesktopPrintScale Scale = TDesktopPrintScale::kFitToPage;
};

// One line of a coloured list: its background (0xRRGGBB) and its text.
struct TDesktopLine {
  uint32_t Background = 0xFFFFFF;
  std::string Text;
};

// The traffic-monitor window: a tool panel (a filter field and four buttons)
// over a list of coloured lines.
class TDesktopMonitorView : public TDesktopWindow {
 public:
  struct THandlers {
    std::function<void()> Save;   // toggle
    std::function<void()> Clear;
    std::function<void()> Pause;  // toggle
    std::function<void()> Tcp;    // toggle
    // The filter field's text after each change (Windows-1252).
    std::function<void(const std::string&)> Filter;
    TDesktopKeyHandler Key;
  };
  virtual ~TDesktopMonitorView() = default;
  // Shows the window (again) and raises it.
  virtual void Show() = 0;
  virtual bool Shown() const = 0;
  // The list's inner height in pixels.
  virtual int ListHeight() const = 0;
  // Replaces the list's lines and shows the last one.
  virtual void SetLines(const std::vector<TDesktopLine>& lines) = 0;
  // The toggle buttons' states.
  virtual void SetToggles(bool save, bool pause, bool tcp) = 0;
};

class TDesktop {
 public:
  struct TMainHandlers {
    std::function<void()> OpenWeb;      // the logo's double-click
    std::function<void()> OpenMonitor;  // a label's double-click
    std::function<void()> Close;        // the window's close button
    TDesktopKeyHandler Key;
  };
  struct TMainTexts {
    std::string Caption;
    std::string Product;
    std::string Version1;
    std::string Version2;
    bool LogoShown = false;
    bool operator==(const TMainTexts&) const = default;
  };

  virtual ~TDesktop() = default;
  // A window's place on the screen.
  struct TPlace {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const TPlace&) const = default;
  };

  // Makes and shows the main window, at the place given (its width and
  // height stay the window's own), else where the display puts it.
  virtual void ShowMain(const TMainHandlers& handlers, const TPlace* place) = 0;
  // The main window, nil before it is shown.
  virtual TDesktopWindow* MainWindow() = 0;
  // Where the main window is now; false before it is shown.
  virtual bool MainPlace(TPlace& place) const = 0;
  virtual void SetMainTexts(const TMainTexts& texts) = 0;
  // A new, hidden traffic-monitor window.
  virtual std::unique_ptr<TDesktopMonitorView> CreateMonitor(
      const TDesktopMonitorView::THandlers& handlers) = 0;
  // A modal Yes/No box; Enter chooses the default button, Y and N their
  // buttons, closing the box answers No. False also when the loop stopped.
  virtual bool Ask(std::string_view caption, std::string_view text, bool default_yes) = 0;
  // A modal error box with an OK button.
  virtual void ShowError(std::string_view caption, std::string_view text) = 0;
  // A modal box asking for the name of a file to write: the caption, the
  // prompt above the name field, and the name the field starts with (all
  // of it selected, so typing replaces it). Enter or OK answers the name
  // in the field; Escape, Cancel or closing the box (or the loop stopping)
  // answers empty. File names cross as the file system spells them.
  virtual std::string AskFileName(std::string_view caption, std::string_view prompt,
                                  const std::string& suggested) = 0;
  // Prints the window's image to a PostScript file (made or emptied), on
  // one page: the header line in a 12-point font at 5, 10 and the image at
  // 10, page height / 40 (lower when the header line reaches further). The
  // page is ended and the file closed whatever happens while drawing.
  // False, with the reason in *error, when the file cannot be opened or
  // written (a file that could not be written whole is removed).
  virtual bool PrintWindowImage(TDesktopWindow& window, const std::string& path,
                                const TDesktopPrintJob& job, std::string* error) = 0;
  // Handles what the display has queued (events, redraws, the library's
  // timers). Called on every tick.
  virtual void Pump() = 0;
};
