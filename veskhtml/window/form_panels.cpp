// The form-control panels and the widget cell (form_panels.h).
#include "veskhtml/window/form_panels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/fontutil.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/radiobox.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include "veskhtml/layout/direction_controls.h"
#include "veskhtml/layout/rendering_style.h"
#include "veskhtml/reader/utf8.h"
#include "veskhtml/window/forms.h"
#include "veskhtml/window/measuring_dc.h"
#include "veskhtml/window/window.h"

wxIMPLEMENT_ABSTRACT_CLASS(VeskHtmlWidgetCell, VeskHtmlCell);

VeskHtmlWidgetCell::VeskHtmlWidgetCell(wxWindow* panel) : m_window(panel) {
  if (!panel) return;
  const wxSize size = panel->GetSize();
  m_width = size.x;
  m_height = size.y;
}

VeskHtmlWidgetCell::~VeskHtmlWidgetCell() {
  if (m_window) m_window->Destroy();
}

void VeskHtmlWidgetCell::Layout(int) {
  SetPosition(0, 0);
  if (!m_window) return;
  const wxSize best = m_window->GetBestSize();
  if (m_window->GetSize() != best) m_window->SetSize(best);
  const wxSize size = m_window->GetSize();
  m_width = size.x;
  m_height = size.y;
}

// ---------------------------------------------------------------------------
// Submitting

VeskHtmlSubmitter::VeskHtmlSubmitter(VeskHtmlWindow* window, int form_number)
    : m_htmlWindow(window),
      m_formNumber(form_number),
      m_generation(window ? window->GetPageGeneration() : 0) {}

void VeskHtmlSubmitter::PostSubmit() {
  if (m_htmlWindow) {
    m_htmlWindow->PostFormSubmit(m_formNumber, m_generation);
  } else {
    wxCommandEvent event(VESKHTML_FORM_SUBMIT, 0);
    wxPostEvent(m_htmlWindow, event);  // the toolkit reports that nobody takes it
  }
}

namespace {

// One control in a box sizer, the panel fitted to it.
void HoldControl(wxPanel* panel, wxWindow* control, int orientation, int proportion,
                 int flags) {
  auto* sizer = new wxBoxSizer(orientation);
  sizer->Add(control, proportion, flags, 0);
  panel->SetSizer(sizer);
  panel->Fit();
}

bool IsArrowKey(guint key) {
  return key == GDK_KEY_Up || key == GDK_KEY_Down || key == GDK_KEY_Left ||
         key == GDK_KEY_Right || key == GDK_KEY_KP_Up || key == GDK_KEY_KP_Down ||
         key == GDK_KEY_KP_Left || key == GDK_KEY_KP_Right;
}

// The toolkit's radio box answers an arrow key by moving the keyboard focus
// to the next button without choosing it.  As in a browser's form, the
// button that an arrow key brings the focus to is chosen; focus that comes
// any other way (a click, Tab, the window's activation) chooses nothing.
gboolean ChooseOnArrowFocus(GtkWidget* button, GdkEventFocus*, gpointer) {
  GdkEvent* current = gtk_get_current_event();
  if (current == nullptr) return FALSE;
  guint key = 0;
  const bool by_arrow = gdk_event_get_event_type(current) == GDK_KEY_PRESS &&
                        gdk_event_get_keyval(current, &key) && IsArrowKey(key);
  gdk_event_free(current);
  if (by_arrow) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(button), TRUE);
  return FALSE;
}

void ChooseOnArrowFocusBelow(GtkWidget* widget, gpointer) {
  if (GTK_IS_RADIO_BUTTON(widget)) {
    g_signal_connect(widget, "focus-in-event", G_CALLBACK(ChooseOnArrowFocus), nullptr);
  } else if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(GTK_CONTAINER(widget), ChooseOnArrowFocusBelow, nullptr);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The panels

VeskHtmlButtonPanel::VeskHtmlButtonPanel(wxWindow* parent, int id, const wxString& label,
                                         int form_number, int width)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER,
              "panel"),
      VeskHtmlSubmitter(dynamic_cast<VeskHtmlWindow*>(parent), form_number),
      m_label(label) {
  m_button = new wxButton(this, wxID_ANY, label, wxDefaultPosition, wxSize(width, -1), 0,
                          wxDefaultValidator, "button");
  HoldControl(this, m_button, wxVERTICAL, 0, wxALL);
}

