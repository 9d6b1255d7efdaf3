// Drives the real INSTALL.EXE from outside, as a user would: real mouse
// clicks and keys (SendInput) on its native controls, found by the names the
// rendering gives them. Run under Wine on a virtual desktop, the sample
// medium as drive D: (tests/ui/win32/run-installer.sh sets that up).
//   install_driver start <INSTALL.EXE> <result file>
//       the program starts from D:\ and shows its main window; closing it ends it
//   install_driver install <INSTALL.EXE> <result file> <unzipped archive>
//       the whole installation, then every file, archive and link checked
//   install_driver screenshots <INSTALL.EXE> <result file> <folder>
//       pictures of the main window, the licence page and the dialog
// The result file gets "passed" or the failures, one a line.
#include <initguid.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <wincodec.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "../scenario.h"

namespace {

namespace fs = std::filesystem;
using morv::scenario::PathOf;
using morv::scenario::Utf8;

const char* const kMainCaption = "INSTALLATION DES LOGICIELS ET MISES A JOUR - MORVANTEC";
constexpr DWORD kPatienceMs = 60000;

std::vector<std::string> g_failures;
HANDLE g_program = nullptr;  // the process driven

// Waits until the program waits for input with none pending, and a
// user's reaction time more: under Wine, a click sent while a window is
// still being shown and activated can be lost (1 run in 8 under load).
void Settle() {
  if (g_program != nullptr) WaitForInputIdle(g_program, 5000);
  Sleep(250);
}

void Fail(const std::string& what) {
  std::printf("FAILED: %s\n", what.c_str());
  std::fflush(stdout);
  g_failures.push_back(what);
}

// A step that cannot go on.
struct Stop : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::wstring Wide(const std::string& s) { return PathOf(s).wstring(); }
std::string Narrow(const std::wstring& s) { return Utf8(fs::path(s)); }

void Picture(HWND w, const fs::path& file);

template <typename T>
T WaitFor(const std::string& what, const std::function<T()>& probe, DWORD patience = kPatienceMs) {
  const ULONGLONG end = GetTickCount64() + patience;
  for (;;) {
    if (T found = probe()) return found;
    if (GetTickCount64() > end) {
      // What the screen showed then, beside the driver.
      wchar_t self[MAX_PATH];
      GetModuleFileNameW(nullptr, self, MAX_PATH);
      Picture(GetDesktopWindow(), fs::path(self).parent_path() / "install_driver-failure.png");
      throw Stop("gave up waiting for " + what);
    }
    Sleep(20);
  }
}

std::string TextOf(HWND w) {
  DWORD_PTR length = 0;
  SendMessageTimeoutW(w, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length);
  std::wstring text(length + 1, L'\0');
  DWORD_PTR got = 0;
  SendMessageTimeoutW(w, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_ABORTIFHUNG, 5000, &got);
  text.resize(got);
  return Narrow(text);
}

// The control a native window renders, by the name the rendering gave it.
std::string NameOf(HWND w) {
  const auto atom = static_cast<ATOM>(reinterpret_cast<UINT_PTR>(GetPropW(w, L"MorvControl")));
  wchar_t name[256] = {};
  return atom != 0 && GlobalGetAtomNameW(atom, name, 256) ? Narrow(name) : "";
}

HWND Child(HWND top, const std::string& name) {
  struct Search {
    std::string name;
    HWND found = nullptr;
  } search{name};
  EnumChildWindows(
      top,
      [](HWND w, LPARAM p) CALLBACK -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        if (NameOf(w) != s->name) return TRUE;
        s->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  if (search.found == nullptr) throw Stop("no control " + name + " in " + TextOf(top));
  return search.found;
}

bool Shown(HWND w) { return IsWindowVisible(w) != FALSE; }

// The program's visible top-level windows.
std::vector<HWND> Windows(DWORD pid) {
  struct Search {
    DWORD pid;
    std::vector<HWND> found;
  } search{pid, {}};
  EnumWindows(
      [](HWND w, LPARAM p) CALLBACK -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == s->pid && IsWindowVisible(w)) s->found.push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void Send(std::vector<INPUT> inputs) {
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  Sleep(30);
}

INPUT Mouse(DWORD flags, POINT at = {}) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flags;
  if (flags & MOUSEEVENTF_ABSOLUTE) {
    in.mi.dx = at.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
    in.mi.dy = at.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
  }
  return in;
}

INPUT KeyInput(WORD vk, bool up, wchar_t unicode = 0) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = unicode ? 0 : vk;
  in.ki.wScan = unicode;
  in.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (unicode ? KEYEVENTF_UNICODE : 0);
  return in;
}

void Key(WORD vk) {
  Settle();
  Send({KeyInput(vk, false), KeyInput(vk, true)});
}

void Type(const std::string& text) {
  for (wchar_t c : Wide(text)) Send({KeyInput(0, false, c), KeyInput(0, true, c)});
}

// Clicks w where a user would: on the box of a check box or radio button,
// else in the middle. The window found there must be w itself, not one
// lying over it.
void Click(HWND w) {
  const std::string name = NameOf(w);
  // As a user sees it: the window on top, active, the control usable.
  WaitFor<bool>(name + " shown and enabled", [w] {
    return Shown(w) && IsWindowEnabled(w) && GetForegroundWindow() == GetAncestor(w, GA_ROOT);
  });
  Settle();
  RECT r;
  GetWindowRect(w, &r);
  const LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE) & BS_TYPEMASK;
  const bool box = style == BS_CHECKBOX || style == BS_RADIOBUTTON;
  const POINT at{box ? r.left + 7 : (r.left + r.right) / 2, (r.top + r.bottom) / 2};
  HWND hit = WindowFromPoint(at);
  if (hit != w)
    throw Stop(name + " lies under " + (hit ? NameOf(hit) + " " + TextOf(hit) : "nothing"));
  // Each event carries its place: a press must not land where the
  // pointer was before.
  const DWORD there = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  Send({Mouse(there, at)});
  Send({Mouse(there | MOUSEEVENTF_LEFTDOWN, at)});
  Send({Mouse(there | MOUSEEVENTF_LEFTUP, at)});
}

