// What the user's clicks, typing and keys do to a form, whatever draws it.
// A renderer turns each of them into one of these calls (inside the handler
// guard) and then draws what the form holds.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "forms/form.h"

namespace morv {

// True when c can take clicks and keys: shown and enabled, and so is every
// container it lies in.
bool Usable(const Control& c);
// Labels, pictures and bevels are only drawn: a click goes through them to
// what lies beneath (an empty label over a radio group hides nothing).
bool DrawnOnly(ControlKind kind);
// Kinds that can hold the keyboard focus.
bool TakesFocus(ControlKind kind);
// True when c lies wholly under a visible window drawn above it ("Continuer"
// over "Installer", a panel brought to the front), at its own level or at
// that of a container it lies in: it cannot be seen, so it takes no focus.
bool Covered(const Form& form, const Control& c);
// True when c can take the focus now: usable and not covered.
bool Reachable(const Form& form, const Control& c);

// The stops of Tab, in order: depth first, a container's children right
// after it, each level by tabOrder. A control with tabOrder -1 is left out
// with all it holds, and so are containers themselves and the kinds that
// take no focus. Hidden, disabled and covered controls are in it: Tab
// passes them over.
std::vector<Control*> TabChain(const Form& form);
// A radio group is one stop: Tab lands on its chosen item, else the first.
int TabStopItem(const Control& group);

// A click on a check box turns it over, then runs its onClick.
void ClickCheckBox(Control& box);
// A radio group's item chosen by a click, or by an arrow key moving onto it:
// the group's onClick runs when the choice changes, never for the item
// already chosen.
void ChooseItem(Control& group, int item);
// The item an arrow key moves to from the focused one (step -1 or +1),
// wrapping round the group as Windows does.
int ArrowItem(const Control& group, int from, int step);
// An entry of a drive selector chosen: its onChange runs when the choice
// changes.
void ChooseEntry(Control& list, int index);
// A single click on a folder list row highlights it; nothing runs.
void HighlightRow(Control& list, int row);
// A double click on a row, or Enter on the highlighted one, opens it
// (onOpenRow); where there is no such row nothing runs.
void OpenRow(Control& list, int row);
// Text typed in an edit or a memo; then its onChange runs.
void TypeText(Control& edit, std::string text);

// Space belongs to the focused control (it presses a button, turns a
// check box over): the forms' rules never take it.
enum class Key { Enter, Escape, Left, Up, Right, Down, Tab, BackTab, Space };

// What a key does: the focus moves first, then the action runs.
struct KeyAction {
  // False: the key belongs to the focused control (a new line in a memo, a
  // drive chosen by arrows, …) and nothing below applies.
  bool used = false;
  Control* focus = nullptr;  // where the focus moves (item of a radio group); null: it stays
  int item = -1;
  std::function<void()> run;  // null: nothing runs
};

// The key pressed while focused (item: the focused item of a radio group)
// holds the focus; null when nothing does. Enter presses a focused button,
// opens a list's highlighted row, leaves a memo its new line, and elsewhere
// presses the form's default button; Escape presses its cancel button. Either
// key means nothing more: without such a usable button it does nothing.
// Arrows move the choice round a radio group. Tab and Shift+Tab (BackTab)
// move the focus to the next or previous usable stop of TabChain, wrapping
// round, from any control, a memo too; with nothing focused Tab lands on
// the first.
KeyAction KeyFor(const Form& form, Control* focused, int item, Key key);

// Where the focus goes when the focused control can no longer hold it
// (disabled, hidden or covered by what a handler did): on to the next
// reachable stop, as Tab would; focus null when it stays.
KeyAction FocusKept(const Form& form, Control* focused);

// The letter a caption's "&" marks, lower case; 0 when none ("&&" is a
// plain "&").
char32_t MnemonicOf(const std::string& caption);
// A letter typed (alt: with Alt held) presses the reachable button whose
// caption marks it: with Alt from anywhere in the form, without it only
// while a button has the focus, as in Windows' boxes.
KeyAction LetterFor(const Form& form, Control* focused, char32_t letter, bool alt);

}  // namespace morv
