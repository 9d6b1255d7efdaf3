// Which window renders which form, kept the same way by both renderings
// over their own window class: the first form bound is the main one, a
// window made now belongs to the innermost modal form that has one, else
// to the main window, and a window goes only after those it owns.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "forms/ui_port.h"

namespace morv {

template <typename Window>
class FormWindows {
 public:
  // A new window for form, owned by owner (null: by none).
  using Make = std::function<std::unique_ptr<Window>(Form& form, Window* owner)>;
  // Whether the toolkit has owner own window, and so destroys it with it.
  using Owns = std::function<bool(const Window& owner, const Window& window)>;

  FormWindows(const UiPort& port, Make make, Owns owns)
      : port_(port), make_(std::move(make)), owns_(std::move(owns)) {}
  ~FormWindows() { UnbindAll(); }
  FormWindows(const FormWindows&) = delete;
  FormWindows& operator=(const FormWindows&) = delete;

  Window& Bind(Form& form) {
    auto window = make_(form, Owner());
    Window& w = *window;
    windows_[&form] = std::move(window);
    if (main_ == nullptr) main_ = &form;
    return w;
  }

  // A form shown modally without a window (one built on the spot) gets one
  // for the time of its loop, which never becomes the main one; true when
  // it did, and the loop unbinds it at its end.
  bool BindForLoop(Form& form) {
    if (Find(form) != nullptr) return false;
    Form* main = main_;
    Bind(form);
    main_ = main;
    return true;
  }

  Window* Find(const Form& form) const {
    auto it = windows_.find(&form);
    return it == windows_.end() ? nullptr : it->second.get();
  }

  void Unbind(const Form& form) {
    Window* window = Find(form);
    if (window == nullptr) return;
    // The toolkit destroys owned windows with their owner: they go first,
    // by us.
    for (auto it = windows_.begin(); it != windows_.end();) {
      if (owns_(*window, *it->second)) {
        Unbind(*it->first);
        it = windows_.begin();
      } else {
        ++it;
      }
    }
    if (&form == main_) main_ = nullptr;
    windows_.erase(&form);
  }

  void UnbindAll() {
    while (!windows_.empty()) Unbind(*windows_.begin()->first);
  }

  // The window that opens a box or a form now: the innermost one in a
  // modal loop, else the main window; null when there is none.
  Window* Owner() const {
    // A form shown modally gets its window after it entered the loop.
    const std::vector<Form*>& modal = port_.ModalForms();
    for (auto it = modal.rbegin(); it != modal.rend(); ++it)
      if (Window* w = Find(**it)) return w;
    return main_ != nullptr ? Find(*main_) : nullptr;
  }

  bool IsMain(const Form& form) const { return &form == main_; }

  auto begin() { return windows_.begin(); }
  auto end() { return windows_.end(); }
  auto begin() const { return windows_.begin(); }
  auto end() const { return windows_.end(); }

 private:
  const UiPort& port_;
  Make make_;
  Owns owns_;
  std::map<const Form*, std::unique_ptr<Window>> windows_;
  Form* main_ = nullptr;
};

// What both renderings' ports have in common beyond the port itself: their
// windows, the program's title and cursor, and whether it was ended; what
// the program's life asks of a port besides.
template <typename Window>
class WindowedPort : public UiPort {
 public:
  // Creates the window that renders form, owned by the window that would
  // open it now; the first one bound is the main window, and closing it
  // ends the program.
  Window& Bind(Form& form) { return windows_.Bind(form); }
  Window* WindowOf(const Form& form) const { return windows_.Find(form); }
  // Destroys the window of form and of the windows it owns (before the
  // forms themselves go).
  void Unbind(const Form& form) { windows_.Unbind(form); }
  bool terminated() const { return terminated_; }

  Cursor GetCursor() override { return cursor_; }
  std::string ApplicationTitle() override { return title_; }

 protected:
  WindowedPort(std::string title, typename FormWindows<Window>::Make make,
               typename FormWindows<Window>::Owns owns)
      : title_(std::move(title)), windows_(*this, std::move(make), std::move(owns)) {}

  const std::string title_;
  FormWindows<Window> windows_;
  Cursor cursor_ = Cursor::Default;
  bool terminated_ = false;
};

}  // namespace morv
