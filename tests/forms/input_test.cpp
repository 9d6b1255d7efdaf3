/*
 * Checks the keyboard and mouse rules: the tab chain built depth-first from tabOrder within each
 * parent, and Tab and BackTab that pass over hidden, disabled or covered controls. It also checks
 * how Enter, Escape, arrows and mnemonic letters are routed, and that clicks, choices and typing
 * run handlers only on change. KeyFor and LetterFor return a KeyAction: used says the key was
 * taken, focus and item say where the focus goes, and run holds the handler to call. The tests
 * call run themselves, the way the form would.
 */
#include "forms/input.h"

#include <gtest/gtest.h>

namespace morv {
namespace {

TEST(InputTest, TabWalksDepthFirstByTabOrderPassingOverWhatTakesNoFocus) {
  Form f("F");
  Control& panel = f.Add("panel", ControlKind::Panel, nullptr, 0, 0, 100, 100);
  Control& group = f.Add("group", ControlKind::RadioGroup, &panel, 0, 0, 10, 10);
  Control& memo = f.Add("memo", ControlKind::Memo, &panel, 0, 0, 10, 10);
  Control& picture = f.Add("picture", ControlKind::Image, &panel, 0, 0, 10, 10);
  Control& last = f.Add("last", ControlKind::Button, nullptr, 0, 0, 10, 10);
  Control& first = f.Add("first", ControlKind::Button, nullptr, 0, 0, 10, 10);
  Control& label = f.Add("label", ControlKind::Label, nullptr, 0, 0, 10, 10);
  Control& off = f.Add("off", ControlKind::Panel, nullptr, 0, 0, 10, 10);
  Control& inOff = f.Add("inOff", ControlKind::Edit, &off, 0, 0, 10, 10);
  // Orders count within each parent: first (0) and panel (1) at the top, memo, group and picture
  // inside the panel, then last (2) and label (3).
  first.tabOrder = 0;
  panel.tabOrder = 1;
  memo.tabOrder = 0;
  group.tabOrder = 1;
  picture.tabOrder = 2;
  last.tabOrder = 2;
  label.tabOrder = 3;
  inOff.tabOrder = 0;
  last.visible = false;  // still a stop: Tab passes over it while hidden
  // The image and the label take no focus and are left out; inOff, in the panel off, is left out
  // too.
  EXPECT_EQ(TabChain(f), (std::vector<Control*>{&first, &memo, &group, &last}));

  group.items = {"a", "b", "c"};
  // With nothing chosen the group's stop is item 0; once an item is chosen, that item.
  EXPECT_EQ(TabStopItem(group), 0);
  group.itemIndex = 2;
  EXPECT_EQ(TabStopItem(group), 2);
}

TEST(InputTest, ClicksChoicesAndTypingRunHandlersOnlyWhenSomethingChanges) {
  Form f("F");
  std::vector<std::string> seen;
  Control& box = f.Add("box", ControlKind::CheckBox, nullptr, 0, 0, 10, 10);
  box.onClick = [&] { seen.push_back(box.checked ? "on" : "off"); };
  // Two clicks toggle the box on then off, running onClick each time.
  ClickCheckBox(box);
  ClickCheckBox(box);

  Control& group = f.Add("group", ControlKind::RadioGroup, nullptr, 0, 0, 10, 10);
  group.items = {"je refuse", "j'accepte"};
  group.onClick = [&] { seen.push_back("item " + std::to_string(group.itemIndex)); };
  ChooseItem(group, 0);
  ChooseItem(group, 0);  // the item already chosen: nothing
  ChooseItem(group, 1);

  Control& drives = f.Add("drives", ControlKind::DriveList, nullptr, 0, 0, 10, 10);
  drives.rows = {{"c:"}, {"d:"}};
  drives.itemIndex = 0;
  drives.onChange = [&] { seen.push_back("drive " + std::to_string(drives.itemIndex)); };
  // Drive 0 is already chosen, so only the move to 1 runs onChange.
  ChooseEntry(drives, 0);
  ChooseEntry(drives, 1);

  Control& folders = f.Add("folders", ControlKind::FolderList, nullptr, 0, 0, 10, 10);
  folders.rows = {{"C:\\"}, {"X"}};
  folders.onOpenRow = [&](int row) { seen.push_back("open " + std::to_string(row)); };
  HighlightRow(folders, 1);
  EXPECT_EQ(folders.itemIndex, 1);
  // Row 2 is past the two rows, so the highlight stays on 1.
  HighlightRow(folders, 2);
  EXPECT_EQ(folders.itemIndex, 1);
  // Rows -1 and 2 are out of range and open nothing; only row 0 reaches onOpenRow.
  OpenRow(folders, -1);
  OpenRow(folders, 2);
  OpenRow(folders, 0);

  Control& edit = f.Add("edit", ControlKind::Edit, nullptr, 0, 0, 10, 10);
  edit.onChange = [&] { seen.push_back("typed " + edit.text); };
  TypeText(edit, "C:\\A");
  EXPECT_EQ(seen, (std::vector<std::string>{"on", "off", "item 0", "item 1", "drive 1", "open 0",
                                            "typed C:\\A"}));
}

TEST(InputTest, KeysGoToTheFocusedControlOrTheFormsUsableButtons) {
  Form f("F");
  std::vector<std::string> pressed;
  Control& panel = f.Add("panel", ControlKind::Panel, nullptr, 0, 0, 100, 100);
  Control& ok = f.Add("ok", ControlKind::Button, &panel, 0, 0, 10, 10);
  Control& cancel = f.Add("cancel", ControlKind::Button, nullptr, 0, 0, 10, 10);
  Control& other = f.Add("other", ControlKind::Button, nullptr, 0, 0, 10, 10);
  Control& edit = f.Add("edit", ControlKind::Edit, nullptr, 0, 0, 10, 10);
  Control& memo = f.Add("memo", ControlKind::Memo, nullptr, 0, 0, 10, 10);
  Control& list = f.Add("list", ControlKind::FolderList, nullptr, 0, 0, 10, 10);
  Control& group = f.Add("group", ControlKind::RadioGroup, nullptr, 0, 0, 10, 10);
  for (Control* b : {&ok, &cancel, &other}) b->onClick = [&, b] { pressed.push_back(b->name); };
  list.rows = {{"C:\\"}, {"X"}};
  list.onOpenRow = [&](int row) { pressed.push_back("row " + std::to_string(row)); };
  group.items = {"je refuse", "j'accepte"};
  group.onClick = [&] { pressed.push_back("item " + std::to_string(group.itemIndex)); };
  // Runs the action's handler when it has one and returns the action, so used can still be
  // checked.
  auto key = [&](Control* focused, Key k, int item = -1) {
    KeyAction a = KeyFor(f, focused, item, k);
    if (a.run) a.run();
    return a;
  };

  // Without default or cancel buttons the keys do nothing, and go no further.
  EXPECT_TRUE(key(&edit, Key::Enter).used);
  EXPECT_TRUE(key(&edit, Key::Escape).used);
  f.defaultButton = &ok;
  f.cancelButton = &cancel;
  // Enter presses the default button from an edit and with no focus at all.
  key(&edit, Key::Enter);
  key(nullptr, Key::Enter);
  key(&other, Key::Enter);  // a focused button takes Enter itself
  // Escape presses the cancel button even while another button has the focus.
  key(&other, Key::Escape);
  EXPECT_FALSE(key(&memo, Key::Enter).used);  // the memo's new line
  key(&list, Key::Enter);                     // nothing highlighted
  list.itemIndex = 1;
  // With row 1 highlighted, Enter opens that row instead of pressing ok.
  key(&list, Key::Enter);
  panel.visible = false;  // a button in a hidden container takes no key
  cancel.enabled = false;
  // ok is now in a hidden panel and cancel is disabled, so the keys are still taken but press
  // nothing.
  EXPECT_TRUE(key(&edit, Key::Enter).used);
  EXPECT_TRUE(key(&edit, Key::Escape).used);

  // Arrows move the focus round the group, then choose.
  const KeyAction up = key(&group, Key::Up, 0);
  EXPECT_EQ(up.focus, &group);
  EXPECT_EQ(up.item, 1);
  key(&group, Key::Right, 1);
  // Down in a folder list is not taken here.
  EXPECT_FALSE(key(&list, Key::Down).used);
  EXPECT_EQ(pressed,
            (std::vector<std::string>{"ok", "ok", "other", "cancel", "row 1", "item 1", "item 0"}));
}

TEST(InputTest, TabAndShiftTabMoveToTheNextUsableStopRoundTheForm) {
  Form f("F");
  Control& memo = f.Add("memo", ControlKind::Memo, nullptr, 0, 0, 10, 10);
  Control& group = f.Add("group", ControlKind::RadioGroup, nullptr, 20, 0, 10, 10);
  Control& hidden = f.Add("hidden", ControlKind::Button, nullptr, 40, 0, 10, 10);
  Control& off = f.Add("off", ControlKind::Button, nullptr, 60, 0, 10, 10);
  Control& last = f.Add("last", ControlKind::Button, nullptr, 80, 0, 10, 10);
  Control& label = f.Add("label", ControlKind::Label, nullptr, 0, 0, 100, 10);
  int order = 0;
  // Order follows position, so the walk is memo, group, hidden, off, last, label.
  for (Control* c : {&memo, &group, &hidden, &off, &last, &label}) c->tabOrder = order++;
  group.items = {"je refuse", "j'accepte"};
  group.itemIndex = 1;
  hidden.visible = false;
  off.enabled = false;
  auto tab = [&](Control* from, Key k) {
    const KeyAction a = KeyFor(f, from, -1, k);
    EXPECT_TRUE(a.used);
    EXPECT_FALSE(a.run);  // moving the focus runs nothing
    return std::make_pair(a.focus, a.item);
  };
  // With no focus, Tab goes to the first usable stop.
  EXPECT_EQ(tab(nullptr, Key::Tab), std::make_pair(&memo, -1));
  EXPECT_EQ(tab(&memo, Key::Tab), std::make_pair(&group, 1));  // a memo takes no tab
  // hidden is invisible and off is disabled, so both are passed over.
  EXPECT_EQ(tab(&group, Key::Tab), std::make_pair(&last, -1));
  // Tab wraps from the last stop to the first, and BackTab wraps the other way.
  EXPECT_EQ(tab(&last, Key::Tab), std::make_pair(&memo, -1));
  EXPECT_EQ(tab(&memo, Key::BackTab), std::make_pair(&last, -1));
  EXPECT_EQ(tab(&last, Key::BackTab), std::make_pair(&group, 1));
  EXPECT_EQ(tab(&label, Key::Tab), std::make_pair(&memo, -1));  // not a stop: from the start
  for (Control* c : {&memo, &group, &last}) c->enabled = false;
  // With no usable stop left, the focus becomes null.
  EXPECT_EQ(tab(&last, Key::Tab), std::make_pair(static_cast<Control*>(nullptr), -1));
}

// A control out of sight takes no focus: under a panel brought to the
// front, at any depth, or under a button laid over it; a label or a panel
// that only partly overlaps hides nothing.
TEST(InputTest, WhatCannotBeSeenIsPassedOverAndTheFocusMovesOffIt) {
  Form f("F");
  Control& back = f.Add("back", ControlKind::Panel, nullptr, 0, 0, 100, 100);
  Control& memo = f.Add("memo", ControlKind::Memo, &back, 10, 10, 50, 50);
  Control& front = f.Add("front", ControlKind::Panel, nullptr, 0, 0, 100, 100);
  Control& under = f.Add("under", ControlKind::Button, nullptr, 200, 0, 50, 20);
  Control& over = f.Add("over", ControlKind::Button, nullptr, 200, 0, 50, 20);
  Control& edge = f.Add("edge", ControlKind::Button, nullptr, 90, 0, 50, 20);
  f.Add("label", ControlKind::Label, nullptr, 0, 0, 300, 300);
  int order = 0;
  for (Control* c : {&back, &memo, &front, &under, &over, &edge}) c->tabOrder = order++;
  // front, added after back with the same 100x100 rectangle, hides memo inside back. over, added
  // after under at the same spot, hides under. edge at x 90 only partly overlaps front.
  EXPECT_TRUE(Covered(f, memo));
  EXPECT_TRUE(Covered(f, under));
  EXPECT_FALSE(Covered(f, over) || Covered(f, edge));
  // The panels take no focus, and memo and under are covered, so Tab lands on over.
  EXPECT_EQ(KeyFor(f, nullptr, -1, Key::Tab).focus, &over);
  front.visible = false;
  // Hiding front uncovers memo, the first stop in order.
  EXPECT_EQ(KeyFor(f, nullptr, -1, Key::Tab).focus, &memo);

  // The focused control gone from reach: on to the next stop, as Tab.
  EXPECT_EQ(FocusKept(f, &memo).focus, nullptr);
  memo.enabled = false;
  // With memo disabled, the next stop is under, still covered by over, so the focus moves to over.
  EXPECT_EQ(FocusKept(f, &memo).focus, &over);
  over.visible = false;
  EXPECT_FALSE(Covered(f, under));
  // Leaving over, now hidden, goes on to edge, the next stop after it.
  EXPECT_EQ(FocusKept(f, &over).focus, &edge);
}

TEST(InputTest, UnderlinedLettersPressTheirButtons) {
  EXPECT_EQ(MnemonicOf("&Oui"), U'o');
  // && stands for a literal ampersand, so the single & before J marks the mnemonic, returned as
  // lowercase j.
  EXPECT_EQ(MnemonicOf("Tom && &Jerry"), U'j');
  EXPECT_EQ(MnemonicOf("&Écrire"), U'É');
  EXPECT_EQ(MnemonicOf("OK"), 0u);
  Form f("F");
  std::vector<std::string> pressed;
  Control& yes = f.Add("yes", ControlKind::Button, nullptr, 0, 0, 10, 10);
  Control& no = f.Add("no", ControlKind::Button, nullptr, 20, 0, 10, 10);
  Control& edit = f.Add("edit", ControlKind::Edit, nullptr, 40, 0, 10, 10);
  yes.caption = "&Oui";
  no.caption = "&Non";
  for (Control* b : {&yes, &no}) b->onClick = [&, b] { pressed.push_back(b->name); };
  auto type = [&](Control* focused, char32_t c, bool alt) {
    KeyAction a = LetterFor(f, focused, c, alt);
    if (a.run) a.run();
    return a.used;
  };
  EXPECT_TRUE(type(&edit, 'N', true));    // Alt: from anywhere
  EXPECT_FALSE(type(&edit, 'n', false));  // typed into the edit
  EXPECT_TRUE(type(&no, 'o', false));     // on a button, the letter alone
  EXPECT_FALSE(type(&no, 'x', true));     // no button has it
  no.enabled = false;
  // With no disabled, its letter presses nothing, even with a button focused.
  EXPECT_FALSE(type(&yes, 'n', false));
  EXPECT_EQ(pressed, (std::vector<std::string>{"no", "yes"}));
}

}  // namespace
}  // namespace morv
