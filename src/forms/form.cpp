/*
 * Keeps a form's controls in one owning vector, bottom of the stacking order first, and answers
 * lookups and stacking questions from it. Add appends at the top, BringToFront and SendToBack
 * rotate one entry to an end, and ZOrder counts only the entries sharing the control's parent.
 * ContainersFirst returns the same pointers reordered so each parent comes before its children.
 * ItemRect and FillsClientArea are layout helpers that read a single control.
 */
#include "forms/form.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace morv {

Control& Form::Add(const std::string& name, ControlKind kind, Control* parent, int left, int top,
                   int width, int height) {
  auto control = std::make_unique<Control>();
  control->name = name;
  control->kind = kind;
  control->parent = parent;
  control->left = left;
  control->top = top;
  control->width = width;
  control->height = height;
  // Each new control gets a copy of the form's font as it is now, so changing the form's font
  // later leaves it alone.
  control->font = font;
  controls_.push_back(std::move(control));
  // The reference stays valid when the vector grows, since the unique_ptr keeps the control at one
  // address.
  return *controls_.back();
}

Control& Form::Get(const std::string& name) {
  const Control* c = Find(name);
  if (c == nullptr) throw std::logic_error("no control " + name + " on " + name_);
  return const_cast<Control&>(*c);
}

const Control* Form::Find(const std::string& name) const {
  for (const auto& c : controls_)
    if (c->name == name) return c.get();
  return nullptr;
}

std::vector<Control*> Form::ContainersFirst() const {
  std::vector<Control*> order;
  std::set<const Control*> placed;
  // A pass per level of nesting: the forms hold a few.
  while (order.size() < controls_.size()) {
    // Each pass places every control whose parent is already placed: for [B in P, P], pass one
    // places P and pass two places B.
    for (const auto& c : controls_)
      if (!placed.count(c.get()) && (c->parent == nullptr || placed.count(c->parent))) {
        order.push_back(c.get());
        placed.insert(c.get());
      }
  }
  return order;
}

static std::vector<std::unique_ptr<Control>>::iterator Locate(
    std::vector<std::unique_ptr<Control>>& list, const Control& c) {
  return std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &c; });
}

void Form::BringToFront(Control& c) {
  auto it = Locate(controls_, c);
  // Moves the entry to the end and shifts the rest down: [A,B,C] with A brought to front becomes
  // [B,C,A].
  std::rotate(it, it + 1, controls_.end());
}

void Form::SendToBack(Control& c) {
  auto it = Locate(controls_, c);
  // [A,B,C] with C sent back becomes [C,A,B].
  std::rotate(controls_.begin(), it, it + 1);
}

int Form::ZOrder(const Control& c) const {
  int z = 0;
  for (const auto& p : controls_) {
    if (p.get() == &c) return z;
    // Only siblings count, so z is the position among controls with the same parent; a control not
    // on the form gives -1.
    if (p->parent == c.parent) ++z;
  }
  return -1;
}

bool Form::IsAbove(const Control& a, const Control& b) const { return ZOrder(a) > ZOrder(b); }

Rect ItemRect(const Control& group, int item) {
  const int columns = std::max(1, group.columns);
  // Rows round up: 5 items in 2 columns take 3 rows, so in a 200 by 90 group item 3 lies in column
  // 1, row 0, giving {104, 0, 96, 30}.
  const int rows = (static_cast<int>(group.items.size()) + columns - 1) / columns;
  // With no items there are no rows to divide the height by.
  if (rows == 0) return {};
  const int cellWidth = group.width / columns, cellHeight = group.height / rows;
  // The indent keeps the buttons clear of the group's left edge.
  return {(item / rows) * cellWidth + 4, (item % rows) * cellHeight, cellWidth - 4, cellHeight};
}

bool FillsClientArea(const Control& c) {
  return c.kind == ControlKind::Image && c.stretch && c.parent == nullptr;
}

}  // namespace morv
