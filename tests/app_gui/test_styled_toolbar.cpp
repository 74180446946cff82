/*
 * The owner-drawn toolbar on a window of its own: the background, the
 * tools as drawn, clicks on buttons and check tools, disabled buttons,
 * the update-UI pass and its repaint, hidden tools and controls.
 */
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/frame.h>

#include <memory>
#include <vector>

#include "gui_test.h"
#include "styled_toolbar.h"

namespace {

// Fills the image's whole rectangle with the colour's three channels before converting it, so any
// pixel of the returned bitmap reads back as that colour in the pixel checks.
wxBitmap solid(int width, int height, const wxColour& colour) {
  wxImage image(width, height);
  image.SetRGB(wxRect(0, 0, width, height), colour.Red(), colour.Green(), colour.Blue());
  return wxBitmap(image);
}

/* Counts its repaint requests. */
class CountingToolBar : public MyStyledToolBar {
public:
  using MyStyledToolBar::MyStyledToolBar;
  // Counts first, then forwards to the base class, so the toolbar still repaints; tests compare
  // the count before and after an action rather than its absolute value.
  void Refresh(bool erase = true, const wxRect* rect = nullptr) override {
    ++refreshes;
    MyStyledToolBar::Refresh(erase, rect);
  }
  int refreshes = 0;
};

const wxColour kRed(255, 0, 0);
const wxColour kBlue(0, 0, 255);
// The colour the background takes below the tile's 32 rows; read back as "74,74,74".
const wxColour kGrey(74, 74, 74);
// Tool ids: tests find tools by them, and the menu handler records them as the commands sent.
const int kPlain = 100, kCheck = 101, kDisabled = 102;

class StyledToolBar : public ::testing::Test {
protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "toolbar", wxDefaultPosition, wxSize(400, 200));
    wxWindow* panel = new wxWindow(frame, wxID_ANY);
    /* A 10 x 32 background tile: blue on top, then the colour below. */
    toolbar = new CountingToolBar(solid(10, 32, kBlue), kGrey, panel);
    toolbar->AddTool(kPlain, "label", solid(24, 24, kRed), wxNullBitmap, wxITEM_NORMAL, "s",
                     "l");
    toolbar->AddTool(kCheck, "", solid(24, 24, kRed), solid(20, 28, kBlue), wxITEM_CHECK, "",
                     "");
    // The stretchable space takes the width left over, so the last tool ends up against the right
    // end of the 300 pixels.
    toolbar->AddStretchableSpace();
    toolbar->AddTool(kDisabled, "", solid(24, 24, kRed), wxNullBitmap, wxITEM_NORMAL, "", "");
    // The size is set before Realize, so the layout spreads the tools over 300 pixels.
    toolbar->SetSize(0, 0, 300, 40);
    toolbar->Realize();
    // Tool commands reach the frame's handler; the three vectors grow in step, so tests compare
    // them index by index.
    frame->Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
      commands.push_back(event.GetId());
      values.push_back(event.GetInt());
      extraValues.push_back(event.GetExtraLong());
      EXPECT_EQ(event.GetEventObject(), toolbar);
    });
    frame->Show();
    PumpEvents();
  }
  void TearDown() override { delete frame; }

  // Only a left-up event is sent, straight to the toolbar's own handler, so a command comes from
  // the release alone.
  void click(int x) {
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetPosition(wxPoint(x, 30)); /* y does not count */
    up.SetEventObject(toolbar);
    toolbar->GetEventHandler()->ProcessEvent(up);
  }

  wxImage drawn() {
    // The canvas is the toolbar's size, so pixel coordinates match the tools' m_x and m_y.
    Canvas canvas(300, 40);
    toolbar->DrawTools(canvas.dc());
    return canvas.Snapshot();
  }

  wxFrame* frame;
  CountingToolBar* toolbar;
  std::vector<int> commands;
  std::vector<int> values;
  std::vector<long> extraValues;
};

