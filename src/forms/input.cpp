/*
 * Turns clicks, typing and keys into changes to a form's controls, or into KeyAction values that
 * say where the focus goes and what runs. Whether a control can take the focus combines Usable,
 * which walks up its parents, with Covered, which checks the later siblings at each level.
 * TabChain lists the stops depth first, and NextStop walks that list with wrap-round, skipping
 * stops that are not reachable. KeyFor, FocusKept and LetterFor build on NextStop and Press and do
 * not run handlers themselves: they hand them back in run.
 */
#include "forms/input.h"

#include <algorithm>

namespace morv {

bool Usable(const Control& c) {
  // Any hidden or disabled container between c and the form makes c unusable.
  for (const Control* p = &c; p != nullptr; p = p->parent)
    if (!p->visible || !p->enabled) return false;
  return true;
}

bool DrawnOnly(ControlKind kind) {
  return kind == ControlKind::Label || kind == ControlKind::Image || kind == ControlKind::Bevel;
}

bool TakesFocus(ControlKind kind) {
  return !DrawnOnly(kind) && kind != ControlKind::Panel && kind != ControlKind::ProgressBar;
}

namespace {

bool Contains(const Rect& outer, const Rect& inner) {
  return inner.left >= outer.left && inner.top >= outer.top &&
         inner.left + inner.width <= outer.left + outer.width &&
         inner.top + inner.height <= outer.top + outer.height;
}

}  // namespace

bool Covered(const Form& form, const Control& c) {
  const auto& all = form.controls();
  // r starts in the parent's coordinates and is shifted by each parent's position on the way up: a
  // button at (10,10) in a panel at (100,50) is checked against the panel's siblings as (110,60).
  Rect r{c.left, c.top, c.width, c.height};
  for (const Control* p = &c; p != nullptr; p = p->parent) {
    // Controls are kept bottom first: what follows p is drawn above it.
    auto it = std::find_if(all.begin(), all.end(), [p](const auto& o) { return o.get() == p; });
    for (++it; it != all.end(); ++it) {
      const Control& s = **it;
      // Only a visible sibling that takes clicks and wholly contains r covers it; a partial
      // overlap does not.
      if (s.parent == p->parent && s.visible && !DrawnOnly(s.kind) &&
          Contains({s.left, s.top, s.width, s.height}, r))
        return true;
    }
    if (p->parent != nullptr) {
      r.left += p->parent->left;
      r.top += p->parent->top;
    }
  }
  return false;
}

bool Reachable(const Form& form, const Control& c) { return Usable(c) && !Covered(form, c); }

namespace {

void AddTabStops(const Form& form, const Control* parent, std::vector<Control*>* chain) {
  std::vector<Control*> level;
  for (const auto& c : form.controls())
    if (c->parent == parent && c->tabOrder >= 0) level.push_back(c.get());
  // The sort is stable, so stops with equal tabOrder keep their stacking order.
  std::stable_sort(level.begin(), level.end(),
                   [](const Control* a, const Control* b) { return a->tabOrder < b->tabOrder; });
  for (Control* c : level) {
    // Recursion happens even for a container that takes no focus, so its children still become
    // stops; a tabOrder of -1 keeps a control out of level and so drops its children too.
    if (TakesFocus(c->kind)) chain->push_back(c);
    AddTabStops(form, c, chain);
  }
}

}  // namespace

std::vector<Control*> TabChain(const Form& form) {
  std::vector<Control*> chain;
  AddTabStops(form, nullptr, &chain);
  return chain;
}

int TabStopItem(const Control& group) { return std::max(group.itemIndex, 0); }

void ClickCheckBox(Control& box) {
  box.checked = !box.checked;
  if (box.onClick) box.onClick();
}

void ChooseItem(Control& group, int item) {
  if (item == group.itemIndex) return;
  group.itemIndex = item;
  if (group.onClick) group.onClick();
}

int ArrowItem(const Control& group, int from, int step) {
  const int n = static_cast<int>(group.items.size());
  // The double modulo wraps negative steps: 3 items, from 0 with step -1, gives ((-1)%3+3)%3 = 2.
  return n == 0 ? -1 : ((from + step) % n + n) % n;
}

void ChooseEntry(Control& list, int index) {
  if (index == list.itemIndex) return;
  list.itemIndex = index;
  if (list.onChange) list.onChange();
}

void HighlightRow(Control& list, int row) {
  // -1 clears the highlight; any other out-of-range row is ignored.
  if (row >= -1 && row < static_cast<int>(list.rows.size())) list.itemIndex = row;
}

void OpenRow(Control& list, int row) {
  if (row >= 0 && row < static_cast<int>(list.rows.size()) && list.onOpenRow) list.onOpenRow(row);
}

void TypeText(Control& edit, std::string text) {
  edit.text = std::move(text);
  if (edit.onChange) edit.onChange();
}

namespace {

KeyAction Press(Control* button) {
  KeyAction action;
  action.used = true;
  // used is set even without a usable button, so the key is taken and nothing runs.
  if (button != nullptr && Usable(*button)) action.run = button->onClick;
  return action;
}

// The stop Tab (step 1) or Shift+Tab (step -1) moves to from focused.
KeyAction NextStop(const Form& form, const Control* focused, int step) {
  const std::vector<Control*> chain = TabChain(form);
  const int n = static_cast<int>(chain.size());
  const auto at = std::find(chain.begin(), chain.end(), focused);
  // The start is chosen so the first step lands on stop 0 for Tab (-1+1) and on the last stop for
  // BackTab (0-1 wraps to n-1).
  int i = at == chain.end() ? (step > 0 ? -1 : 0) : static_cast<int>(at - chain.begin());
  // At most one full round; with an empty chain the loop never runs, so there is no modulo by
  // zero.
  for (int tries = 0; tries < n; ++tries) {
    i = ((i + step) % n + n) % n;
    if (Reachable(form, *chain[i])) {
      const bool group = chain[i]->kind == ControlKind::RadioGroup;
      return {true, chain[i], group ? TabStopItem(*chain[i]) : -1, nullptr};
    }
  }
  return {true, nullptr, -1, nullptr};
}

}  // namespace

KeyAction KeyFor(const Form& form, Control* focused, int item, Key key) {
  // With nothing focused, the kind counts as Panel: Enter presses the default button and arrows do
  // nothing.
  const ControlKind kind = focused != nullptr ? focused->kind : ControlKind::Panel;
  switch (key) {
    case Key::Tab:
      return NextStop(form, focused, 1);
    case Key::BackTab:
      return NextStop(form, focused, -1);
    case Key::Escape:
      return Press(form.cancelButton);
    case Key::Enter:
      if (kind == ControlKind::Button) return Press(focused);
      if (kind == ControlKind::Memo) return {};
      if (kind == ControlKind::FolderList) {
        const int row = focused->itemIndex;
        // The row is taken when the key is pressed; OpenRow ignores -1 when nothing is
        // highlighted.
        return {true, nullptr, -1, [focused, row] { OpenRow(*focused, row); }};
      }
      // Edits, check boxes, lists and any other kind reach the default button.
      return Press(form.defaultButton);
    case Key::Left:
    case Key::Up:
    case Key::Right:
    case Key::Down: {
      if (kind != ControlKind::RadioGroup) return {};
      const int step = key == Key::Left || key == Key::Up ? -1 : 1;
      const int to = ArrowItem(*focused, item, step);
      if (to < 0) return {};
      // The focus stays on the group but moves to the new item.
      return {true, focused, to, [focused, to] { ChooseItem(*focused, to); }};
    }
    case Key::Space:
      break;
  }
  return {};
}

KeyAction FocusKept(const Form& form, Control* focused) {
  if (focused == nullptr || Reachable(form, *focused)) return {};
  return NextStop(form, focused, 1);
}

namespace {

// Folds ASCII letters only; other code points are returned unchanged.
char32_t Lower(char32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// The code point that begins at text[i] (UTF-8).
char32_t CodePointAt(const std::string& text, size_t i) {
  const auto b = static_cast<unsigned char>(text[i]);
  // The lead byte gives the count of continuation bytes, and 0x3F >> more keeps its payload bits:
  // C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
  const int more = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
  char32_t c = more == 0 ? b : b & (0x3F >> more);
  // A sequence cut short at the end of the text keeps the bits read so far.
  for (int k = 1; k <= more && i + k < text.size(); ++k)
    c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  return c;
}

}  // namespace

char32_t MnemonicOf(const std::string& caption) {
  // "&&" is skipped as a pair and a trailing "&" marks nothing: "Save && &Quit" gives 'q'.
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] != '&') return Lower(CodePointAt(caption, i + 1));
    ++i;
  }
  return 0;
}

KeyAction LetterFor(const Form& form, Control* focused, char32_t letter, bool alt) {
  // Without Alt, letters press buttons only while a button holds the focus.
  if (!alt && (focused == nullptr || focused->kind != ControlKind::Button)) return {};
  letter = Lower(letter);
  // With duplicate mnemonics, the lowest button in stacking order wins; a letter of 0 never
  // matches a caption without a mnemonic.
  for (const auto& c : form.controls())
    if (c->kind == ControlKind::Button && letter != 0 && MnemonicOf(c->caption) == letter &&
        Reachable(form, *c))
      return {true, c.get(), -1, c->onClick};
  return {};
}

}  // namespace morv