void VeskHtmlButtonPanel::ShowLabel(const wxString& label) {
  m_label = label;
  m_button->SetLabel(label);
  Fit();
}

void VeskHtmlButtonPanel::OnButtonClicked(wxCommandEvent&) { PostSubmit(); }

namespace {

// The toolkit's text of a field tells each edit once made, whoever made it
// (the keyboard, a paste, an input method, the program), at places counted
// in characters.
void FollowInsertion(GtkEntryBuffer*, guint position, const gchar* text, guint characters,
                     gpointer value) {
  const size_t bytes = size_t(g_utf8_offset_to_pointer(text, glong(characters)) - text);
  static_cast<VeskFieldValue*>(value)->Insert(position, text, bytes);
}

void FollowDeletion(GtkEntryBuffer*, guint position, guint characters, gpointer value) {
  static_cast<VeskFieldValue*>(value)->Delete(position, characters);
}

}  // namespace

VeskHtmlTextInputPanel::VeskHtmlTextInputPanel(bool enabled, int form_number,
                                               const std::string& value,
                                               const wxString& shown, wxWindow* parent,
                                               int id, int width, bool submit_on_enter)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, 0, "panel"),
      VeskHtmlSubmitter(dynamic_cast<VeskHtmlWindow*>(parent), form_number),
      m_submitOnEnter(submit_on_enter),
      m_value(value, shown.length()),
      m_buffer(nullptr) {
  m_textCtrl = new wxTextCtrl(this, wxID_ANY, shown, wxDefaultPosition, wxSize(width, -1),
                              wxTE_PROCESS_ENTER, wxDefaultValidator, "text");
  HoldControl(this, m_textCtrl, wxVERTICAL, 1, wxEXPAND | wxALL);
  m_textCtrl->Enable(enabled);
  m_textCtrl->ChangeValue(shown);
  m_buffer = gtk_entry_get_buffer(GTK_ENTRY(m_textCtrl->GetConnectWidget()));
  g_signal_connect(m_buffer, "inserted-text", G_CALLBACK(FollowInsertion), &m_value);
  g_signal_connect(m_buffer, "deleted-text", G_CALLBACK(FollowDeletion), &m_value);
}

// The field outlives the panel's own members.
VeskHtmlTextInputPanel::~VeskHtmlTextInputPanel() {
  g_signal_handlers_disconnect_by_data(m_buffer, &m_value);
}

void VeskHtmlTextInputPanel::OnTextEnter(wxCommandEvent& event) {
  if (m_submitOnEnter)
    PostSubmit();
  else
    event.Skip();
}

VeskHtmlRadioBoxPanel::VeskHtmlRadioBoxPanel(bool enabled, int selection, wxWindow* parent,
                                             int id, const wxArrayString& choices, int width)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER,
              "panel"),
      m_width(width) {
  m_radioBox = MakeRadioBox(choices);
  HoldControl(this, m_radioBox, wxVERTICAL, 1, wxEXPAND | wxALL);
  ShowSelection(enabled, selection);
}

void VeskHtmlRadioBoxPanel::ShowChoices(const wxArrayString& choices, int selection) {
  const bool enabled = m_radioBox->IsEnabled();
  wxRadioBox* shown = m_radioBox;
  m_radioBox = MakeRadioBox(choices);
  GetSizer()->Replace(shown, m_radioBox);
  shown->Destroy();
  ShowSelection(enabled, selection);
  Fit();
}

wxRadioBox* VeskHtmlRadioBoxPanel::MakeRadioBox(const wxArrayString& choices) {
  // The toolkit takes a major dimension of 0 as the number of choices, and
  // refuses it when there are none.
  const int major = choices.empty() ? 1 : 0;
  auto* radio_box =
      new wxRadioBox(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(m_width, -1),
                     choices, major, wxRA_SPECIFY_ROWS, wxDefaultValidator, "radioBox");
  ChooseOnArrowFocusBelow(radio_box->GetHandle(), nullptr);
  return radio_box;
}

void VeskHtmlRadioBoxPanel::ShowSelection(bool enabled, int selection) {
  m_radioBox->Enable(enabled);
  if (selection >= 0 && unsigned(selection) < m_radioBox->GetCount())
    m_radioBox->SetSelection(selection);
}

