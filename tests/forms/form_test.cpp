/*
 * Checks Form and the message-box and modal helpers, using ScriptedPort to answer boxes and run
 * modal loops while it records what was shown. Tests cover stacking order among siblings, radio
 * item layout, box captions and icons, the cursor around boxes and modal loops, button sets, and
 * modal nesting. Each test builds a fresh Form and port, so nothing carries between them. Scripted
 * answers and the onBox and onShowModal hooks decide how each box or loop ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "forms/form.h"
#include "forms/testing/scripted_port.h"

namespace morv {
namespace {

TEST(FormTest, StackingOrderFollowsFrontAndBack) {
  Form f("F");
  Control& panel = f.Add("Pan", ControlKind::Panel, nullptr, 0, 0, 10, 10);
  Control& a = f.Add("a", ControlKind::Label, &panel, 0, 0, 1, 1);
  Control& b = f.Add("b", ControlKind::Label, &panel, 0, 0, 1, 1);
  Control& top = f.Add("top", ControlKind::Label, nullptr, 0, 0, 1, 1);
  // A control added later starts above its earlier siblings, so b is above a and top is above
  // panel.
  EXPECT_TRUE(f.IsAbove(b, a));
  EXPECT_TRUE(f.IsAbove(top, panel));
  f.BringToFront(a);
  EXPECT_TRUE(f.IsAbove(a, b));
  f.BringToFront(panel);
  EXPECT_TRUE(f.IsAbove(panel, top));
  // BringToFront(a) left a above b, so b is lowest inside the panel, whatever happens to the panel
  // among top-level controls.
  EXPECT_EQ(f.ZOrder(b), 0);  // children keep their own order
  f.SendToBack(panel);
  EXPECT_EQ(f.ZOrder(panel), 0);
  EXPECT_EQ(&f.Get("b"), &b);
  // An unknown name throws rather than returning a reference.
  EXPECT_THROW(f.Get("missing"), std::logic_error);
}

TEST(FormTest, RadioItemsFillTheColumnsTopToBottom) {
  Form f("F");
  Control& group = f.Add("g", ControlKind::RadioGroup, nullptr, 258, 290, 185, 33);
  group.items = {"je refuse", "j'accepte"};
  group.columns = 2;
  // Two columns in the 185-wide group give items 88 wide, column 0 at x 4 and column 1 at x 96,
  // each the full height 33 of one row.
  EXPECT_EQ(ItemRect(group, 0), (Rect{4, 0, 88, 33}));
  EXPECT_EQ(ItemRect(group, 1), (Rect{96, 0, 88, 33}));
  group.items = {"a", "b", "c", "d", "e"};
  group.height = 90;
  // Five items in two columns put three rows in the first column. Each row is 90 / 3 = 30 high,
  // item 2 is the third row at y 60, and item 3 tops the second column.
  EXPECT_EQ(ItemRect(group, 2), (Rect{4, 60, 88, 30}));
  EXPECT_EQ(ItemRect(group, 3), (Rect{96, 0, 88, 30}));

  Control& panel = f.Add("p", ControlKind::Panel, nullptr, 0, 0, 10, 10);
  Control& picture = f.Add("i", ControlKind::Image, nullptr, 0, 0, 10, 10);
  Control& inPanel = f.Add("j", ControlKind::Image, &panel, 0, 0, 10, 10);
  picture.stretch = inPanel.stretch = true;
  // A stretched image fills the client area only when it sits directly on the form, not inside a
  // panel.
  EXPECT_TRUE(FillsClientArea(picture));
  EXPECT_FALSE(FillsClientArea(inPanel));
}

TEST(UiPortTest, BoxTypesAndTheGeneralErrorBox) {
  ScriptedPort port;
  // The one scripted answer is used by the first box; later boxes return OK.
  port.boxAnswers = {kResultNo};
  EXPECT_EQ(ConfirmationBox(port, "Abandon ?", BoxButtons::YesNo), kResultNo);
  EXPECT_EQ(InformationBox(port, "x"), kResultOk);
  EXPECT_EQ(PlainBox(port, "y"), kResultOk);
  ASSERT_EQ(port.boxes.size(), 3u);
  EXPECT_EQ(port.boxes[0].request.caption, "Confirmation");
  EXPECT_EQ(port.boxes[0].request.icon, BoxIcon::Question);
  EXPECT_EQ(port.boxes[1].request.caption, "Information");
  // PlainBox uses the program's title as caption and no icon.
  EXPECT_EQ(port.boxes[2].request.caption, "INSTALLATION LOGICIELS MORVANTEC");
  EXPECT_EQ(port.boxes[2].request.icon, BoxIcon::None);

  // RunGuarded catches the exception and shows its message as an error, adding a final period only
  // when the message lacks one.
  RunGuarded(port, [] { throw std::runtime_error("Impossible de créer le répertoire"); });
  RunGuarded(port, [] { throw std::runtime_error("Déjà fini."); });
  EXPECT_EQ(port.errors,
            (std::vector<std::string>{"Impossible de créer le répertoire.", "Déjà fini."}));
}

TEST(UiPortTest, TheArrowShowsWhileTheUserIsAskedAndTheBusyCursorComesBack) {
  ScriptedPort port;
  std::vector<Cursor> seen;
  // Records the cursor at the moment the box is asked, to show the arrow replaced the hourglass.
  port.onBox = [&](const BoxRequest&) {
    seen.push_back(port.GetCursor());
    return kResultOk;
  };
  port.onShowModal = [&](Form& f) {
    seen.push_back(port.GetCursor());
    port.CloseForm(f);
  };
  Form dialog("D");
  port.SetCursor(Cursor::HourGlass);
  // The box and the modal loop each put the hourglass back afterwards, and so does RunGuarded.
  PlainBox(port, "Installation interrompue. ");
  EXPECT_EQ(port.GetCursor(), Cursor::HourGlass);
  port.ShowModal(dialog);
  EXPECT_EQ(port.GetCursor(), Cursor::HourGlass);
  RunGuarded(port, [] { throw std::runtime_error("Erreur"); });
  EXPECT_EQ(port.GetCursor(), Cursor::HourGlass);
  EXPECT_EQ(seen, (std::vector<Cursor>{Cursor::Default, Cursor::Default}));
  EXPECT_EQ(port.busyCursorCalls, 4);  // set once, then back after each of the three
  // Without the busy cursor nothing changes.
  port.SetCursor(Cursor::Default);
  // With the default cursor set there is no hourglass to restore, so the count stays at 4.
  PlainBox(port, "x");
  EXPECT_EQ(port.busyCursorCalls, 4);
  EXPECT_EQ(port.GetCursor(), Cursor::Default);
}

TEST(UiPortTest, EveryButtonSetHoldsItsDefaultAndEscapeButtons) {
  for (BoxButtons set : {BoxButtons::Ok, BoxButtons::OkCancel, BoxButtons::AbortRetryIgnore,
                         BoxButtons::YesNoCancel, BoxButtons::YesNo, BoxButtons::RetryCancel}) {
    std::vector<int> results;
    for (const BoxButton& b : ButtonsOf(set)) results.push_back(b.result);
    // Each set's default button must be one of its own buttons.
    EXPECT_NE(std::find(results.begin(), results.end(), DefaultButton(set)), results.end());
    // Abort, retry, ignore: Escape means nothing, and the close box aborts.
    if (set == BoxButtons::AbortRetryIgnore) {
      EXPECT_EQ(EscapeButton(set), 0);
      EXPECT_EQ(CloseBoxResult(set), kResultAbort);
    } else {
      EXPECT_NE(std::find(results.begin(), results.end(), EscapeButton(set)), results.end());
      EXPECT_EQ(CloseBoxResult(set), kResultCancel);
    }
  }
  const auto yesNo = ButtonsOf(BoxButtons::YesNo);
  ASSERT_EQ(yesNo.size(), 2u);
  // An & precedes the letter that becomes the button's mnemonic.
  EXPECT_EQ(std::string(yesNo[0].caption) + yesNo[1].caption, "&Oui&Non");
  EXPECT_EQ(ButtonsOf(BoxButtons::Ok)[0].caption, std::string("OK"));
}

TEST(UiPortTest, ModalFormsNestAndAreShownOnlyForTheirLoop) {
  ScriptedPort port;
  Form outer("O"), inner("I");
  std::vector<std::vector<Form*>> nesting;
  port.onShowModal = [&](Form& f) {
    nesting.push_back(port.ModalForms());
    EXPECT_TRUE(f.visible);
    // Opens a second loop inside the first, so ModalForms lists both while the inner one runs.
    if (&f == &outer) port.ShowModal(inner);
  };
  port.ShowModal(outer);
  EXPECT_EQ(nesting, (std::vector<std::vector<Form*>>{{&outer}, {&outer, &inner}}));
  EXPECT_TRUE(port.ModalForms().empty());
  // Once both loops return, neither form is visible or marked closeRequested.
  EXPECT_FALSE(outer.visible || inner.visible || outer.closeRequested);

  // A close box without a handler closes the form; the program's close hides it.
  port.ShowForm(outer);
  port.CloseBox(outer);
  EXPECT_TRUE(outer.closeRequested);
  EXPECT_FALSE(outer.visible);
}

TEST(ScriptedPortTest, ModalFormEndsByHandlerOrCloseBox) {
  ScriptedPort port;
  Form dialog("D");
  int closeBox = 0;
  dialog.onCloseBox = [&] { ++closeBox; };
  // Closing from the program ends the loop without running onCloseBox.
  port.onShowModal = [&](Form& f) { port.CloseForm(f); };
  port.ShowModal(dialog);
  EXPECT_EQ(closeBox, 0);
  // A handler that closes nothing leaves the loop to end by the close box, which runs onCloseBox
  // once and hides the dialog.
  port.onShowModal = [](Form&) {};
  port.ShowModal(dialog);
  EXPECT_EQ(closeBox, 1);
  EXPECT_FALSE(dialog.visible);
}

}  // namespace
}  // namespace morv