// Tools are centred in the height of 32: the plain tool (24 tall) at y = (32 - 24) / 2 = 4, the
// check tool (28 tall) at 2; the check tool starts at 4 + 24 + 2 = 30.
TEST_F(StyledToolBar, LayoutAndBackground) {
  /* The check tool is as large as its larger picture: 24 x 28. */
  EXPECT_EQ(toolbar->FindById(kPlain)->m_x, 4);
  EXPECT_EQ(toolbar->FindById(kPlain)->m_y, 4);
  EXPECT_EQ(toolbar->FindById(kCheck)->m_x, 30);
  EXPECT_EQ(toolbar->FindById(kCheck)->m_y, 2);
  EXPECT_EQ(toolbar->FindById(kDisabled)->m_x, 300 - 4 - 2 - 24);
  EXPECT_EQ(toolbar->GetBestSize().GetHeight(), 32);

  // A width of 25 is no multiple of the tile's 10, so the last tile is cut at column 24; rows 32
  // to 39 lie below the tile and take the colour.
  toolbar->RenderBackground(25, 40);
  wxImage background = toolbar->GetBackgroundCache()->ConvertToImage();
  EXPECT_EQ(background.GetSize(), wxSize(25, 40));
  EXPECT_EQ(PixelText(background, 0, 0), "0,0,255");
  EXPECT_EQ(PixelText(background, 24, 31), "0,0,255"); /* the tiles reach the end */
  EXPECT_EQ(PixelText(background, 24, 32), "74,74,74");
}

TEST_F(StyledToolBar, WithoutABackgroundOnlyTheColour) {
  CountingToolBar* bare = new CountingToolBar(wxNullBitmap, kGrey, frame);
  EXPECT_EQ(bare->GetBestSize().GetHeight(), 0);
  bare->RenderBackground(30, 5);
  EXPECT_EQ(PixelText(bare->GetBackgroundCache()->ConvertToImage(), 29, 0), "74,74,74");
  // A height of 0 leaves no cache at all rather than an empty bitmap.
  bare->RenderBackground(30, 0);
  EXPECT_EQ(bare->GetBackgroundCache(), nullptr);
  bare->Destroy();
}

TEST_F(StyledToolBar, ButtonsSendTheirCommandsEnabledOrNot) {
  toolbar->EnableTool(kDisabled, false);
  const int right = toolbar->FindById(kDisabled)->m_x + 24;
  // The plain tool spans 4 to 28 inclusive, so 28 hits it; 29 falls in the gap, and 120 in the
  // stretchable space, both sending nothing; the disabled tool still answers at its right edge.
  for (int x : {4, 28, right, 29, 120}) click(x);
  EXPECT_EQ(commands, (std::vector<int>{kPlain, kPlain, kDisabled}));
  EXPECT_EQ(values, (std::vector<int>{0, 0, 0}));
}

TEST_F(StyledToolBar, ACheckToolFlipsAndSendsItsState) {
  const int refreshes = toolbar->refreshes;
  // 30 is the check tool's left edge and 54 (30 + 24) its right edge; each click flips it and asks
  // for one repaint.
  click(30);
  click(54);
  EXPECT_EQ(commands, (std::vector<int>{kCheck, kCheck}));
  EXPECT_EQ(values, (std::vector<int>{0, 1})); /* it starts toggled */
  EXPECT_EQ(extraValues, (std::vector<long>{0, 1}));
  EXPECT_EQ(toolbar->refreshes, refreshes + 2);
}

TEST_F(StyledToolBar, DrawnPictures) {
  /* Enabled and toggled tools show their pictures; the check tool shows
   * its second picture while not toggled; a disabled button its greyed
   * look. */
  wxImage tools = drawn();
  // (10, 10) lies inside the plain tool and (35, 10) inside the check tool.
  EXPECT_EQ(PixelText(tools, 10, 10), "255,0,0");
  EXPECT_EQ(PixelText(tools, 35, 10), "255,0,0");
  toolbar->ToggleTool(kCheck, false);
  toolbar->EnableTool(kPlain, false);
  tools = drawn();
  EXPECT_EQ(PixelText(tools, 35, 10), "0,0,255");
  const wxImage greyed = solid(24, 24, kRed).ConvertToImage().ConvertToDisabled();
  // Makes sure the greyed colour differs from red, so the comparison below tells the two looks
  // apart.
  EXPECT_NE(PixelText(greyed, 0, 0), "255,0,0");
  EXPECT_EQ(PixelText(tools, 10, 10), PixelText(greyed, 0, 0));
}