VeskHtmlComboBoxPanel::VeskHtmlComboBoxPanel(int selection, wxWindow* parent, int id,
                                             const wxString& text,
                                             const wxArrayString& choices, int width,
                                             int form_number, bool submit_on_select)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER,
              "panel"),
      VeskHtmlSubmitter(dynamic_cast<VeskHtmlWindow*>(parent), form_number),
      m_submitOnSelect(submit_on_select) {
  m_comboBox = new wxComboBox(this, wxID_ANY, text, wxDefaultPosition, wxSize(width, -1),
                              choices, wxCB_READONLY, wxDefaultValidator, "comboBox");
  HoldControl(this, m_comboBox, wxHORIZONTAL, 1, wxALL);
  if (selection >= 0 && size_t(selection) < choices.size())
    m_comboBox->SetSelection(selection);
}

void VeskHtmlComboBoxPanel::ShowChoices(const wxArrayString& choices, int selection) {
  m_comboBox->Set(choices);
  if (selection >= 0 && size_t(selection) < choices.size())
    m_comboBox->SetSelection(selection);
  Fit();
}

void VeskHtmlComboBoxPanel::OnComboSelect(wxCommandEvent& event) {
  if (m_submitOnSelect)
    CallAfter(&VeskHtmlComboBoxPanel::SubmitForm);
  else
    event.Skip();
}

void VeskHtmlComboBoxPanel::SubmitForm() { PostSubmit(); }

// ---------------------------------------------------------------------------
// Stand-ins

namespace {

// The faces kept: a page's stand-ins come in a few sizes, and a size
// past these is drawn each time.
const size_t kMaxFaces = 32;
const int64_t kMaxFacePixels = 400000;

// The bytes of a text that decide what a control shows: the decoder
// (utf8.h) makes each character of one to four bytes, and reads no further
// than those bytes to make it.  One character more than can show tells
// whether the last that can is the end of its grapheme cluster.
const size_t kMaxShownBytes = 4 * (size_t(kMaxShownCharacters) + 1);

std::string_view ShownBytes(const std::string& text) {
  return std::string_view(text.data(), std::min(text.size(), kMaxShownBytes));
}

// The text's first kMaxShownCharacters + 1 characters at most.
wxString TextHead(const std::string& text) {
  const std::string_view bytes = ShownBytes(text);
  const wxString head = VeskFromUTF8(bytes.data(), bytes.size());
  return head.length() > size_t(kMaxShownCharacters) + 1 ? head.Left(kMaxShownCharacters + 1)
                                                         : head;
}

// The button sizes kept, by the bytes of the label that show: many labels
// of a few words, or a few of as many letters as can show, so that a
// label of any length is measured once.
const size_t kButtonSizeBytes = 256 * 1024;
static_assert(VeskBoundedCache<wxSize>::kEntryBytes + kMaxShownBytes <= kButtonSizeBytes,
              "a label of any length is kept");

void DrawFace(wxWindow* window, wxDC& dc, const wxRect& rect, bool button) {
  if (button)
    wxRendererNative::Get().DrawPushButton(window, dc, rect, 0);
  else
    wxRendererNative::Get().DrawTextCtrl(window, dc, rect, 0);
}

// Where the toolkit's text field starts its text: inside its border and
// its padding.
int TextInset(GtkWidget* entry) {
  GtkStyleContext* style = gtk_widget_get_style_context(entry);
  const GtkStateFlags state = gtk_style_context_get_state(style);
  GtkBorder padding, border;
  gtk_style_context_get_padding(style, state, &padding);
  gtk_style_context_get_border(style, state, &border);
  return padding.left + border.left;
}

// What the display system's bidirectional algorithm is handed of a label
// (direction_controls.h): first-strong isolates as the isolates they
// resolve to, and controls of direction as zero-width spaces where they
// would open past the deepest level (the label loses only their
// formatting).
wxString HandedLabel(const wxString& text) {
  if (!VeskPassesTheDeepestLevel(text)) return VeskResolvedIsolates(text);
  wxString tamed;
  tamed.reserve(text.length());
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    tamed += VeskIsDirectionControl((*it).GetValue()) ? wxUniChar(0x200B) : *it;
  }
  return tamed;
}

}  // namespace

