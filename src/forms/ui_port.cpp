#include "forms/ui_port.h"

#include <exception>
#include <new>

namespace morv {

namespace {
UiPort* g_ui = nullptr;
}

UiPort& Ui() {
  if (g_ui == nullptr) throw std::logic_error("no UI port installed");
  return *g_ui;
}

UiPort* SetUi(UiPort* port) {
  UiPort* previous = g_ui;
  g_ui = port;
  return previous;
}

int InformationBox(const std::string& text, BoxButtons buttons) {
  return Ui().ShowBox({text, "Information", BoxIcon::Information, buttons});
}

int ConfirmationBox(const std::string& text, BoxButtons buttons) {
  return Ui().ShowBox({text, "Confirmation", BoxIcon::Question, buttons});
}

int PlainBox(const std::string& text, BoxButtons buttons) {
  return Ui().ShowBox({text, Ui().ApplicationTitle(), BoxIcon::None, buttons});
}

std::string ErrorBoxText(const std::string& text) {
  if (!text.empty() && text.back() == '.') return text;
  return text + ".";
}

void RunGuarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::bad_alloc&) {
    Ui().ShowErrorBox(ErrorBoxText("Mémoire insuffisante"));
  } catch (const std::exception& e) {
    Ui().ShowErrorBox(ErrorBoxText(e.what()));
  }
}

}  // namespace morv
