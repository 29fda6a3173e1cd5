#include "WindowTour.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/aboutdlg.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

#include "app/App.h"
#include "emulator/BuiltinDevice.h"
#include "emulator/Drum.h"
#include "ivra/gui/DlgMIDI.h"
#include "ivra/midi/EventPorts.h"
#include "ivra/midi/MIDIService.h"
#include "ivra/midi/StreamSpec.h"
#include "library/History.h"
#include "support/ChildProcess.h"
#include "support/GuiTest.h"
#include "support/PrivateTempDir.h"
#include "support/ScratchDir.h"
#include "support/XWindows.h"
#include "support/library/Programs.h"
#include "transfer/RunTexts.h"
#include "ui/BankView.h"
#include "ui/DialogBankDownload.h"
#include "ui/DialogBankUpload.h"
#include "ui/DlgMessages.h"
#include "ui/DlgProgramLocation.h"
#include "ui/FrmLibrary.h"
#include "ui/FrmMain.h"
#include "ui/TextFit.h"

namespace TamvexTest {

namespace {

using namespace std::chrono_literals;

const char kEmulator[] = "Tamvex Emulator";

// The backdrop's dark panels, in the main window's client coordinates.
const wxRect kLeftPanel(wxPoint(19, 151), wxPoint(132, 269));
const wxRect kRightPanel(wxPoint(155, 85), wxPoint(489, 270));

std::string Describe(const wxWindow* window) {
  return (window->GetClassInfo()->GetClassName() + wxString(" ") + window->GetName() + " \"" +
          window->GetLabel() + "\"")
      .utf8_string();
}

// The visible children of window, the ones a static box frames included.
std::vector<wxWindow*> VisibleChildren(const wxWindow* window) {
  std::vector<wxWindow*> children;
  for (wxWindow* child : window->GetChildren()) {
    if (child->IsShown() && !child->IsTopLevel()) {
      children.push_back(child);
    }
  }
  return children;
}

// Whether the control's text or picture can be cut by a size too small for
// it: a label, a check box, a list to pick from, a picture.
bool ShowsText(const wxWindow* window) {
  return dynamic_cast<const wxStaticText*>(window) || dynamic_cast<const wxCheckBox*>(window) ||
         dynamic_cast<const wxComboBox*>(window) || dynamic_cast<const wxStaticBitmap*>(window);
}

// Nothing cut, nothing on top of its neighbour, nothing outside its parent,
// from window down.
void ExpectWholeAndApart(const wxWindow* window) {
  const std::vector<wxWindow*> children = VisibleChildren(window);
  const wxRect inside(window->GetClientSize());
  for (size_t i = 0; i < children.size(); ++i) {
    const wxWindow* child = children[i];
    const wxRect rect = child->GetRect();
    SCOPED_TRACE(Describe(child));
    EXPECT_TRUE(inside.Contains(rect))
        << "at " << rect.x << "," << rect.y << " size " << rect.width << "x" << rect.height
        << " in " << inside.width << "x" << inside.height;
    if (dynamic_cast<const wxButton*>(child)) {
      // The toolkit's best size of a button has a width of its own liking;
      // what GTK needs to draw the label whole is the minimum.
      gint width = 0;
      gint height = 0;
      gtk_widget_get_preferred_width(child->m_widget, &width, nullptr);
      gtk_widget_get_preferred_height(child->m_widget, &height, nullptr);
      EXPECT_GE(rect.width, width);
      EXPECT_GE(rect.height, height);
    } else if (ShowsText(child)) {
      EXPECT_GE(rect.width, child->GetBestSize().x);
      EXPECT_GE(rect.height, child->GetBestSize().y);
    }
    if (auto* text = dynamic_cast<const wxStaticText*>(child)) {
      // Line by line: what the program set is what the label draws.
      for (const wxString& line : wxSplit(text->GetLabelText(), '\n', '\0')) {
        EXPECT_LE(text->GetTextExtent(line).x, rect.width) << line;
      }
    }
    // A static box frames what is in it; everything else stands apart.
    for (size_t j = 0; j < i; ++j) {
      if (dynamic_cast<const wxStaticBox*>(child) || dynamic_cast<wxStaticBox*>(children[j])) {
        continue;
      }
      EXPECT_FALSE(rect.Intersects(children[j]->GetRect())) << "overlaps " << Describe(children[j]);
    }
    ExpectWholeAndApart(child);
  }
}

// The X window of this process with this title, mapped (0 when none).
unsigned long XWindowOf(const wxString& title) {
  TamvexTest::CXWindows windows;
  const std::vector<TamvexTest::CXWindows::SWindow> found =
      windows.Find(getpid(), TamvexTest::CXWindows::Exactly(title.utf8_string()));
  return found.empty() ? 0 : found.front().id;
}

// A native message box running modally now (the toolkit lists it among the
// modal dialogs, not among its windows) ends as if the user answered.
void Answer(int response) {
  const std::vector<wxDialog*> dialogs = TamvexTest::ModalDialogs();
  ASSERT_FALSE(dialogs.empty());
  auto* box = dynamic_cast<wxMessageDialog*>(dialogs.back());
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->m_widget, nullptr);
  gtk_dialog_response(GTK_DIALOG(box->m_widget), response);
}

// What GTK says while the windows are shown: a widget without room for its
// parts ("Negative content height", an assertion in the scroll bar) is a
// window laid out too tight.
void RecordGtkWarning(const gchar*, GLogLevelFlags, const gchar* message, gpointer seen) {
  static_cast<std::vector<std::string>*>(seen)->push_back(message);
}

}  // namespace