// Texts measured in one font as a page's measuring context measures them.
// Setting the font and making a text layout cost more than laying out a
// short label, and the context makes a layout for every text it measures:
// the ruler keeps the font in a context of its own, and a layout in that
// font on it for a text of one line.
class VeskLabelRuler {
public:
  explicit VeskLabelRuler(const wxFont& font) : m_layout(nullptr) {
    m_dc.SetFont(font);
    wxGraphicsContext* graphics = m_dc.GetGraphicsContext();
    if (!graphics || !graphics->GetNativeContext() || !font.GetNativeFontInfo()) return;
    m_layout = pango_cairo_create_layout(static_cast<cairo_t*>(graphics->GetNativeContext()));
    pango_layout_set_font_description(m_layout, font.GetNativeFontInfo()->description);
  }
  ~VeskLabelRuler() {
    if (m_layout) g_object_unref(m_layout);
  }
  VeskLabelRuler(const VeskLabelRuler&) = delete;
  VeskLabelRuler& operator=(const VeskLabelRuler&) = delete;

  // The size the page's measuring context gives the text.  An empty text
  // or one of several lines it measures line by line, an empty line as
  // high as a line of text: those go to the ruler's context itself.
  wxSize Extent(const wxString& text) {
    ++m_measured;
    int width = 0, height = 0;
    if (m_layout && !text.empty() && text.find('\n') == wxString::npos) {
      LayOut(text);
      pango_layout_get_pixel_size(m_layout, &width, &height);
    } else {
      m_dc.GetMultiLineTextExtent(text, &width, &height);
    }
    return wxSize(width, height);
  }

  // How many texts it has measured.
  size_t Measured() const { return m_measured; }

  // The grapheme clusters of `head` that can show: up to the first that
  // ends past kMaxControlWidth pixels laid out as one line, within its
  // first kMaxShownCharacters characters (a cluster cut there is left out,
  // but one that fills them is cut).  The layout keeps the text, so that
  // measuring what shows of a text that shows whole lays out nothing again.
  wxString ShownPart(const wxString& text) {
    const wxString head = HandedLabel(text);
    const size_t most = std::min(head.length(), size_t(kMaxShownCharacters));
    if (!m_layout || head.empty()) return head.Left(most);
    LayOut(head);
    if (head.length() <= most && FitsWhole()) return head;
    const std::vector<int64_t> widths = ClusterWidths(m_text.length());
    int count = 0;
    const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(m_layout, &count);
    const int64_t room = int64_t(kMaxControlWidth) * PANGO_SCALE;
    int64_t width = 0;
    size_t last = 0;  // the last cluster's end within `most`
    const char* byte = m_text.data();
    for (size_t k = 0; k <= head.length() && int(k) < count; ++k) {
      if (k > 0 && attrs[k].is_cursor_position) {
        if (k > most) break;
        last = k;
        if (width > room) break;
      }
      if (k == head.length()) break;
      width += widths[size_t(byte - m_text.data())];
      byte = g_utf8_next_char(byte);
    }
    return head.Left(last > 0 ? last : most);
  }

private:
  // The layout holds the text (a copy of it in m_text, UTF-8); one that
  // holds it already is not laid out again.
  void LayOut(const wxString& text) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    if (m_text.size() == utf8.length() && memcmp(m_text.data(), utf8.data(), m_text.size()) == 0)
      return;
    m_text.assign(utf8.data(), utf8.length());
    pango_layout_set_text(m_layout, m_text.data(), int(m_text.size()));
  }

  // Whether no cluster of the layout's text ends past kMaxControlWidth
  // pixels: the sum of its glyphs' widths is within that width, and no
  // glyph takes back width that one before it gave (a text of many lines
  // counts the width of each).
  bool FitsWhole() {
    const int64_t room = int64_t(kMaxControlWidth) * PANGO_SCALE;
    int64_t width = 0;
    for (GSList* line = pango_layout_get_lines_readonly(m_layout); line; line = line->next) {
      for (GSList* run = static_cast<PangoLayoutLine*>(line->data)->runs; run; run = run->next) {
        const PangoGlyphString* glyphs = static_cast<PangoGlyphItem*>(run->data)->glyphs;
        for (int k = 0; k < glyphs->num_glyphs; ++k) {
          if (glyphs->glyphs[k].geometry.width < 0) return false;
          width += glyphs->glyphs[k].geometry.width;
        }
      }
    }
    return width <= room;
  }

  // The width of each glyph cluster of the layout's text, at the byte it
  // begins at, in Pango's units: in the text's order, whatever its
  // direction.
  std::vector<int64_t> ClusterWidths(size_t bytes) {
    std::vector<int64_t> widths(bytes + 1, 0);
    PangoLayoutIter* cluster = pango_layout_get_iter(m_layout);
    do {
      PangoRectangle logical;
      pango_layout_iter_get_cluster_extents(cluster, nullptr, &logical);
      const int index = pango_layout_iter_get_index(cluster);
      if (index >= 0 && size_t(index) <= bytes) widths[size_t(index)] += logical.width;
    } while (pango_layout_iter_next_cluster(cluster));
    pango_layout_iter_free(cluster);
    return widths;
  }

  VeskMeasuringDC m_dc;
  PangoLayout* m_layout;
  std::string m_text;  // what the layout holds
  size_t m_measured = 0;
};