bool Checked(HWND w) {
  DWORD_PTR state = 0;
  SendMessageTimeoutW(w, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &state);
  return state == BST_CHECKED;
}

void Expect(bool ok, const std::string& what) {
  if (!ok) Fail(what);
}

// A picture of window w as the screen shows it, in PNG.
void Picture(HWND w, const fs::path& file) {
  Sleep(300);  // the last paint reaches the screen
  RECT r;
  GetWindowRect(w, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  IWICImagingFactory* factory = nullptr;
  IWICBitmap* source = nullptr;
  IWICStream* stream = nullptr;
  IWICBitmapEncoder* encoder = nullptr;
  IWICBitmapFrameEncode* frame = nullptr;
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  const bool ok =
      SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IWICImagingFactory, reinterpret_cast<void**>(&factory))) &&
      SUCCEEDED(factory->CreateBitmapFromHBITMAP(bitmap, nullptr, WICBitmapIgnoreAlpha, &source)) &&
      SUCCEEDED(factory->CreateStream(&stream)) &&
      SUCCEEDED(stream->InitializeFromFilename(file.wstring().c_str(), GENERIC_WRITE)) &&
      SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
      SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) &&
      SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) &&
      SUCCEEDED(frame->Initialize(nullptr)) && SUCCEEDED(frame->SetSize(width, height)) &&
      SUCCEEDED(frame->SetPixelFormat(&format)) && SUCCEEDED(frame->WriteSource(source, nullptr)) &&
      SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
  for (IUnknown* p : std::initializer_list<IUnknown*>{frame, encoder, stream, source, factory})
    if (p != nullptr) p->Release();
  DeleteObject(bitmap);
  Expect(ok, "picture " + Utf8(file));
  std::printf("%s %s\n", ok ? "saved" : "FAILED", Utf8(file).c_str());
}

