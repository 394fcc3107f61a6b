/*
 * Takes a window through its numbered steps, keeps the list of open windows and prints a window's
 * image to a file. A request passes the guards in Step, then Run marks the window busy and calls
 * the derived DoStep. Opening chains steps 0, 1 and 2; destroying goes through 4 before 5. Step 0
 * puts the window on the shared open list, step 4 takes it off, and RefreshAllForms walks that
 * list.
 */
#include "station/desktop_form.h"

#include <algorithm>
#include <memory>

#include "kernel/host/host_files.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/encodings.h"
#include "kernel/lib/product_names.h"

namespace {

// The print job's name, one field per language column.
constexpr std::string_view kPrintJobText = "Copie Ecran|||Copia Schermo|Impresion pantalla";

std::string TitleOrApplication(std::string_view title) {
  return std::string(title.empty() ? kProductName : title);
}

// Made when the first window opens, freed when the last one is destroyed.
std::unique_ptr<std::vector<TWForm*>>& OpenList() {
  static std::unique_ptr<std::vector<TWForm*>> list;
  return list;
}

void Remove(TWForm* form) {
  auto& list = OpenList();
  // The list may already be gone: step 5 of the last window frees it, and the base destructor then
  // calls here once more.
  if (!list) return;
  list->erase(std::remove(list->begin(), list->end(), form), list->end());
}

}  // namespace

TWForm::~TWForm() {
  // A derived class that did not destroy itself still leaves the list.
  Remove(this);
  if (OpenList() && OpenList()->empty()) OpenList().reset();
}

void TWForm::ShowForm() {
  Step(0);
  Show();
}

void TWForm::Run(int step) {
  busy_ = true;
  // Clears the flag even when DoStep throws; otherwise the window would stay busy and refuse steps
  // 1 to 4 from then on.
  struct TRelease {
    bool& flag;
    ~TRelease() { flag = false; }
  } release{busy_};
  DoStep(step);
}

void TWForm::Step(int step) {
  switch (step) {
    case 0: {
      if (open_) return;
      auto& list = OpenList();
      if (!list) list = std::make_unique<std::vector<TWForm*>>();
      // An earlier step 0 that threw leaves the window listed but not open, so opening it again
      // must not add it twice.
      if (std::find(list->begin(), list->end(), this) == list->end()) list->push_back(this);
      Run(0);
      open_ = true;
      Step(1);
      return;
    }
    case 1:
      if (!open_ || busy_) return;
      Run(1);
      Step(2);
      return;
    case 2:
    case 3:
      if (!open_ || busy_) return;
      Run(step);
      return;
    case 4:
      if (!open_ || busy_) return;
      Run(4);
      // Cleared only after the work, so DoStep(4) still sees an open window, while the busy flag
      // turns away steps asked for from inside it.
      open_ = false;
      Remove(this);
      return;
    case 5:
      if (destroyed_) return;
      // Set first, so a second request, even from inside step 4 or 5, ends at once. Step 4 does
      // nothing on a window already closed, but step 5 still runs.
      destroyed_ = true;
      Step(4);
      Run(5);
      Remove(this);
      if (OpenList() && OpenList()->empty()) OpenList().reset();
      return;
    default:
      return;
  }
}

void TWForm::PrintForm(std::string_view title) {
  if (desktop_ != nullptr && desktop_window_ != nullptr) {
    PrintDesktopWindow(*desktop_, *desktop_window_, title, PrintScale);
  }
}

const std::vector<TWForm*>* OpenForms() { return OpenList().get(); }

void RefreshAllForms(int step) {
  const std::vector<TWForm*>* list = OpenForms();
  if (list == nullptr) return;
  // A step may open or close windows: walk a copy, skipping the closed.
  const std::vector<TWForm*> forms = *list;
  for (TWForm* form : forms) {
    // Fetched anew for each window, since a step may have freed the list. The copied pointer is
    // only compared until it is found there, as its window may no longer exist.
    const std::vector<TWForm*>* now = OpenForms();
    if (now == nullptr) return;
    if (std::find(now->begin(), now->end(), form) != now->end()) form->Step(step);
  }
}

// ---- printing -------------------------------------------------------------------

std::string PrintJobTitle(std::string_view title) {
  return std::string(PickLangField(kPrintJobText)) + " " + TitleOrApplication(title);
}

std::string PrintHeaderLine(int32_t local_time, std::string_view title) {
  return FormatSecs(local_time, 2) + "   " + std::string(kProductName) + "   \"" +
         TitleOrApplication(title) + "\"";
}

bool PrintDesktopWindow(TDesktop& desktop, TDesktopWindow& window, std::string_view title,
                        TDesktopPrintScale scale) {
  TDesktopPrintJob job;
  job.Title = PrintJobTitle(title);
  job.Header = PrintHeaderLine(LocalNow(), title);
  job.Scale = scale;
  const std::string suggested =
      HostGetCwd() + "/" + StrAnsiToUtf8(TitleOrApplication(title)) + ".ps";
  const std::string path = desktop.AskFileName(job.Title, "PostScript file:", suggested);
  // No file was named: nothing is printed and no error box appears.
  if (path.empty()) return false;
  std::string error;
  if (desktop.PrintWindowImage(window, path, job, &error)) return true;
  desktop.ShowError(kProductName,
                    "The file " + StrUtf8ToAnsi(path) + " could not be written: " + error);
  return false;
}