TEST_F(StyledToolBar, TheUpdateUiPassRepaintsOnlyOnAChange) {
  bool enable = false;
  frame->Bind(
      wxEVT_UPDATE_UI, [&](wxUpdateUIEvent& event) { event.Enable(enable); }, kDisabled);
  frame->Bind(
      wxEVT_UPDATE_UI, [&](wxUpdateUIEvent& event) { event.Check(false); }, kCheck);
  int refreshes = toolbar->refreshes;
  // The handlers bound on the frame answer for the two ids; both tools change, yet the pass asks
  // for a single repaint.
  toolbar->UpdateWindowUI();
  EXPECT_FALSE(toolbar->FindById(kDisabled)->m_enabled);
  EXPECT_FALSE(toolbar->FindById(kCheck)->m_toggled);
  EXPECT_EQ(toolbar->refreshes, refreshes + 1);
  refreshes = toolbar->refreshes;
  // Nothing changes on this pass, so there is no repaint.
  toolbar->UpdateWindowUI();
  EXPECT_EQ(toolbar->refreshes, refreshes);
  enable = true;
  toolbar->UpdateWindowUI();
  EXPECT_TRUE(toolbar->FindById(kDisabled)->m_enabled);
  EXPECT_EQ(toolbar->refreshes, refreshes + 1);
  /* The answers of EnableTool and ToggleTool. */
  EXPECT_FALSE(toolbar->EnableTool(kDisabled, true));
  EXPECT_TRUE(toolbar->EnableTool(kDisabled, false));
  EXPECT_FALSE(toolbar->EnableTool(999, false));
}

TEST_F(StyledToolBar, HiddenToolsAndControls) {
  // Hides by position (index 0, the plain tool), so the check tool moves up to x = 4 and a click
  // at 6 reaches it.
  toolbar->HideTool(0);
  EXPECT_EQ(toolbar->FindById(kCheck)->m_x, 4);
  click(6);
  EXPECT_EQ(commands, (std::vector<int>{kCheck}));
  toolbar->ShowTool(0, true, true);
  toolbar->ShowTool(17, false, true); /* out of range: nothing */
  EXPECT_EQ(toolbar->FindById(kCheck)->m_x, 30);

  wxButton* button = new wxButton(toolbar, 200, "Button");
  toolbar->AddControl(button);
  toolbar->AddSeparator();
  // Three tools, the stretchable space, the control and the separator: 6 entries.
  EXPECT_EQ(toolbar->GetToolsCount(), 6);
  EXPECT_EQ(toolbar->FindById(200)->m_style, kToolControl);
  toolbar->Realize();
  const wxSize best = button->GetBestSize();
  EXPECT_EQ(button->GetPosition().x,
            toolbar->FindById(kDisabled)->m_x + 24 + 2); /* after the last button */
  EXPECT_GE(button->GetSize().GetWidth(), best.GetWidth());
  EXPECT_EQ(toolbar->GetToolAt(5)->GetSeparatorWidth(), 2);
  /* A click on a control goes on to the control. */
  click(button->GetPosition().x + 1);
  // The click left no command; only the earlier kCheck is recorded.
  EXPECT_EQ(commands.size(), 1u);
  // Index 4 is the control (after kPlain, kCheck, the space and kDisabled), and hiding it hides
  // the button window.
  toolbar->HideTool(4);
  EXPECT_FALSE(button->IsShown());
  toolbar->ClearTools(); /* destroys the control */
  EXPECT_EQ(toolbar->GetToolsCount(), 0);
  EXPECT_EQ(toolbar->FindById(200), nullptr);
}

}  // namespace
