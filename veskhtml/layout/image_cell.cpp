// Picture cells (inline_cells.h): loading with the image scale, the
// missing-image look, one resampling per width change, and drawing at the
// cell's size.
//
// A picture loaded at image scale s becomes a bitmap of scale factor s, so
// its logical size is the cell's size and a high-resolution ("@2x") picture
// is drawn without resampling, sharp on a scaled display.
#include "veskhtml/layout/inline_cells.h"

#include <algorithm>
#include <vector>

#include <wx/artprov.h>
#include <wx/dc.h>
#include <wx/dcprint.h>
#include <wx/filesys.h>
#include <wx/image.h>
#include <wx/log.h>

#include "veskhtml/layout/container.h"
#include "veskhtml/layout/rendering_style.h"
#include "veskhtml/reader/values.h"

namespace {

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
  if (!(image_scale > 0)) image_scale = 1.0;
  if (width != 0 && height != 0) {
    bool loaded = false;
    if (input && input->GetStream()) {
      wxLogNull quiet;  // an undecodable picture shows the missing image
      wxImage image;
      if (image.LoadFile(*input->GetStream(), wxBITMAP_TYPE_ANY)) {
        loaded = true;
        if (width == -1) width = static_cast<int>(image.GetWidth() / image_scale);
        if (height == -1) height = static_cast<int>(image.GetHeight() / image_scale);
        m_bitmap.reset(new wxBitmap(image, -1, image_scale));
      }
    }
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

void VeskHtmlImageCell::Draw(wxDC& dc, int x, int y, int band_top, int band_bottom,
                             VeskHtmlPaintInfo&) {
  int left = VeskClampToInt(int64_t(x) + m_x);
  int top = VeskClampToInt(int64_t(y) + m_y);
  if (m_showFrame) {
    const wxRect frame = VeskVisiblePart(dc, left, top, m_width, m_height);
    if (!frame.IsEmpty()) {
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      dc.SetPen(*wxBLACK_PEN);
      dc.DrawRectangle(frame);
    }
    left = VeskClampToInt(int64_t(left) + 1);
    top = VeskClampToInt(int64_t(top) + 1);
  }
  if (!m_bitmap || !m_bitmap->IsOk() || m_width <= 0 || m_height <= 0) return;
  if (m_width != m_bitmap->GetLogicalWidth() && !dc.IsKindOf(wxCLASSINFO(wxPrinterDC))) {
    if (m_width > kMaxResampledSide || m_height > kMaxResampledSide) {
      DrawVisiblePart(dc, left, top, band_top, band_bottom);
      return;
    }
    wxImage image = m_bitmap->ConvertToImage();
    if (image.HasMask() && !image.HasAlpha()) image.InitAlpha();
    image.Rescale(m_width, m_height, wxIMAGE_QUALITY_HIGH);
    m_bitmap.reset(new wxBitmap(image));
  }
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

// A picture too large to resample as a whole: the part of the cell that the
// band and the target's surface show is made pixel by pixel, each taking
// the picture's pixel under its centre, and kept for the next paint of the
// same part.  Time and memory follow the window's size, not the picture's.
void VeskHtmlImageCell::DrawVisiblePart(wxDC& dc, int left, int top, int band_top,
                                        int band_bottom) {
  const wxRect surface = VeskDrawableArea(dc);
  const int64_t x0 = std::max<int64_t>(left, surface.GetLeft());
  const int64_t x1 =
      std::min(int64_t(left) + m_width, int64_t(surface.GetLeft()) + surface.GetWidth());
  const int64_t y0 = std::max<int64_t>({top, surface.GetTop(), band_top});
  const int64_t y1 =
      std::min({int64_t(top) + m_height, int64_t(surface.GetTop()) + surface.GetHeight(),
                int64_t(band_bottom) + 1});
  if (x1 <= x0 || y1 <= y0) return;
  const wxRect part(static_cast<int>(x0 - left), static_cast<int>(y0 - top),
                    static_cast<int>(x1 - x0), static_cast<int>(y1 - y0));
  if (!m_part || part != m_partRect) {
    if (!m_source) {
      m_source.reset(new wxImage(m_bitmap->ConvertToImage()));
      if (m_source->HasMask() && !m_source->HasAlpha()) m_source->InitAlpha();
    }
    const int source_width = m_source->GetWidth(), source_height = m_source->GetHeight();
    if (source_width <= 0 || source_height <= 0) return;
    const unsigned char* rgb = m_source->GetData();
    const unsigned char* alpha = m_source->HasAlpha() ? m_source->GetAlpha() : nullptr;
    wxImage image(part.width, part.height, false);
    if (alpha) image.SetAlpha();
    unsigned char* out_rgb = image.GetData();
    unsigned char* out_alpha = alpha ? image.GetAlpha() : nullptr;
    std::vector<int64_t> columns(part.width);
    for (int px = 0; px < part.width; ++px)
      columns[px] = (2 * int64_t(part.x + px) + 1) * source_width / (2 * int64_t(m_width));
    for (int py = 0; py < part.height; ++py) {
      const int64_t sy =
          (2 * int64_t(part.y + py) + 1) * source_height / (2 * int64_t(m_height));
      const int64_t row = std::min<int64_t>(sy, source_height - 1) * source_width;
      for (int px = 0; px < part.width; ++px) {
        const int64_t from = row + std::min<int64_t>(columns[px], source_width - 1);
        const int64_t to = int64_t(py) * part.width + px;
        std::copy(rgb + 3 * from, rgb + 3 * from + 3, out_rgb + 3 * to);
        if (alpha) out_alpha[to] = alpha[from];
      }
    }
    m_part.reset(new wxBitmap(image));
    m_partRect = part;
  }
  dc.DrawBitmap(*m_part, static_cast<int>(x0), static_cast<int>(y0), true);
}

VeskHtmlLinkInfo* VeskHtmlImageCell::GetLinkAt(int x, int y) const {
  if (m_mapName.empty()) return GetLink();
  if (!m_imageMap) {
    m_imageMap = GetRootCell()->Find(kFindMap, m_mapName);
    if (!m_imageMap) {
      m_mapName.clear();
      return GetLink();
    }
  }
  return m_imageMap->GetLinkAt(x, y);
}
