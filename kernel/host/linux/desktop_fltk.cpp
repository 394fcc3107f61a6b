/*
 * Draws the main window, the monitor window and the modal boxes with FLTK on an X display, and
 * prints window images as PostScript. CreateFltkDesktop opens the display, hands it to the toolkit
 * and watches its connection on the host loop, so window events are handled by Fl::check calls
 * from that loop. A modal box runs the same loop nested until it has an answer. Control keys pass
 * through a list of registered windows before the toolkit's own dispatch; an entry points into its
 * owner, so it has to be removed before that owner goes.
 */
#include "kernel/host/linux/desktop_fltk.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Browser_.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_PostScript.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Toggle_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "kernel/lib/encodings.h"

namespace {

std::string Utf8(std::string_view text) { return StrAnsiToUtf8(text); }

// CR LF and lone CR become LF, as the toolkit breaks lines on LF.
std::string Lines(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      // Skips the LF of a CR LF pair, so "a CR LF b CR c" gives "a LF b LF c", one break each. An
      // LF without a CR before it is copied as it is.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The windows whose keys go to a key handler first (see DispatchEvent).
struct TKeyWindow {
  // Neither pointer is owned. Handler points at the Key member inside the owner's handlers, so a
  // handler assigned there later is used without registering again.
  Fl_Window* Window;
  const TDesktopKeyHandler* Handler;
};
std::vector<TKeyWindow>& KeyWindows() {
  static std::vector<TKeyWindow> windows;
  return windows;
}
void AddKeyWindow(Fl_Window* window, const TDesktopKeyHandler* handler) {
  KeyWindows().push_back({window, handler});
}
void RemoveKeyWindow(Fl_Window* window) {
  auto& list = KeyWindows();
  // Removes each entry of the window; a window that was not registered changes nothing.
  list.erase(std::remove_if(list.begin(), list.end(),
                            [window](const TKeyWindow& k) { return k.Window == window; }),
             list.end());
}

// Every event passes here first: a key pressed with Control (without Alt)
// in one of the key windows goes to its handler before any widget of the
// window (the focused field included) sees it.
int DispatchEvent(int event, Fl_Window* window) {
  if (event == FL_KEYBOARD && window != nullptr && Fl::event_state(FL_CTRL) &&
      !Fl::event_state(FL_ALT)) {
    // Registered windows are top-level ones, so an event for a subwindow is looked up by its
    // topmost parent.
    Fl_Window* top = window->top_window() != nullptr ? window->top_window() : window;
    const int key = Fl::event_key();
    int code = 0;
    // The toolkit names letter keys by their lower-case character; the handler gets upper case, so
    // Control and "c" arrive as kDesktopKeyCtrl + 67. Keys other than letters and digits leave
    // code at 0 and go straight to the toolkit.
    if (key >= 'a' && key <= 'z') code = key - 'a' + 'A';
    if (key >= '0' && key <= '9') code = key;
    // While another window is modal, the shortcuts of this one stay off.
    if (code != 0 && (Fl::modal() == nullptr || Fl::modal() == top)) {
      for (const TKeyWindow& k : KeyWindows()) {
        if (k.Window != top || k.Handler == nullptr || !*k.Handler) continue;
        // A copy: the handler may run a nested loop that closes the window.
        const TDesktopKeyHandler handler = *k.Handler;
        // The handler may add or remove key windows, so the list is not walked any further after
        // it ran: true ends the event here, false leaves the loop and lets the toolkit have the
        // key.
        if (handler(kDesktopKeyCtrl + code)) return 1;
        break;
      }
    }
  }
  // This is the toolkit's own dispatch. Calling Fl::handle instead would come back into this
  // function.
  return Fl::handle_(event, window);
}

Fl_Color Rgb(uint32_t rgb) {
  // Takes red from the high byte of 0xRRGGBB: 0x004080 gives 0, 64, 128.
  return fl_rgb_color(uchar((rgb >> 16) & 0xFF), uchar((rgb >> 8) & 0xFF), uchar(rgb & 0xFF));
}

// A box whose double-click runs a handler.
class TClickBox : public Fl_Box {
 public:
  TClickBox(int x, int y, int w, int h) : Fl_Box(x, y, w, h) {}
  std::function<void()> OnDoubleClick;

  int handle(int event) override {
    if (event == FL_PUSH) {
      if (Fl::event_clicks() > 0 && OnDoubleClick) {
        // Cleared so that code run by the handler does not take the same press for another
        // double-click.
        Fl::event_clicks(0);
        // A copy: the handler may replace the box's handlers.
        std::function<void()> handler = OnDoubleClick;
        handler();
      }
      // Takes single presses too, whether or not a handler is set.
      return 1;
    }
    return Fl_Box::handle(event);
  }
};

// The list of coloured lines: fixed items of 13 pixels, the text at 2, 1.
class TLineList : public Fl_Browser_ {
 public:
  static constexpr int kItemHeight = 13;

  TLineList(int x, int y, int w, int h) : Fl_Browser_(x, y, w, h) {
    box(FL_FLAT_BOX);
    color(FL_WHITE);
    textfont(FL_HELVETICA);
    textsize(10);
    has_scrollbar(Fl_Browser_::BOTH);
  }

  // The browser knows its items as pointers into lines_, and refilling the vector makes the old
  // ones invalid. new_list makes it forget them, so it has to come after the refill and before
  // anything that lets the browser use an item.
  void SetLines(const std::vector<TDesktopLine>& lines) {
    lines_.clear();
    lines_.reserve(lines.size());
    for (const TDesktopLine& line : lines) lines_.push_back({line.Background, Utf8(line.Text)});
    new_list();
    // Scrolls the last line into view; an empty list has none.
    if (!lines_.empty()) display(&lines_.back());
    redraw();
  }
  // Takes off the box's border but not a horizontal scroll bar. The flat box has no border, so a
  // list 390 pixels high gives 390, room for 30 items.
  int InnerHeight() const { return std::max(0, h() - Fl::box_dh(box())); }

 protected:
  void* item_first() const override { return lines_.empty() ? nullptr : Item(0); }
  void* item_last() const override { return lines_.empty() ? nullptr : Item(lines_.size() - 1); }
  // Neighbours are found by position in the vector; a null pointer tells the browser that the walk
  // is over, here and in item_prev.
  void* item_next(void* item) const override {
    const size_t i = Index(item) + 1;
    return i < lines_.size() ? Item(i) : nullptr;
  }
  void* item_prev(void* item) const override {
    const size_t i = Index(item);
    return i > 0 ? Item(i - 1) : nullptr;
  }
  int item_height(void*) const override { return kItemHeight; }
  int item_width(void* item) const override {
    // fl_width measures in the current font, so the list's own font is set first. The 4 pixels
    // added are 2 on either side of the text.
    fl_font(textfont(), textsize());
    return int(fl_width(static_cast<const TDesktopLine*>(item)->Text.c_str())) + 4;
  }
  void item_draw(void* item, int x, int y, int w, int h) const override {
    const auto* line = static_cast<const TDesktopLine*>(item);
    fl_color(Rgb(line->Background));
    // Starts 2 pixels left of the item and is 2 wider, so the right edge stays at x + w. The text
    // is placed by its baseline: height less descent brings its top to y + 1.
    fl_rectf(x - 2, y, w + 2, h);
    fl_color(FL_BLACK);
    fl_font(textfont(), textsize());
    fl_draw(line->Text.c_str(), x + 2, y + 1 + fl_height() - fl_descent());
  }

 private:
  // The toolkit passes items as plain void pointers; the const is cast away for that alone, as the
  // methods here read items through const pointers.
  void* Item(size_t i) const { return const_cast<TDesktopLine*>(&lines_[i]); }
  // Holds just for a pointer that Item gave since the last SetLines.
  size_t Index(void* item) const { return size_t(static_cast<const TDesktopLine*>(item) - lines_.data()); }

  std::vector<TDesktopLine> lines_;
};

// The toolkit keeps the label and tooltip pointers: their texts live here.
struct TKeptText {
  // Assigning a new text may move the characters, so the label has to be set again after each
  // change.
  std::string text;
  const char* c_str() const { return text.c_str(); }
};

// The monitor window: a tool bar above the list of lines. The window owns its widgets, so the raw
// pointers here are good as long as window_ is. The handlers are copied in and looked up at the
// moment of a click or an edit; an empty one is skipped.
class TFltkMonitorView final : public TDesktopMonitorView {
 public:
  explicit TFltkMonitorView(const THandlers& handlers) : handlers_(handlers) {
    window_ = std::make_unique<Fl_Double_Window>(640, 420);
    title_.text = "Monitor";
    window_->label(title_.c_str());
    // "ToolPanel": the filter field and the tool bar "MonitorToolBar".
    auto* panel = new Fl_Group(0, 0, 640, 30);
    panel->box(FL_UP_BOX);
    filter_ = new Fl_Input(4, 4, 70, 22);
    filter_hint_.text = Utf8("Filtre Num\xE9ro CV");
    filter_->tooltip(filter_hint_.c_str());
    // Runs the callback at each edit of the field, without waiting for Enter; the handler gets the
    // whole text, turned back from UTF-8.
    filter_->when(FL_WHEN_CHANGED);
    filter_->callback(
        [](Fl_Widget* w, void* data) {
          auto* self = static_cast<TFltkMonitorView*>(data);
          if (self->handlers_.Filter) {
            self->handlers_.Filter(StrUtf8ToAnsi(static_cast<Fl_Input*>(w)->value()));
          }
        },
        this);
    // The buttons are 52 wide with a gap of 4, so each starts 56 further right: 80, 136, 192, 248,
    // and the filler box at 304.
    save_ = Tool<Fl_Toggle_Button>(80, "Save", "Save Monitor", &THandlers::Save);
    clear_ = Tool<Fl_Button>(136, "Clear", "Clear Monitor", &THandlers::Clear);
    pause_ = Tool<Fl_Toggle_Button>(192, "Stop", "Stop Monitor", &THandlers::Pause);
    tcp_ = Tool<Fl_Toggle_Button>(248, "TCP", "TCP Monitor", &THandlers::Tcp);
    auto* rest = new Fl_Box(304, 4, 330, 22);
    // The empty box takes up the change in width, so the field and the buttons keep their size
    // when the window is resized.
    panel->resizable(rest);
    // Makes the window the current group again; without it the list would become a child of the
    // panel.
    panel->end();
    // "PageControl1" with the list filling it, without border.
    list_ = new TLineList(0, 30, 640, 390);
    // The list takes the change in height, so the panel stays 30 pixels high.
    window_->resizable(list_);
    window_->end();
    AddKeyWindow(window_.get(), &handlers_.Key);
  }
  ~TFltkMonitorView() override {
    // The key list points at the window and at handlers_.Key, so the entry goes before either
    // does.
    RemoveKeyWindow(window_.get());
    window_->hide();
    // Destroyed here by hand: the members declared after window_, the label texts and button slots
    // among them, would otherwise go first, while widgets still point at them.
    window_.reset();
  }

  void Show() override {
    window_->show();
    window_->take_focus();
  }
  // The toolkit still counts an iconified window as shown but not as visible, so it gives false
  // here.
  bool Shown() const override { return window_->shown() && window_->visible(); }
  int ListHeight() const override { return list_->InnerHeight(); }
  void SetLines(const std::vector<TDesktopLine>& lines) override { list_->SetLines(lines); }
  void SetToggles(bool save, bool pause, bool tcp) override {
    // Setting a value does not run the button's callback, so the state can be brought into line
    // without calling the handlers back.
    save_->value(save ? 1 : 0);
    pause_->value(pause ? 1 : 0);
    tcp_->value(tcp ? 1 : 0);
  }
  Fl_Window* Window() const { return window_.get(); }

 private:
  // Makes a button and ties it to one handler by a pointer to member. One callback thus serves the
  // four: its data is a TSlot, from which it picks the field of handlers_ to call.
  template <class Button>
  Button* Tool(int x, const char* label, const char* hint, std::function<void()> THandlers::*which) {
    auto* button = new Button(x, 4, 52, 22, label);
    button->tooltip(hint);
    button->box(FL_THIN_UP_BOX);
    button->down_box(FL_THIN_DOWN_BOX);
    button->clear_visible_focus();
    handler_slots_.push_back({this, which});
    // The slots never move once all four exist: reserved below.
    button->callback(
        [](Fl_Widget*, void* data) {
          auto* slot = static_cast<TSlot*>(data);
          const std::function<void()>& handler = slot->self->handlers_.*(slot->which);
          if (handler) handler();
        },
        &handler_slots_.back());
    return button;
  }

  struct TSlot {
    TFltkMonitorView* self;
    std::function<void()> THandlers::*which;
  };

  THandlers handlers_;
  std::unique_ptr<Fl_Double_Window> window_;
  TKeptText title_;
  TKeptText filter_hint_;
  Fl_Input* filter_ = nullptr;
  Fl_Button* save_ = nullptr;
  Fl_Button* clear_ = nullptr;
  Fl_Button* pause_ = nullptr;
  Fl_Button* tcp_ = nullptr;
  TLineList* list_ = nullptr;
  // Reserved in the initializer, which runs before the constructor's body adds the slots. A fifth
  // button needs a larger number here: if the vector grew, the earlier buttons would keep pointers
  // to freed slots.
  std::vector<TSlot> handler_slots_ = [] {
    std::vector<TSlot> v;
    v.reserve(4);
    return v;
  }();
};

class TFltkDesktop final : public TDesktop {
 public:
  TFltkDesktop(THostLoop& loop, int fd) : loop_(loop), fd_(fd) {
    Fl::scheme("gtk+");
    // The scheme and the dispatch function belong to the whole toolkit, not to this object; the
    // destructor takes the dispatch function out again.
    Fl::event_dispatch(DispatchEvent);
  }
  ~TFltkDesktop() override {
    Fl::event_dispatch(nullptr);
    if (main_) RemoveKeyWindow(main_.get());
    // Closed before the label texts, which are declared after main_ and would otherwise be
    // destroyed first. The flush then sends the closing to the display while the connection is
    // still served.
    main_.reset();
    Fl::flush();
    if (fd_ >= 0) loop_.Unwatch(fd_);
  }

  void ShowMain(const TMainHandlers& handlers, const TPlace* place) override {
    handlers_ = handlers;
    // A second call replaces the window, so its key entry goes before the assignment below
    // destroys it.
    if (main_) RemoveKeyWindow(main_.get());
    // Of the place, just Left and Top count; the size is fixed. Without a place the window manager
    // chooses the position.
    main_ = place != nullptr ? std::make_unique<Fl_Double_Window>(place->Left, place->Top, 380, 110)
                             : std::make_unique<Fl_Double_Window>(380, 110);
    main_->color(FL_WHITE);
    main_->callback(
        [](Fl_Widget*, void* data) {
          // Escape does not close the main window; its close button asks.
          if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
          // This callback replaces the toolkit's default, which would hide the window; the Close
          // handler decides what happens.
          auto* self = static_cast<TFltkDesktop*>(data);
          if (self->handlers_.Close) self->handlers_.Close();
        },
        this);
    logo_ = new TClickBox(10, 10, 110, 90);
    logo_->box(FL_FLAT_BOX);
    logo_->color(fl_rgb_color(0, 64, 128));
    logo_->labelcolor(FL_WHITE);
    logo_->labelfont(FL_HELVETICA_BOLD_ITALIC);
    logo_->labelsize(26);
    logo_->label("brixy");
    logo_->OnDoubleClick = [this] {
      if (handlers_.OpenWeb) handlers_.OpenWeb();
    };
    logo_->hide();
    product_ = Label(10, 18, 16, FL_HELVETICA_BOLD);
    version1_ = Label(45, 44, 14, FL_HELVETICA);
    version2_ = Label(68, 44, 14, FL_HELVETICA);
    main_->end();
    AddKeyWindow(main_.get(), &handlers_.Key);
    main_->show();
    // Called directly, because SetMainTexts returns early for unchanged texts and a rebuilt window
    // would be left without labels.
    ApplyTexts();
  }

  // main_ref_ stands for the window by its address alone; WindowOf turns it back into the
  // toolkit's window.
  TDesktopWindow* MainWindow() override { return main_ ? &main_ref_ : nullptr; }

  bool MainPlace(TPlace& place) const override {
    if (!main_ || !main_->shown()) return false;
    place = {main_->x(), main_->y(), main_->w(), main_->h()};
    return true;
  }

  void SetMainTexts(const TMainTexts& texts) override {
    if (texts == texts_) return;
    texts_ = texts;
    ApplyTexts();
  }

  std::unique_ptr<TDesktopMonitorView> CreateMonitor(
      const TDesktopMonitorView::THandlers& handlers) override {
    return std::make_unique<TFltkMonitorView>(handlers);
  }

  bool Ask(std::string_view caption, std::string_view text, bool default_yes) override {
    // Closing the box or stopping the loop gives false even when default_yes is set; the default
    // chooses which button has the focus and takes Enter.
    return RunBox(caption, text, true, default_yes) == 1;
  }

  void ShowError(std::string_view caption, std::string_view text) override {
    RunBox(caption, text, false, true);
  }

  std::string AskFileName(std::string_view caption, std::string_view prompt,
                          const std::string& suggested) override {
    // Title and label are declared before the box, so they outlive it; the toolkit keeps pointers
    // to both.
    const std::string title = Utf8(caption);
    const std::string label = Utf8(prompt);
    TBoxWindow box(460, 110, title.c_str(), false);
    auto* text = new Fl_Box(15, 10, 430, 20, label.c_str());
    text->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    text->labelsize(14);
    box.add(text);
    auto* name = new Fl_Input(15, 34, 430, 26);
    name->value(suggested.c_str());
    box.add(name);
    Button(230, 72, "OK", true, box, 1);
    Button(340, 72, "Cancel", false, box, 0);
    box.end();
    box.set_modal();
    box.show();
    name->take_focus();
    // Puts the cursor at the end and the mark at 0, which selects the whole name, so typing
    // replaces it.
    name->position(name->size(), 0);
    // The nested run keeps serving the display connection, which is how the box gets its keys and
    // clicks.
    loop_.RunUntil([&] { return box.answer >= 0 || !box.shown(); });
    // An empty string stands for Cancel, a closed box and a stopped loop, and also for OK on an
    // empty field.
    const std::string chosen = box.answer == 1 ? std::string(name->value()) : std::string();
    box.hide();
    Fl::flush();
    return chosen;
  }

  bool PrintWindowImage(TDesktopWindow& window, const std::string& path,
                        const TDesktopPrintJob& job, std::string* error) override {
    auto fail = [error](std::string text) {
      if (error != nullptr) *error = std::move(text);
      return false;
    };
    Fl_Window* shown = WindowOf(window);
    if (shown == nullptr || !shown->shown()) return fail("the window is not shown");
    // Opened before the page is drawn, so a path that cannot be written is reported at once. The
    // failures further down remove the file, so no partial page stays behind.
    FILE* out = fopen(path.c_str(), "wb");
    if (out == nullptr) return fail(strerror(errno));
    const std::string page = PostScriptPage(*shown, job);
    if (page.empty()) {
      fclose(out);
      unlink(path.c_str());
      return fail(strerror(ENOMEM));
    }
    // The job's title goes with the header comments, after the first line.
    const size_t first = std::min(page.find('\n'), page.size());
    std::string title = Utf8(job.Title);
    // A line break would end the header comment, and the rest of the title would be read as
    // PostScript.
    std::replace(title.begin(), title.end(), '\n', ' ');
    std::replace(title.begin(), title.end(), '\r', ' ');
    const std::string text = page.substr(0, first) + "\n%%Title: " + title + page.substr(first);
    const bool written = fwrite(text.data(), 1, text.size(), out) == text.size();
    // Kept now because fclose may change errno; EIO stands in when the failed write left none.
    const int write_errno = written ? 0 : (errno != 0 ? errno : EIO);
    // Closing writes out what is still buffered, so a full disk may show just here. Its errno is
    // read before unlink can change it.
    const bool closed = fclose(out) == 0;
    if (written && closed) return true;
    const int reason = !written ? write_errno : errno;
    unlink(path.c_str());
    return fail(strerror(reason));
  }

  // Also reaches events that the X library has already read into its queue, for which the watched
  // descriptor does not become readable.
  void Pump() override { Fl::check(); }

 private:
  // Must be called while the main window is the current group, that is before main_->end(), so
  // that the box becomes its child.
  TClickBox* Label(int y, int h, int size, Fl_Font font) {
    auto* box = new TClickBox(130, y, 240, h + 6);
    box->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    box->labelsize(size);
    box->labelfont(font);
    box->OnDoubleClick = [this] {
      if (handlers_.OpenMonitor) handlers_.OpenMonitor();
    };
    return box;
  }

  void ApplyTexts() {
    // Texts that arrive before the window exists stay in texts_ and are applied by ShowMain.
    if (!main_) return;
    caption_.text = Utf8(texts_.Caption);
    product_text_.text = Utf8(texts_.Product);
    version1_text_.text = Utf8(texts_.Version1);
    version2_text_.text = Utf8(texts_.Version2);
    main_->label(caption_.c_str());
    product_->label(product_text_.c_str());
    version1_->label(version1_text_.c_str());
    version2_->label(version2_text_.c_str());
    if (texts_.LogoShown) {
      logo_->show();
    } else {
      logo_->hide();
    }
    main_->redraw();
  }

  // A modal box: 1 Yes (or OK), 0 No, closed or the loop stopped.
  int RunBox(std::string_view caption, std::string_view text, bool yes_no, bool default_yes) {
    const std::string title = Utf8(caption);
    const std::string body = Lines(Utf8(text));
    fl_font(FL_HELVETICA, 14);
    // Goes in as the width to wrap at and comes back as the measured width. With 40 for the
    // margins it is kept within 300 to 600: a text 100 wide gives 300, one of 380 gives 420.
    int w = 380;
    int h = 0;
    fl_measure(body.c_str(), w, h);
    w = std::clamp(w + 40, 300, 600);
    h = std::max(h, 20);
    TBoxWindow box(w, h + 80, title.c_str(), yes_no);
    auto* message = new Fl_Box(20, 15, w - 40, h + 10, body.c_str());
    message->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    message->labelsize(14);
    // The buttons start 40 below the text height and are 28 high, which leaves 12 pixels at the
    // bottom of a box of h + 80.
    const int by = h + 40;
    Fl_Button* chosen = nullptr;
    if (yes_no) {
      Fl_Button* yes = Button(w / 2 - 110, by, "Yes", default_yes, box, 1);
      Fl_Button* no = Button(w / 2 + 10, by, "No", !default_yes, box, 0);
      chosen = default_yes ? yes : no;
    } else {
      chosen = Button(w / 2 - 50, by, "OK", true, box, 1);
    }
    box.end();
    box.set_modal();
    box.show();
    chosen->take_focus();
    loop_.RunUntil([&] { return box.answer >= 0 || !box.shown(); });
    box.hide();
    // Takes the box off the screen now, even if the caller works on for a while before the loop
    // runs again.
    Fl::flush();
    return box.answer < 0 ? 0 : box.answer;
  }

  // A box's window: Y and N answer a question, closing it answers No.
  class TBoxWindow : public Fl_Window {
   public:
    TBoxWindow(int w, int h, const char* title, bool yes_no)
        : Fl_Window(w, h, title), yes_no_(yes_no) {
      // Sets the answer instead of hiding the window; the nested run sees it and ends.
      callback([](Fl_Widget* self, void*) { static_cast<TBoxWindow*>(self)->answer = 0; });
    }
    int handle(int event) override {
      // Seen before the buttons get the key. A box made without yes_no lets Y and N through, which
      // the file name field needs. The key is the same with Shift; with Alt it is left to the
      // toolkit.
      if (yes_no_ && (event == FL_SHORTCUT || event == FL_KEYBOARD) && !Fl::event_state(FL_ALT)) {
        const int key = Fl::event_key();
        if (key == 'y' || key == 'n') {
          answer = key == 'y' ? 1 : 0;
          return 1;
        }
      }
      return Fl_Window::handle(event);
    }
    // -1 until something is chosen; 0 or more ends the nested run.
    int answer = -1;

   private:
    bool yes_no_;
  };

  // A button that gives its answer; the default one also takes Enter.
  static Fl_Button* Button(int x, int y, const char* label, bool is_default, TBoxWindow& box,
                           int answer) {
    Fl_Button* button = is_default ? new Fl_Return_Button(x, y, 100, 28, label)
                                   : new Fl_Button(x, y, 100, 28, label);
    // The box owns it whatever group the toolkit thinks is current.
    box.add(button);
    // The answer is carried in the data pointer itself, so there is no object to keep or free.
    button->callback(
        [](Fl_Widget* w, void* data) {
          static_cast<TBoxWindow*>(w->window())->answer = int(reinterpret_cast<intptr_t>(data));
        },
        reinterpret_cast<void*>(intptr_t(answer)));
    return button;
  }

  Fl_Window* WindowOf(TDesktopWindow& window) const {
    if (&window == &main_ref_) return main_.get();
    // A window that is neither the main one nor a monitor view gives null, which printing reports
    // as not shown.
    if (auto* monitor = dynamic_cast<TFltkMonitorView*>(&window)) return monitor->Window();
    return nullptr;
  }

  // One PostScript page: the header, then the window's image. The job is
  // ended (the page and the file closed, the display drawn on again)
  // however the drawing ends.
  static std::string PostScriptPage(Fl_Window& window, const TDesktopPrintJob& job) {
    char* data = nullptr;
    size_t size = 0;
    // data and size are settled once the stream is closed, at the end of the block below, so they
    // are read after it. The buffer comes from malloc and is freed here.
    FILE* stream = open_memstream(&data, &size);
    if (stream == nullptr) return {};
    {
      Fl_PostScript_File_Device device;
      // The device closes the stream when the job ends.
      device.start_job(stream, 1, Fl_Paged_Device::A4, Fl_Paged_Device::PORTRAIT);
      // Declared after the device, so its destructor runs while the device still exists.
      struct TEndJob {
        Fl_PostScript_File_Device& device;
        ~TEndJob() {
          device.end_page();
          device.end_job();
          Fl_Display_Device::display_device()->set_current();
        }
      } end_job{device};
      device.start_page();
      int page_w = 0;
      int page_h = 0;
      device.printable_rect(&page_w, &page_h);
      const std::string header = Utf8(job.Header);
      fl_color(FL_BLACK);
      fl_font(FL_HELVETICA, 12);
      fl_draw(header.c_str(), 5, 10 + fl_height() - fl_descent());
      const int left = 10;
      // Page units are points here, not a printer's dots: a fortieth of
      // the page is less than the header line's height, so the image
      // starts below the header when that is lower.
      const int top = std::max(page_h / 40, 10 + fl_height());
      const double scale = Scale(window, job.Scale, page_w - left, page_h - top);
      device.scale(float(scale));
      // The position is scaled along with the image, so it is divided by the scale first: at 0.5,
      // left 10 is passed as 20 and lands at 10 again.
      device.print_widget(&window, int(std::lround(left / scale)), int(std::lround(top / scale)));
    }
    // An empty page tells PrintWindowImage that there was no memory for it.
    std::string page = data != nullptr ? std::string(data, size) : std::string();
    free(data);
    return page;
  }

  // The image's scale on the page; fit to page keeps the whole image within
  // the room below and right of where it is drawn.
  static double Scale(const Fl_Window& window, TDesktopPrintScale mode, int room_w, int room_h) {
    switch (mode) {
      case TDesktopPrintScale::kProportional: {
        float h = 0;
        float v = 0;
        Fl::screen_dpi(h, v);
        // Page units are points, 72 to the inch.
        return h > 0 ? 72.0 / h : 1.0;
      }
      case TDesktopPrintScale::kFitToPage: {
        if (window.w() <= 0 || window.h() <= 0 || room_w <= 0 || room_h <= 0) return 1.0;
        // The height is tried first. A window of 640 by 420 in a room of 500 by 750 would get 750
        // / 420 = 1.79 and be 1143 wide, too much, so 500 / 640 = 0.78 is used. A small window is
        // enlarged.
        const double to_height = double(room_h) / window.h();
        if (window.w() * to_height <= room_w) return to_height;
        return double(room_w) / window.w();
      }
      case TDesktopPrintScale::kNone:
      default:
        return 1.0;
    }
  }

  THostLoop& loop_;
  int fd_;
  TMainHandlers handlers_;
  TDesktopWindow main_ref_;
  TMainTexts texts_;
  std::unique_ptr<Fl_Double_Window> main_;
  TClickBox* logo_ = nullptr;
  TClickBox* product_ = nullptr;
  TClickBox* version1_ = nullptr;
  TClickBox* version2_ = nullptr;
  TKeptText caption_;
  TKeptText product_text_;
  TKeptText version1_text_;
  TKeptText version2_text_;
};

}  // namespace

std::unique_ptr<TDesktop> CreateFltkDesktop(THostLoop& loop, THostError* error) {
  const char* name = getenv("DISPLAY");
  // An empty DISPLAY counts as unset.
  if (name == nullptr || *name == '\0') {
    HostFailWith("DISPLAY", ENOENT, error);
    return nullptr;
  }
  // Opened here first: the toolkit's own open ends the program on failure.
  Display* display = XOpenDisplay(name);
  if (display == nullptr) {
    HostFailWith("XOpenDisplay", ECONNREFUSED, error);
    return nullptr;
  }
  fl_open_display(display);
  const int fd = ConnectionNumber(display);
  auto desktop = std::make_unique<TFltkDesktop>(loop, fd);
  // Fl::check handles what is pending without waiting, so the loop is not held up. If the watch
  // fails, the desktop made above is destroyed on return.
  if (!loop.Watch(fd, kFdRead, [](int, uint32_t) { Fl::check(); }, error)) return nullptr;
  return desktop;
}

// C linkage and default visibility let the function be looked up by its plain name in a shared
// library. The loop must not be null; the caller owns the desktop it gets, null on failure.
extern "C" __attribute__((visibility("default"))) TDesktop* BrixyCreateDesktop(THostLoop* loop,
                                                                              THostError* error) {
  return CreateFltkDesktop(*loop, error).release();
}