void CWindowTour::SetUpOnDisplay() {
  const char* scale = std::getenv("GDK_SCALE");
  m_scale = scale && *scale ? std::atoi(scale) : 1;
  const char* folder = std::getenv("TAMVEX_SCREENSHOTS");
  m_pictures = folder ? folder : "";
  m_gtkHandler = g_log_set_handler(
      "Gtk", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL),
      RecordGtkWarning, &m_gtkWarnings);

  temp = std::make_unique<TamvexTest::CPrivateTempDir>();
  TamvexTest::FreshRun();
  ASSERT_TRUE(Ivra::MIDI::SelectMIDIApi(Ivra::MIDI::EMIDIApi::kBuiltin));
  Emulator::GetBuiltinDrum().Configure(Emulator::SSettings());
  Ivra::MIDI::CStreamSpec(kEmulator, kEmulator, 8, 2048).ConfigWrite();
  frame = new CFrmMain(wxGetApp(), nullptr, wxID_ANY, "Tamvex Manager", wxDefaultPosition,
                       wxDefaultSize, wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxMINIMIZE_BOX);
  wxTheApp->SetTopWindow(frame);
  frame->PreRun();
  frame->Show();
  if (!m_pictures.empty()) {
    // The pointer away from every window: a tool tip under it would cover
    // what the pictures show.
    wxUIActionSimulator().MouseMove(1, 1);
  }
}

void CWindowTour::TearDownOnDisplay() {
  EXPECT_TRUE(m_gtkWarnings.empty()) << m_gtkWarnings.front();
  g_log_remove_handler("Gtk", m_gtkHandler);
  delete frame;
  frame = nullptr;
  temp.reset();
}

// Waits until window is on the screen and laid out, and a while for its
// first paint where a picture is taken.
void CWindowTour::Settle(wxWindow& window) {
  ASSERT_TRUE(TamvexTest::RunEventLoopUntil([&] { return window.IsShownOnScreen(); }, 10s));
  TamvexTest::RunEventLoopFor(m_pictures.empty() ? 100ms : 600ms);
}

// The X window titled title, captured as name, with its frame.
void CWindowTour::Capture(const std::string& name, const wxString& title) {
  if (m_pictures.empty()) {
    return;
  }
  const unsigned long id = XWindowOf(title);
  ASSERT_NE(id, 0u) << "no window titled " << title;
  std::filesystem::create_directories(m_pictures);
  const std::string file = m_pictures + "/" + name + "@" + std::to_string(m_scale) + "x.png";
  EXPECT_EQ(TamvexTest::RunCommand("import -frame -window " + std::to_string(id) +
                                   " png:- | "
                                   "convert - -strip '" +
                                   file + "'"),
            0)
      << file;
}

// A window the toolkit made: looked at, then captured.
void CWindowTour::Visit(const std::string& name, wxTopLevelWindow& window) {
  SCOPED_TRACE(name);
  Settle(window);
  ExpectWholeAndApart(&window);
  Capture(name, window.GetTitle());
}