class Installer {
 public:
  explicit Installer(const std::wstring& exe) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    std::wstring command = L"\"" + exe + L"\"";
    // Started from the medium's root, as AUTORUN.INF starts it.
    if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, L"D:\\",
                        &si, &process_))
      throw Stop("cannot start " + Narrow(exe));
    g_program = process_.hProcess;
    try {
      main = WaitFor<HWND>("the main window", [this] {
        for (HWND w : Windows(process_.dwProcessId))
          if (TextOf(w) == kMainCaption) return w;
        return HWND{};
      });
    } catch (...) {
      End();  // not left behind, holding the desktop open
      throw;
    }
  }
  ~Installer() { End(); }
  void End() {
    if (process_.hProcess == nullptr) return;
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT)
      TerminateProcess(process_.hProcess, 99);
    g_program = nullptr;
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
    process_ = {};
  }
  HWND operator[](const std::string& name) const { return Child(main, name); }
  // The window on top of the program now, other than the main window: the
  // one a modal loop runs for (the others are disabled).
  HWND Modal() const {
    for (HWND w : Windows(process_.dwProcessId))
      if (w != main && IsWindowEnabled(w)) return w;
    return nullptr;
  }
  DWORD WaitForExit() {
    WaitFor<bool>("the program's end",
                  [this] { return WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0; });
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }

  HWND main = nullptr;

 private:
  PROCESS_INFORMATION process_{};
};

void CheckMainWindow(const Installer& p) {
  RECT client;
  GetClientRect(p.main, &client);
  Expect(client.right == 787 && client.bottom == 378,
         "client area " + std::to_string(client.right) + " by " + std::to_string(client.bottom));
  Expect(TextOf(p["btIns"]) == "Installer" && !IsWindowEnabled(p["btIns"]), "Installer disabled");
  Expect((GetWindowLongPtrW(p.main, GWL_STYLE) & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) == 0,
         "no minimise or maximise box");
  Expect(GetWindow(p.main, GW_OWNER) == nullptr, "the main window has no owner");
}

void Start(const std::wstring& exe) {
  Installer p(exe);
  CheckMainWindow(p);
  // The close box: the same as "Annuler", the program ends.
  PostMessageW(p.main, WM_CLOSE, 0, 0);
  Expect(p.WaitForExit() == 0, "exit code 0 after the close box");
}

// Every link added to the desktop, loaded by the shell: its target.
std::map<std::string, std::string> LinksAdded(const fs::path& desktop,
                                              const std::set<fs::path>& before) {
  std::map<std::string, std::string> links;
  for (const auto& e : fs::directory_iterator(desktop)) {
    if (before.count(e.path().filename())) continue;
    const std::string name = Utf8(e.path().filename());
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    wchar_t target[MAX_PATH] = {};
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(e.path().wstring().c_str(), STGM_READ)) &&
        SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH)))
      links[name] = Narrow(target);
    else
      links[name] = "(not a link)";
    if (file != nullptr) file->Release();
    if (link != nullptr) link->Release();
  }
  return links;
}

fs::path Desktop() {
  PWSTR path = nullptr;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &path))) throw Stop("no desktop");
  fs::path desktop(path);
  CoTaskMemFree(path);
  return desktop;
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

