// TWForm: the base of the station's desktop windows, with a lifecycle of
// numbered steps driven from the tick, and the list of open windows.
//
// Steps: 0 open (added to the open list, then step 1), 1 initialise (then
// step 2), 2 refresh, 3 other, 4 close (removed from the list), 5 destroy
// (step 4, then the window's own last work). Each step but 0 and 5 runs only
// while the window is open and none of its steps is running, so a step asked
// for from inside another (a question box runs the loop) is ignored.
//
// A window that is destroyed runs steps 4 and 5 from its own destructor
// (the derived class calls Destroy), so its DoStep still reaches it.
//
// Printing a window: there is no printer on this host, so the window's
// image goes to a PostScript file that the user names in a box titled with
// the job's title (it suggests the title's name in the present directory).
// A file that cannot be written is told in an error box.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/host/desktop_host.h"

class TWForm {
 public:
  TWForm() = default;
  virtual ~TWForm();
  TWForm(const TWForm&) = delete;
  TWForm& operator=(const TWForm&) = delete;

  void Step(int step);
  bool IsOpen() const { return open_; }
  bool IsBusy() const { return busy_; }

  // The window's own work for a step; nothing by default.
  virtual void DoStep(int step) { (void)step; }
  // Step 0, then the window shows itself.
  void ShowForm();
  virtual void Show() {}
  // The window moved; nothing by default.
  virtual void Moved() {}
  // A key for the window (kDesktopKeyCtrl and a letter): true when it used
  // it; false by default.
  virtual bool HandleKey(int key) {
    (void)key;
    return false;
  }
  // The window on the desktop that shows this one; nil (the default)
  // without a display, when PrintForm does nothing.
  void AttachDesktop(TDesktop* desktop, TDesktopWindow* window) {
    desktop_ = desktop;
    desktop_window_ = window;
  }
  // Prints the window's image, the job titled with the title (the
  // application's title when empty).
  virtual void PrintForm(std::string_view title);
  TDesktopPrintScale PrintScale = TDesktopPrintScale::kFitToPage;

 protected:
  // Steps 4 and 5: call it from the most derived destructor.
  void Destroy() { Step(5); }

 private:
  void Run(int step);

  bool open_ = false;
  bool busy_ = false;
  bool destroyed_ = false;
  TDesktop* desktop_ = nullptr;
  TDesktopWindow* desktop_window_ = nullptr;
};

// The print job's title: the current language's field of "Copie Ecran|||
// Copia Schermo|Impresion pantalla", a blank and the title (the
// application's title when empty).
std::string PrintJobTitle(std::string_view title);
// The header line over the printed image: the date and time (format 2),
// three blanks, the application's title, three blanks and the title (the
// application's title when empty) in double quotes.
std::string PrintHeaderLine(int32_t local_time, std::string_view title);
// Prints a desktop window's image to the file named in a box; an error
// box tells why a file could not be written. True when a file was written.
bool PrintDesktopWindow(TDesktop& desktop, TDesktopWindow& window, std::string_view title,
                        TDesktopPrintScale scale = TDesktopPrintScale::kFitToPage);

// The open windows, in the order they opened; nil while none is open.
const std::vector<TWForm*>* OpenForms();
// Runs the step on every open window (the tick refreshes them with 2).
void RefreshAllForms(int step);