// The pointer rests on control until GTK shows its tool tip; the picture
// takes the screen around the window and the tip.
void CWindowTour::CaptureToolTip(const std::string& name, wxWindow& control) {
  wxUIActionSimulator mouse;
  mouse.MouseMove(control.GetScreenRect().GetPosition() + control.GetSize() / 2);
  GtkWidget* tip = nullptr;
  const bool shown = TamvexTest::RunEventLoopUntil(
      [&] {
        for (GList* item = gtk_window_list_toplevels(); item; item = item->next) {
          GtkWidget* widget = GTK_WIDGET(item->data);
          if (std::string(G_OBJECT_TYPE_NAME(widget)) == "GtkTooltipWindow" &&
              gtk_widget_get_mapped(widget)) {
            tip = widget;
          }
        }
        return tip != nullptr;
      },
      10s);
  ASSERT_TRUE(shown) << "no tool tip came";
  TamvexTest::RunEventLoopFor(500ms);
  gint x = 0;
  gint y = 0;
  gtk_window_get_position(GTK_WINDOW(tip), &x, &y);
  wxRect around(frame->GetScreenPosition(), frame->GetSize());
  around.Union(
      wxRect(x, y, gtk_widget_get_allocated_width(tip), gtk_widget_get_allocated_height(tip)));
  // The window manager's frame above the window; a margin around it all.
  around.Inflate(4, 4);
  around.y -= 24;
  around.height += 24;
  const std::string file = m_pictures + "/" + name + "@" + std::to_string(m_scale) + "x.png";
  EXPECT_EQ(
      TamvexTest::RunCommand(
          wxString::Format("import -window root -crop %dx%d+%d+%d png:- | convert - "
                           "+repage -strip '%s'",
                           around.width * m_scale, around.height * m_scale,
                           std::max(around.x, 0) * m_scale, std::max(around.y, 0) * m_scale, file)
              .utf8_string()),
      0);
  mouse.MouseMove(1, 1);
  TamvexTest::RunEventLoopUntil([&] { return !gtk_widget_get_mapped(tip); }, 5s);
}

// The main window's controls on the backdrop's dark panels.
void CWindowTour::ExpectOnThePanels() {
  const struct {
    const char* name;
    const wxRect& panel;
  } controls[] = {
      {"ID_TOOL_MIDI_PORTS", kLeftPanel},     {"ID_TOOL_MIDI_TEST", kLeftPanel},
      {"ID_BITMAP_CONNECTED", kLeftPanel},    {"ID_TEXT_CONNECTED", kLeftPanel},
      {"ID_TOOL_BANK_DOWNLOAD", kRightPanel}, {"ID_TOOL_BANK_UPLOAD", kRightPanel},
      {"ID_TEXT_STATUS", kRightPanel},        {"ID_GAUGE", kRightPanel},
      {"ID_BUTTON_CANCEL", kRightPanel},
  };
  EXPECT_EQ(frame->GetClientSize(), wxSize(510, 290));
  for (const auto& c : controls) {
    const wxRect rect = frame->FindWindow(XRCID(c.name))->GetRect();
    EXPECT_TRUE(c.panel.Contains(rect)) << c.name << " at " << rect.x << "," << rect.y << " size "
                                        << rect.width << "x" << rect.height;
  }
  // One font in the connection panel: the text's is the buttons'.
  EXPECT_EQ(frame->FindWindow(XRCID("ID_TEXT_CONNECTED"))->GetFont().GetPointSize(),
            frame->FindWindow(XRCID("ID_TOOL_MIDI_TEST"))->GetFont().GetPointSize());
}

// A native box the toolkit runs modally: captured once on the screen, then
// answered.
void CWindowTour::VisitNativeBox(const std::string& name, const wxString& title, int response,
                                 const std::function<void()>& show) {
  SCOPED_TRACE(name);
  bool seen = false;
  TamvexTest::WhenReady([title] { return XWindowOf(title) != 0; },
                        [&] {
                          TamvexTest::After(m_pictures.empty() ? 50ms : 600ms, [&] {
                            seen = true;
                            Capture(name, title);
                            Answer(response);
                          });
                        },
                        20s, title.utf8_string());
  show();
  EXPECT_TRUE(seen) << title;
}

void CWindowTour::ConnectMainWindow() {
  frame->Run();
  ASSERT_TRUE(TamvexTest::RunEventLoopUntil(
      [&] { return frame->GetStatusLabel() == "Ready to roll"; }, 20s));
}

void CWindowTour::MainWindow() {
  Visit("main-window", *frame);
  ExpectOnThePanels();
}

