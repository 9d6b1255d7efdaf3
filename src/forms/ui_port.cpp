/*
 * Holds the shared behaviour of every UI port: the public calls wrap the protected hooks each port
 * supplies and keep the stack of forms in modal loops. Boxes, modal loops and error boxes show the
 * arrow cursor while they wait and restore the previous cursor afterwards. The free functions map
 * each set of box buttons to its labelled buttons and to the results of the default button, Escape
 * and the close box, and RunGuarded turns a handler's exception into an error box.
 */
#include "forms/ui_port.h"

#include <algorithm>
#include <exception>
#include <new>

namespace morv {

namespace {

class ArrowWhileWaiting {
 public:
  // Only a cursor other than the arrow is swapped, and the destructor puts it back, for example an
  // hourglass during a long task.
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
  // Cleared before the loop so an earlier request does not end it at once, and again after it so
  // no request is left over.
  form.closeRequested = false;
  form.visible = true;
  modal_.push_back(&form);
  // Popping on an exception keeps modal_ limited to the loops still running, which InModalLoop and
  // window ownership rely on.
  try {
    RunModal(form);
  } catch (...) {
    modal_.pop_back();
    throw;
  }
  modal_.pop_back();
  form.closeRequested = false;
  form.visible = false;
}

void UiPort::CloseForm(Form& form) {
  form.closeRequested = true;
  form.visible = false;
  CloseWindow(form);
}

void UiPort::ShowForm(Form& form) {
  form.visible = true;
  OpenWindow(form);
}

void UiPort::CloseBox(Form& form) {
  // A form's onCloseBox replaces the default close; it has to close the form itself.
  if (form.onCloseBox) {
    form.onCloseBox();
  } else {
    CloseForm(form);
  }
}

bool UiPort::InModalLoop(const Form& form) const {
  return std::find(modal_.begin(), modal_.end(), &form) != modal_.end();
}

void UiPort::ShowErrorBox(const std::string& text) {
  ArrowWhileWaiting arrow(*this);
  RunErrorBox(text);
}

std::vector<BoxButton> ButtonsOf(BoxButtons buttons) {
  switch (buttons) {
    case BoxButtons::Ok:
      break;
    case BoxButtons::OkCancel:
      return {{"OK", kResultOk}, {"Annuler", kResultCancel}};
    case BoxButtons::AbortRetryIgnore:
      return {
          {"&Abandonner", kResultAbort}, {"&Réessayer", kResultRetry}, {"&Ignorer", kResultIgnore}};
    case BoxButtons::YesNoCancel:
      return {{"&Oui", kResultYes}, {"&Non", kResultNo}, {"Annuler", kResultCancel}};
    case BoxButtons::YesNo:
      return {{"&Oui", kResultYes}, {"&Non", kResultNo}};
    case BoxButtons::RetryCancel:
      return {{"&Réessayer", kResultRetry}, {"Annuler", kResultCancel}};
  }
  // Ok, and any value outside the enum, get a single OK button.
  return {{"OK", kResultOk}};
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
    case BoxButtons::RetryCancel:
      return kResultRetry;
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
      // AbortRetryIgnore has no Escape answer, so this returns 0, the same value
      // DefaultButton(request) treats as no choice.
      return 0;
    case BoxButtons::OkCancel:
    case BoxButtons::YesNoCancel:
    case BoxButtons::RetryCancel:
      return kResultCancel;
  }
  return kResultCancel;
}

int DefaultButton(const BoxRequest& request) {
  // A nonzero defaultResult overrides the default of the button set.
  return request.defaultResult != 0 ? request.defaultResult : DefaultButton(request.buttons);
}

int CloseBoxResult(BoxButtons buttons) {
  // Every set except AbortRetryIgnore answers Cancel from the close box, even Ok and YesNo.
  return buttons == BoxButtons::AbortRetryIgnore ? kResultAbort : kResultCancel;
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
  // "Disque plein" becomes "Disque plein."; an empty text becomes ".".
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
