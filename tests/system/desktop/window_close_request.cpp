// Kept apart from the tests: the X headers define macros (None, Status,
// Bool) that clash with other code.
#include "tests/system/desktop/window_close_request.h"

#include <X11/Xlib.h>

#include <cstdlib>

bool SendWindowCloseRequest(const std::string& display, const std::string& window) {
  const Window id = Window(std::strtoul(window.c_str(), nullptr, 10));
  if (id == 0) return false;
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = id;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(x, id, False, NoEventMask, &event);
  XSync(x, False);
  XCloseDisplay(x);
  return sent != 0;
}
