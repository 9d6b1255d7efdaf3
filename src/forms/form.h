// The toolkit-free form model: a form owns named controls and their state;
// a renderer mirrors that state into widgets and calls the handlers back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace morv {

enum class ControlKind {
  Panel,
  Image,
  Label,
  CheckBox,
  RadioGroup,
  Memo,
  Edit,
  Button,
  ProgressBar,
  Bevel,
  DriveList,
  FolderList,
};

// Colours are 0x00RRGGBB; kColorDefault leaves the toolkit's own.
constexpr uint32_t kColorDefault = 0xFF000000u;
constexpr uint32_t kColorWindowText = 0xFF000001u;  // the system's window-text colour

struct Font {
  std::string name = "MS Sans Serif";
  int pixelHeight = 11;
  bool bold = false;
  bool italic = false;
  uint32_t color = kColorDefault;
};

enum class Align { Left, Center, Right };

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

// Row of a drive selector or folder list, as the renderer draws it.
struct ListRow {
  std::string text;
  int icon = 0;    // meaning depends on the list (drive type, folder kind)
  int indent = 0;  // nesting level
  bool operator==(const ListRow&) const = default;
};

class Form;

struct Control {
  std::string name;
  ControlKind kind = ControlKind::Label;
  Control* parent = nullptr;  // null: placed on the form itself
  int left = 0, top = 0, width = 0, height = 0;
  int tabOrder = -1;  // -1: takes no focus

  std::string caption;  // buttons, labels, check boxes, panels
  std::string text;     // edit and memo text
  bool visible = true;
  bool enabled = true;
  bool checked = false;
  Font font;
  uint32_t color = kColorDefault;  // background
  bool transparent = false;
  bool wordWrap = false;
  Align alignment = Align::Left;
  bool readOnly = false;
  bool passwordChar = false;  // show "*" for every character
  int maxLength = 0;          // 0: no limit
  int glyph = 0;              // standard button glyph, 0 none
  // What assistive tools announce for a control that shows no caption.
  std::string accessibleName;

  // Radio groups, drive selectors and folder lists.
  std::vector<std::string> items;
  std::vector<ListRow> rows;
  int columns = 1;
  int itemIndex = -1;
  int itemHeight = 0;

  // Progress bars.
  int minimum = 0, maximum = 100, position = 0;
  bool vertical = false, smooth = false;

  // Pictures: resource name of the JPEG, and how it fills the control.
  std::string picture;
  bool center = false, stretch = false;

  // Handlers; the renderer calls them inside the error guard.
  std::function<void()> onClick;
  std::function<void()> onChange;
  std::function<void(int)> onOpenRow;  // double click or Enter on a list row
};

class Form {
 public:
  explicit Form(std::string name) : name_(std::move(name)) {}
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;
  virtual ~Form() = default;

  const std::string& name() const { return name_; }

  // Window state.
  std::string caption;
  int left = 0, top = 0;
  int clientWidth = 0, clientHeight = 0;
  bool sizeable = false;
  // The frame of a box: neither minimise nor maximise box, no icon.
  bool dialogFrame = false;
  // clientWidth and clientHeight give the whole window's size, frame included.
  bool outerSize = false;
  bool minimizeBox = false, maximizeBox = false;
  // Placed at the screen's centre when first shown; where the user moves it
  // afterwards, it stays.
  bool centered = true;
  bool visible = false;
  uint32_t color = kColorDefault;
  Font font;
  std::string icon;
  // Set by a handler that wants the form closed; the port ends its modal
  // loop or hides it.
  bool closeRequested = false;
  // Called when the user closes the window from its title bar.
  std::function<void()> onCloseBox;
  // Buttons that Enter (when no button has the focus) and Escape press; a
  // focused button always takes Enter itself. Null: the key means nothing.
  Control* defaultButton = nullptr;
  Control* cancelButton = nullptr;
  // Where the focus goes when the window first shows; null: the first stop.
  Control* firstFocus = nullptr;

  // Adds a control on top of its siblings.
  Control& Add(const std::string& name, ControlKind kind, Control* parent, int left, int top,
               int width, int height);
  Control& Get(const std::string& name);
  const Control* Find(const std::string& name) const;

  // Controls in stacking order, bottom first.
  const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }
  // The same with every container before what it holds (a panel brought
  // to the front comes after its children in stacking order): the order
  // windows are made in.
  std::vector<Control*> ContainersFirst() const;
  void BringToFront(Control& c);
  void SendToBack(Control& c);
  // Stacking position among its siblings (0 is the bottom).
  int ZOrder(const Control& c) const;
  // True when a is drawn above b (both on the same parent).
  bool IsAbove(const Control& a, const Control& b) const;

 private:
  std::string name_;
  std::vector<std::unique_ptr<Control>> controls_;
};

// Where item of a radio group lies inside it: the items fill the columns
// top to bottom, one column after the other, each item a cell's width.
Rect ItemRect(const Control& group, int item);
// A stretched picture placed on the form itself fills the client area and
// follows its size.
bool FillsClientArea(const Control& c);

}  // namespace morv