// The samples are the panels themselves, so that a stand-in is as large as
// the panel it stands for.  A button is never smaller than the toolkit's
// default button: the margins come from a label wider than that.
VeskHtmlStandInLook::VeskHtmlStandInLook(wxWindow* parent) : buttonSizes(kButtonSizeBytes) {
  auto* button = new VeskHtmlButtonPanel(parent, wxID_ANY, "x", 0, -1);
  font = button->GetButton()->GetFont();
  leastButton = button->GetSize();
  button->Destroy();
  const wxString wide = "A label wider than any button of the toolkit's own size";
  button = new VeskHtmlButtonPanel(parent, wxID_ANY, wide, 0, -1);
  buttonMargins = button->GetSize() - button->GetButton()->GetTextExtent(wide);
  button->Destroy();
  auto* field = new VeskHtmlTextInputPanel(true, 0, std::string(), wxString(), parent,
                                           wxID_ANY, -1, true);
  textField = field->GetSize();
  textInset = TextInset(field->GetTextCtrl()->GetHandle());
  field->Destroy();
  labels.reset(new VeskLabelRuler(font));
}

VeskHtmlStandInLook::~VeskHtmlStandInLook() = default;

// On a clear picture, so that the page shows through the corners, with
// as many pixels as the display has for the size.
const wxBitmap* VeskHtmlStandInLook::Face(wxWindow* window, bool button, const wxSize& size) {
  const auto key = std::make_tuple(button, size.x, size.y);
  auto found = faces.find(key);
  if (found != faces.end()) return &found->second;
  const double scale = std::max(1.0, window->GetContentScaleFactor());
  const wxSize pixels(int(std::ceil(size.x * scale)), int(std::ceil(size.y * scale)));
  if (faces.size() >= kMaxFaces || size.x < 1 || size.y < 1 ||
      int64_t(pixels.x) * pixels.y > kMaxFacePixels)
    return nullptr;
  wxImage clear(pixels);
  clear.InitAlpha();
  std::fill_n(clear.GetAlpha(), size_t(pixels.x) * pixels.y, 0);
  wxBitmap face(clear, 32, scale);
  {
    wxMemoryDC memory(face);
    DrawFace(window, memory, wxRect(size), button);
  }
  return &(faces[key] = face);
}

// Labels alike in the bytes that can show are alike in size.
wxSize VeskHtmlStandInLook::ButtonSize(const std::string& label) {
  const std::string_view shown = ShownBytes(label);
  if (const wxSize* kept = buttonSizes.Get(shown)) return *kept;
  wxSize size = labels->Extent(wxControl::RemoveMnemonics(ShownText(label))) + buttonMargins;
  size.IncTo(leastButton);
  buttonSizes.Put(shown, wxSize(size), 0);
  return size;
}

size_t VeskHtmlStandInLook::LabelsMeasured() const { return labels->Measured(); }

wxString VeskHtmlStandInLook::ShownText(const std::string& text) {
  return labels->ShownPart(TextHead(text));
}

wxString VeskShownText(wxWindow* parent, const std::string& text) {
  if (auto* window = dynamic_cast<VeskHtmlWindow*>(parent))
    return window->GetStandInLook().ShownText(text);
  return TextHead(text).Left(kMaxShownCharacters);
}