// As the transfer manager reports a Get Bank.
void CWindowTour::MainWindowDuringATransfer() {
  frame->OnBusy();
  frame->SetStatusLabel("Getting bank...");
  frame->SetProgressText("Getting bank 3: program 17 of 50");
  frame->SetProgress(32.0f);
  Visit("main-window-transfer", *frame);
  // A request had no answer in time and goes again.
  frame->SetProgressText(CRunTexts::AskingAgain(2, 3));
  Visit("main-window-asking-again", *frame);
  frame->OnReady();
}

// A status text too long for two lines: shortened in the middle, whole in
// its tool tip, which the picture shows.
void CWindowTour::MainWindowWithALongStatus() {
  frame->SetStatusLabel(
      "Unable to open file /home/musician/Documents/Drum banks/Saturday night gig/"
      "rehearsal takes/.bank_in_progress-0/Program 003.tvxp: Checksum error (File seems "
      "broken)");
  Visit("main-window-long-status", *frame);
  wxWindow* status = frame->FindWindow(XRCID("ID_TEXT_STATUS"));
  EXPECT_TRUE(status->GetLabel().Contains(wxString(kEllipsis)));
  EXPECT_EQ(status->GetToolTipText(), frame->GetStatusLabel());
  if (TakesPictures()) {
    CaptureToolTip("main-window-tooltip", *status);
  }
  frame->SetStatusLabel("Ready to roll");
}

// The keyboard's focus ring on the dark panel: Tab on to Test. For the
// pictures only: it types on the display.
void CWindowTour::MainWindowsFocusRing() {
  const std::string id = std::to_string(XWindowOf(frame->GetTitle()));
  TamvexTest::RunCommand("xdotool windowfocus --sync " + id + " >/dev/null 2>&1");
  wxWindow* test = frame->FindWindow(XRCID("ID_TOOL_MIDI_TEST"));
  for (int press = 0; press < 8 && wxWindow::FindFocus() != test; ++press) {
    TamvexTest::RunCommand("xdotool key Tab >/dev/null 2>&1");
    TamvexTest::RunEventLoopFor(100ms);
  }
  EXPECT_EQ(wxWindow::FindFocus(), test);
  Visit("main-window-focus", *frame);
}

// The connection panel's tool tip: the drum's software and the pair.
void CWindowTour::MainWindowsConnectionToolTip() {
  wxWindow* lamp = frame->FindWindow(XRCID("ID_TEXT_CONNECTED"));
  EXPECT_EQ(lamp->GetToolTipText(),
            "Drum software: 291 (build 1110)\nMIDI in: Tamvex Emulator\nMIDI out: Tamvex Emulator");
  if (TakesPictures()) {
    CaptureToolTip("main-window-connection-tooltip", *lamp);
  }
}

// The chosen input gone: the lamp red, the text naming the port, also in
// the panel's tool tip.
void CWindowTour::MainWindowWithItsInputGone() {
  wxWindow* lamp = frame->FindWindow(XRCID("ID_TEXT_CONNECTED"));
  Ivra::MIDI::CEventPorts gone(Ivra::MIDI::EPortChange::kRemoved, true, kEmulator);
  frame->ProcessWindowEvent(gone);
  EXPECT_EQ(frame->GetStatusLabel(), "MIDI input \"Tamvex Emulator\" is gone.");
  EXPECT_FALSE(frame->FindWindow(XRCID("ID_BITMAP_CONNECTED"))->IsShown());
  Visit("main-window-port-gone", *frame);
  if (TakesPictures()) {
    CaptureToolTip("main-window-port-gone-tooltip", *lamp);
  }
  Ivra::MIDI::CEventPorts back(Ivra::MIDI::EPortChange::kAdded, true, kEmulator);
  frame->ProcessWindowEvent(back);
  ASSERT_TRUE(TamvexTest::RunEventLoopUntil(
      [&] { return frame->GetStatusLabel() == "Ready to roll"; }, 20s));
}