void Install(const std::wstring& exe, const fs::path& unzipped) {
  namespace sc = morv::scenario;
  const fs::path desktop = Desktop();
  std::set<fs::path> before;
  for (const auto& e : fs::directory_iterator(desktop)) before.insert(e.path().filename());
  for (const std::string& folder : sc::FoldersMadeAtRoot())
    if (fs::exists(PathOf(folder)))
      throw Stop(folder + " is there already: this run would not be alone");
  // What the run makes goes after it, by name, once the program has ended.
  struct Leave {
    const fs::path& desktop;
    const std::set<fs::path>& before;
    ~Leave() {
      std::error_code ec;
      for (const std::string& folder : morv::scenario::FoldersMadeAtRoot())
        fs::remove_all(PathOf(folder), ec);
      for (const auto& [name, target] : morv::scenario::ShortcutTargets())
        if (!before.count(PathOf(name + ".LNK"))) fs::remove(desktop / PathOf(name + ".LNK"), ec);
    }
  } leave{desktop, before};

  Installer p(exe);
  CheckMainWindow(p);
  for (const std::string& box : sc::kBoxesClicked) {
    Click(p[box]);
    WaitFor<bool>(box + " checked", [&] { return Checked(p[box]); });
  }
  Click(p["btIns"]);
  Expect(TextOf(p["rgAR[1]"]) == "j'accepte", "the second choice is j'accepte");
  Click(p["rgAR[1]"]);
  Click(p["btCont"]);

  std::vector<sc::Dialog> dialogs;
  std::vector<std::string> boxes;
  const auto done = [&] { return Shown(p["btRac"]) && IsWindowEnabled(p.main) && !p.Modal(); };
  while (!done()) {
    HWND top = WaitFor<HWND>("a dialog, a box or the end of the run",
                             [&] { return done() ? p.main : p.Modal(); });
    if (top == p.main) break;
    const std::string caption = TextOf(top);
    if (caption.starts_with("SELECTION DU REPERTOIRE : ")) {
      HWND edit = Child(top, "edNF");
      dialogs.push_back({caption, TextOf(edit)});
      switch (sc::AnswerFor(caption)) {
        case sc::Answer::Cancel:
          Click(Child(top, "btAN"));
          break;
        case sc::Answer::TypeOtherFolder:
          Click(edit);
          Key(VK_HOME);
          Send({KeyInput(VK_SHIFT, false), KeyInput(VK_END, false), KeyInput(VK_END, true),
                KeyInput(VK_SHIFT, true)});
          Type(sc::kOtherFolder);
          Expect(TextOf(edit) == sc::kOtherFolder, "typed " + TextOf(edit));
          Click(Child(top, "btVA"));
          break;
        case sc::Answer::Validate:
          Click(Child(top, "btVA"));
          break;
      }
    } else {
      // A box: the question about the typed folder is answered Oui.
      boxes.push_back(caption);
      HWND yes = nullptr;
      EnumChildWindows(
          top,
          [](HWND w, LPARAM p) CALLBACK -> BOOL {
            if (NameOf(w) != "6") return TRUE;
            *reinterpret_cast<HWND*>(p) = w;
            return FALSE;
          },
          reinterpret_cast<LPARAM>(&yes));
      if (caption == "Confirmation") {
        const auto style = [](HWND b) { return GetWindowLongPtrW(b, GWL_STYLE) & BS_TYPEMASK; };
        Expect(yes != nullptr && TextOf(yes) == "&Oui" && TextOf(Child(top, "7")) == "&Non",
               "the question's buttons &Oui and &Non");
        Expect(yes != nullptr && style(yes) == BS_DEFPUSHBUTTON &&
                   style(Child(top, "7")) == BS_PUSHBUTTON,
               "&Oui the default button");
      }
      // The dialog that asked takes the answer and goes, or comes back for
      // the next edition: until then it must not be answered again.
      HWND asking = GetWindow(top, GW_OWNER);
      const std::string asked = TextOf(asking);
      Click(yes != nullptr ? yes : Child(top, "1"));
      if (asking != p.main)
        WaitFor<bool>("the answer taken by " + asked,
                      [&] { return !Shown(asking) || TextOf(asking) != asked; });
    }
    // The dialog is shown again for the next edition, under another caption.
    WaitFor<bool>("the answer taken",
                  [&] { return !Shown(top) || !IsWindowEnabled(top) || TextOf(top) != caption; });
  }
  Expect(!Shown(p["btCont"]) && !Shown(p["btIns"]) && !Shown(p["pgf"]), "the run's controls gone");
  Expect(TextOf(p["btann"]) == "FERMER", "Annuler became FERMER");
  Expect(TextOf(p["btRac"]) == "Créer raccourcis", "Créer raccourcis offered");
  Click(p["btRac"]);
  HWND last = WaitFor<HWND>("the closing box", [&] { return p.Modal(); });
  boxes.push_back(TextOf(last));
  Click(Child(last, "1"));
  Expect(p.WaitForExit() == 0, "exit code 0 at the end");

  const std::vector<sc::Dialog> expected = sc::ExpectedDialogs();
  Expect(dialogs.size() == expected.size(), std::to_string(dialogs.size()) + " dialogs");
  for (size_t i = 0; i < std::min(dialogs.size(), expected.size()); ++i) {
    Expect(dialogs[i].caption == expected[i].caption, "dialog " + dialogs[i].caption);
    Expect(dialogs[i].proposed == expected[i].proposed, "proposed " + dialogs[i].proposed);
  }
  Expect(boxes == std::vector<std::string>{"Confirmation", "Information"},
         "boxes " + std::to_string(boxes.size()));

  // Installed files, byte for byte, and nothing else (no temporary file,
  // no hidden or system file of the medium, no archive left).
  const auto hidden = [](const fs::path& path) {
    const DWORD a = GetFileAttributesW(path.wstring().c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  };
  const sc::Files files = sc::ExpectedFiles(L"D:\\", unzipped, hidden);
  Expect(files.at("C:\\MORVANTEC\\MIRALD").count("aide/images/logo.dat") == 1,
         "the archive's content expected");
  for (const auto& [folder, want] : files) {
    const auto got = sc::FilesBelow(PathOf(folder));
    for (const auto& [name, bytes] : want) {
      auto it = got.find(name);
      if (it == got.end()) {
        Fail(folder + "\\" + name + " missing");
        continue;
      }
      Expect(it->second == bytes, folder + "\\" + name + " differs from the medium");
      const DWORD a = GetFileAttributesW(PathOf(folder + "/" + name).wstring().c_str());
      Expect((a & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0,
             folder + "\\" + name + " keeps attributes");
    }
    for (const auto& [name, bytes] : got)
      Expect(want.count(name) == 1, folder + "\\" + name + " should not be there");
  }
  for (const std::string& folder : sc::EmptyFolders())
    Expect(fs::is_directory(PathOf(folder)) && fs::is_empty(PathOf(folder)), folder + " empty");

  // Shortcuts for every checked edition whose program is installed.
  std::map<std::string, std::string> wanted;
  for (const auto& [name, target] : sc::ShortcutTargets()) wanted[name + ".LNK"] = Lower(target);
  std::map<std::string, std::string> links = LinksAdded(desktop, before);
  for (auto& [name, target] : links) target = Lower(target);
  std::string seen;
  for (const auto& [name, target] : links) seen += " " + name + "=" + target;
  Expect(links == wanted, "the desktop links:" + seen);
}

void Screenshots(const std::wstring& exe, const fs::path& folder) {
  Installer p(exe);
  for (const char* box : {"k00", "k20", "k32"}) Click(p[box]);
  WaitFor<bool>("Installer enabled", [&] { return IsWindowEnabled(p["btIns"]) != FALSE; });
  Picture(p.main, folder / "windows-main-window.png");
  Click(p["btIns"]);
  Picture(p.main, folder / "windows-licence-page.png");
  Click(p["rgAR[1]"]);
  Click(p["btCont"]);
  HWND dialog = WaitFor<HWND>("the dialog", [&] { return p.Modal(); });
  Picture(dialog, folder / "windows-destination-dialog.png");
  // Each edition cancelled, then the window closed.
  while (true) {
    HWND top = WaitFor<HWND>("a dialog or the end", [&] {
      return Shown(p["btann"]) && TextOf(p["btann"]) == "FERMER" && !p.Modal() ? p.main : p.Modal();
    });
    if (top == p.main) break;
    const std::string caption = TextOf(top);
    // A dialog is cancelled; a box after it says so, and is taken.
    Click(caption.starts_with("SELECTION DU REPERTOIRE : ") ? Child(top, "btAN") : Child(top, "1"));
    WaitFor<bool>("the dialog closed", [&] { return !Shown(top) || TextOf(top) != caption; });
  }
  Click(p["btann"]);
  Expect(p.WaitForExit() == 0, "exit code 0");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: install_driver start|install|screenshots <INSTALL.EXE> <result> [path]\n");
    return 2;
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const std::wstring mode = argv[1];
  try {
    if (mode == L"start") {
      Start(argv[2]);
    } else if (mode == L"install" && argc == 5) {
      Install(argv[2], argv[4]);
    } else if (mode == L"screenshots" && argc == 5) {
      Screenshots(argv[2], argv[4]);
    } else {
      Fail("unknown mode");
    }
  } catch (const std::exception& e) {
    Fail(e.what());
  }
  std::ofstream result{fs::path(argv[3]), std::ios::binary};  // "\n" lines, for the shell
  if (g_failures.empty()) result << "passed\n";
  for (const std::string& f : g_failures) result << f << "\n";
  CoUninitialize();
  return g_failures.empty() ? 0 : 1;
}