wxString VeskWholeLabel(const std::string& text) { return HandedLabel(VeskFromUTF8(text)); }

bool VeskWiderThanAllowed(wxWindow* control) {
  return control->GetBestSize().x > kMaxControlWidth;
}

VeskHtmlStandInCell::VeskHtmlStandInCell(VeskHtmlFormControl* control, VeskHtmlWindow* window)
    : VeskHtmlWidgetCell(nullptr), m_control(control), m_htmlWindow(window) {
  VeskHtmlStandInLook& look = window->GetStandInLook();
  wxSize size = look.textField;
  if (control->kind == kSubmit)
    size = look.ButtonSize(control->options.empty() ? std::string()
                                                    : control->options.front().second);
  if (control->pixelWidth() >= 0) size.x = control->pixelWidth();
  m_width = size.x;
  m_height = size.y;
}

wxString VeskHtmlStandInCell::Text() const {
  if (m_control->options.empty()) return wxString();
  const auto& option = m_control->options.front();
  return m_htmlWindow->GetStandInLook().ShownText(m_control->kind == kSubmit ? option.second
                                                                             : option.first);
}

// The text goes in the control's font and colours, and the device context
// keeps the page's for the cells after.
void VeskHtmlStandInCell::Draw(wxDC& dc, int x, int y, int, int, VeskHtmlPaintInfo&) {
  if (GetWindow()) return;  // the window places its panel
  const int64_t left = int64_t(x) + m_x;
  const int64_t top = int64_t(y) + m_y;
  if (VeskVisiblePart(dc, left, top, m_width, m_height).IsEmpty()) return;
  // Seen, so near the surface: no coordinate leaves the integers.
  const wxRect rect(int(left), int(top), m_width, m_height);
  // A native control's window cuts off what its theme draws around it.
  const wxDCClipper within(dc, rect);
  const bool button = m_control->kind == kSubmit;
  VeskHtmlStandInLook& look = m_htmlWindow->GetStandInLook();
  if (const wxBitmap* face = look.Face(m_htmlWindow, button, rect.GetSize()))
    dc.DrawBitmap(*face, rect.GetPosition(), true);
  else
    DrawFace(m_htmlWindow, dc, rect, button);
  const wxDCFontChanger font(dc, look.font);
  const wxDCTextColourChanger colour(
      dc,
      wxSystemSettings::GetColour(button ? wxSYS_COLOUR_BTNTEXT : wxSYS_COLOUR_WINDOWTEXT));
  const int mode = dc.GetBackgroundMode();
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  if (button) {
    dc.DrawLabel(wxControl::RemoveMnemonics(Text()), rect, wxALIGN_CENTER);
  } else {
    const int inset = look.textInset;
    const wxDCClipper inside(dc, rect.Deflate(inset, 0));
    dc.DrawText(Text(), rect.x + inset, rect.y + (m_height - dc.GetCharHeight()) / 2);
  }
  dc.SetBackgroundMode(mode);
}

bool VeskHtmlStandInCell::ProcessMouseClick(VeskHtmlWindowInterface*, const wxPoint&,
                                            const wxMouseEvent& event) {
  if (GetWindow() || event.GetEventType() != wxEVT_LEFT_UP) return false;
  if (m_control->kind == kSubmit) {
    m_htmlWindow->PostFormSubmit(m_control->formNumber, m_htmlWindow->GetPageGeneration());
  } else {
    SetWindow(m_control->makePanel(m_htmlWindow));
    m_htmlWindow->ShowStandInPanel(this);
  }
  return true;
}

// The panels' events; the tables stay as written to the end of the file.
// clang-format off
wxBEGIN_EVENT_TABLE(VeskHtmlButtonPanel, wxPanel)
  EVT_BUTTON(wxID_ANY, VeskHtmlButtonPanel::OnButtonClicked)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(VeskHtmlTextInputPanel, wxPanel)
  EVT_TEXT_ENTER(wxID_ANY, VeskHtmlTextInputPanel::OnTextEnter)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(VeskHtmlComboBoxPanel, wxPanel)
  EVT_COMBOBOX(wxID_ANY, VeskHtmlComboBoxPanel::OnComboSelect)
wxEND_EVENT_TABLE()
