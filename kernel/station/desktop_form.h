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
// Main thread only.
#pragma once

#include <cstddef>
#include <vector>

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
  // A key for the window: true when it used it; false by default.
  virtual bool HandleKey(int key) {
    (void)key;
    return false;
  }

 protected:
  // Steps 4 and 5: call it from the most derived destructor.
  void Destroy() { Step(5); }

 private:
  void Run(int step);

  bool open_ = false;
  bool busy_ = false;
  bool destroyed_ = false;
};

// The open windows, in the order they opened; nil while none is open.
const std::vector<TWForm*>* OpenForms();
// Runs the step on every open window (the tick refreshes them with 2).
void RefreshAllForms(int step);
