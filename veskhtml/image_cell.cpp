// Picture cells (inline_cells.h): loading with the image scale, the
// missing-image look, one resampling per width change, and drawing at the
// cell's size.
//
// A picture loaded at image scale s becomes a bitmap of scale factor s, so
// its logical size is the cell's size and a high-resolution ("@2x") picture
// is drawn without resampling, sharp on a scaled display.
#include "veskhtml/inline_cells.h"

#include <algorithm>

#include <wx/artprov.h>
#include <wx/dc.h>
#include <wx/dcprint.h>
#include <wx/filesys.h>
#include <wx/image.h>
#include <wx/log.h>

#include "veskhtml/container.h"

namespace {

// NaN and non-positive sizes become 0, and sizes above kMaxImageSide are capped before the int
// cast. For example, 12.7 becomes 12.
int ClampSide(double value) {
  if (!(value > 0)) return 0;
  if (value > VeskHtmlImageCell::kMaxImageSide) return VeskHtmlImageCell::kMaxImageSide;
  return static_cast<int>(value);
}

}  // namespace

VeskHtmlImageCell::VeskHtmlImageCell(wxFSFile* input, double image_scale, int width,
                                     int height, double display_scale, int align,
                                     const wxString& map_name)
    : m_imageWidth(0),
      m_imageHeight(0),
      m_showFrame(false),
      m_displayScale(display_scale),
      m_imageMap(nullptr),
      m_mapName(map_name) {
  m_splittable = false;
  // A zero, negative or NaN scale counts as 1.
  if (!(image_scale > 0)) image_scale = 1.0;
  // A zero width or height leaves the cell empty: nothing is loaded and both sides stay 0. A side
  // of -1 is taken from the picture.
  if (width != 0 && height != 0) {
    bool loaded = false;
    if (input && input->GetStream()) {
      wxLogNull quiet;  // an undecodable picture shows the missing image
      wxImage image;
      if (image.LoadFile(*input->GetStream(), wxBITMAP_TYPE_ANY)) {
        loaded = true;
        // A -1 side is the picture's pixel size divided by the scale. For example, 200 pixels at
        // scale 2 give width 100.
        if (width == -1) width = static_cast<int>(image.GetWidth() / image_scale);
        if (height == -1) height = static_cast<int>(image.GetHeight() / image_scale);
        m_bitmap.reset(new wxBitmap(image, -1, image_scale));
      }
    }
    // When nothing loaded and no size was given, the missing-image art shows at 29 by 31 with no
    // frame. When a side was given, a frame is drawn and a -1 side becomes 31 or 33.
    if (!loaded) {
      if (width == -1 && height == -1) {
        width = 29;
        height = 31;
      } else {
        m_showFrame = true;
        if (width == -1) width = 31;
        if (height == -1) height = 33;
      }
      wxBitmap art = wxArtProvider::GetBitmap(wxART_MISSING_IMAGE, wxART_OTHER);
      if (art.IsOk()) m_bitmap.reset(new wxBitmap(art));
    }
    m_imageWidth = ClampSide(width);
    m_imageHeight = ClampSide(height);
  }
  // The drawn size is the image size times display_scale, clamped again.
  m_width = ClampSide(m_imageWidth * display_scale);
  m_height = ClampSide(m_imageHeight * display_scale);
  if (align == kAlignCenter)
    m_descent = m_height / 2;
  else if (align == kAlignTop)
    m_descent = m_height;
  else
    m_descent = 0;
}

VeskHtmlImageCell::~VeskHtmlImageCell() {}

void VeskHtmlImageCell::Draw(wxDC& dc, int x, int y, int, int, VeskHtmlPaintInfo&) {
  int left = x + m_x;
  int top = y + m_y;
  // The frame takes the cell's outline, and the picture is shifted one pixel inside it.
  if (m_showFrame) {
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawRectangle(left, top, m_width, m_height);
    ++left;
    ++top;
  }
  if (!m_bitmap || !m_bitmap->IsOk() || m_width <= 0 || m_height <= 0) return;
  // When the logical width differs from the cell's, the bitmap is replaced once by a copy
  // resampled to the cell size, so later draws skip this. A mask is turned into alpha first to
  // keep transparency. Printer DCs are left to scaling instead.
  if (m_width != m_bitmap->GetLogicalWidth() && !dc.IsKindOf(wxCLASSINFO(wxPrinterDC))) {
    wxImage image = m_bitmap->ConvertToImage();
    if (image.HasMask() && !image.HasAlpha()) image.InitAlpha();
    image.Rescale(m_width, m_height, wxIMAGE_QUALITY_HIGH);
    m_bitmap.reset(new wxBitmap(image));
  }
  // Any remaining mismatch, from a printer or a height-only difference, is drawn through the DC's
  // user scale. The position is divided by that scale to land at left and top, and the old scale
  // is restored after.
  double scale_x = 1.0, scale_y = 1.0;
  if (m_width != m_bitmap->GetLogicalWidth())
    scale_x = double(m_width) / m_bitmap->GetLogicalWidth();
  if (m_height != m_bitmap->GetLogicalHeight())
    scale_y = double(m_height) / m_bitmap->GetLogicalHeight();
  double user_x, user_y;
  dc.GetUserScale(&user_x, &user_y);
  dc.SetUserScale(user_x * scale_x, user_y * scale_y);
  dc.DrawBitmap(*m_bitmap, static_cast<int>(left / scale_x), static_cast<int>(top / scale_y),
                true);
  dc.SetUserScale(user_x, user_y);
}

VeskHtmlLinkInfo* VeskHtmlImageCell::GetLinkAt(int x, int y) const {
  if (m_mapName.empty()) return GetLink();
  // The map is found by name on first use and kept. When no map of that name exists, the name is
  // cleared, so later calls go straight to the cell's own link.
  if (!m_imageMap) {
    m_imageMap = GetRootCell()->Find(kFindMap, m_mapName);
    if (!m_imageMap) {
      m_mapName.clear();
      return GetLink();
    }
  }
  return m_imageMap->GetLinkAt(x, y);
}
