#include "forms/ui_port.h"

#include <exception>
#include <new>

namespace morv {

namespace {

class ArrowWhileWaiting {
 public:
  explicit ArrowWhileWaiting(UiPort& ui) : ui_(ui), previous_(ui.GetCursor()) {
    if (previous_ != Cursor::Default) ui_.SetCursor(Cursor::Default);
  }
  ~ArrowWhileWaiting() {
    if (previous_ != Cursor::Default) ui_.SetCursor(previous_);
  }
  ArrowWhileWaiting(const ArrowWhileWaiting&) = delete;
  ArrowWhileWaiting& operator=(const ArrowWhileWaiting&) = delete;

 private:
  UiPort& ui_;
  Cursor previous_;
};

}  // namespace

int UiPort::ShowBox(const BoxRequest& request) {
  ArrowWhileWaiting arrow(*this);
  return RunBox(request);
}

void UiPort::ShowModal(Form& form) {
  ArrowWhileWaiting arrow(*this);
  RunModal(form);
}

void UiPort::ShowErrorBox(const std::string& text) {
  ArrowWhileWaiting arrow(*this);
  RunErrorBox(text);
}

int DefaultButton(BoxButtons buttons) {
  switch (buttons) {
    case BoxButtons::Ok:
    case BoxButtons::OkCancel:
      return kResultOk;
    case BoxButtons::AbortRetryIgnore:
      return kResultAbort;
    case BoxButtons::YesNo:
    case BoxButtons::YesNoCancel:
      return kResultYes;
  }
  return kResultOk;
}

int EscapeButton(BoxButtons buttons) {
  switch (buttons) {
    case BoxButtons::Ok:
      return kResultOk;
    case BoxButtons::YesNo:
      return kResultNo;
    case BoxButtons::AbortRetryIgnore:
      return kResultAbort;
    case BoxButtons::OkCancel:
    case BoxButtons::YesNoCancel:
      return kResultCancel;
  }
  return kResultCancel;
}

int InformationBox(UiPort& ui, const std::string& text, BoxButtons buttons) {
  return ui.ShowBox({text, "Information", BoxIcon::Information, buttons});
}

int ConfirmationBox(UiPort& ui, const std::string& text, BoxButtons buttons) {
  return ui.ShowBox({text, "Confirmation", BoxIcon::Question, buttons});
}

int PlainBox(UiPort& ui, const std::string& text, BoxButtons buttons) {
  return ui.ShowBox({text, ui.ApplicationTitle(), BoxIcon::None, buttons});
}

std::string ErrorBoxText(const std::string& text) {
  if (!text.empty() && text.back() == '.') return text;
  return text + ".";
}

void RunGuarded(UiPort& ui, const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::bad_alloc&) {
    ui.ShowErrorBox(ErrorBoxText("Mémoire insuffisante"));
  } catch (const std::exception& e) {
    ui.ShowErrorBox(ErrorBoxText(e.what()));
  }
}

}  // namespace morv