// The port dialog as Setup opens it, and after an OK it cannot take.
void CWindowTour::PortDialog() {
  CDlgMIDI ports(frame, 10000, "MIDI Interfaces", wxDefaultPosition, wxSize(400, 200),
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
  Ivra::MIDI::CStreamSpec spec;
  spec.ConfigRead();
  ports.Select(spec);
  ports.TransferDataToWindow();
  ports.Show();
  Visit("port-dialog", ports);
  for (wxListBox* list : {ports.GetInputList(), ports.GetOutputList()}) {
    EXPECT_GE(list->GetCountPerPage(), CDlgMIDI::kVisibleRows);
  }
  ports.GetInputList()->SetSelection(0);  // "<Disabled>"
  TamvexTest::Click(ports, wxID_OK);
  EXPECT_FALSE(ports.GetProblem().empty());
  Visit("port-dialog-disabled", ports);
}

// The two bank dialogs; Send with a name longer than its label.
void CWindowTour::BankDialogs() {
  {
    CDialogBankUpload get;
    get.SetBank(2);
    get.Show();
    Visit("get-bank", get);
  }
  // A bank file that holds programs, so the dialog shows what it holds.
  Library::CBank kit;
  for (unsigned location = 0; location < 45; ++location) {
    kit.Set(location, TamvexTest::ModelProgram(location));
  }
  const wxString kitFile = TamvexTest::ToWx(temp->Tmp()) +
                           "/My favourite kit for the Saturday night gig, second set.tvx_bank";
  ASSERT_TRUE(kit.Save(kitFile, false)) << kit.GetErrorString();
  CDialogBankDownload send;
  send.SetFile(kitFile);
  send.Show();
  Visit("send-bank", send);
}

// The question before a Get Bank replaces a file.
void CWindowTour::FileExistsQuestion() {
  VisitNativeBox("file-exists", "File Exists", GTK_RESPONSE_NO,
                 [] { EXPECT_FALSE(CDialogBase::AskToReplace("/home/musician/Bank 1.tvx_bank")); });
}

// GTK's own, beside the main window.
void CWindowTour::AboutBox() {
  wxAboutBox(frame->GetAboutInfo(), frame);
  TamvexTest::CXWindows windows;
  ASSERT_FALSE(
      windows.WaitForOwn(TamvexTest::CXWindows::Exactly("About Tamvex Manager"), 10s).empty())
      << windows.Seen();
  TamvexTest::RunEventLoopFor(TakesPictures() ? 600ms : 100ms);
  Capture("about", "About Tamvex Manager");
  for (GList* item = gtk_window_list_toplevels(); item; item = item->next) {
    if (GTK_IS_ABOUT_DIALOG(item->data)) {
      gtk_dialog_response(GTK_DIALOG(item->data), GTK_RESPONSE_CLOSE);
    }
  }
  TamvexTest::RunEventLoopUntil([] { return XWindowOf("About Tamvex Manager") == 0; }, 10s);
}

// The message log of this session so far.
void CWindowTour::MessageLog() {
  frame->OnRepeats(1);
  CDlgMessages& messages = frame->ShowMessages();
  Visit("messages", messages);
  messages.Hide();
}

// Bank 1 as the drum has it on the left, a new bank of some of its
// programs, labelled, on the right; then the dialog of a single program's
// send. The main window is connected.
void CWindowTour::LibraryWindow() {
  CFrmLibrary& library = frame->ShowLibrary();
  Settle(library);
  CBankView& left = library.GetView(0);
  CBankView& right = library.GetView(1);
  ASSERT_TRUE(left.FetchFromDrum(0));
  ASSERT_TRUE(TamvexTest::RunEventLoopUntil(
      [&] { return !left.IsFetching() && frame->ILibraryHost_CanFetch(); }, 30s));
  ASSERT_FALSE(left.GetBank().IsEmpty());
  const struct {
    unsigned from;
    unsigned to;
    const char* label;
  } picks[] = {{0, 0, "Deep kick"}, {3, 1, "Tight snare"}, {8, 2, "Open hat, long decay"}};
  for (const auto& pick : picks) {
    ASSERT_EQ(library.GetHistory().Copy(left.GetBank(), pick.from, right.GetBank(), pick.to),
              Library::CHistory::kDone);
    ASSERT_TRUE(library.SetProgramLabel(1, pick.to, pick.label));
  }
  right.Select(1);
  library.SetActiveView(1);
  Visit("library", library);
  {
    CDlgProgramLocation send(&library, CDlgProgramLocation::kSend,
                             "Send the program at location 2 of the right bank to the drum.\n"
                             "What the location holds is replaced.",
                             3, 1);
    send.Show();
    Visit("send-program", send);
  }
  library.GetHistory().Reset();
  right.NewBank();
  library.Hide();
}

// As a failed transfer shows it.
void CWindowTour::ErrorBox() {
  VisitNativeBox("error-box", "Send Bank", GTK_RESPONSE_OK, [&] {
    frame->ShowDialog("Send Bank",
                      "Unable to read bank file My favourite kit.tvx_bank: Permission denied",
                      IProgress::kDlgError);
  });
}

}  // namespace TamvexTest
