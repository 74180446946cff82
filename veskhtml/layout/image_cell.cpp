// Picture cells (inline_cells.h): loading with the image scale, the
// missing-image look, and drawing at the cell's size.
//
// A picture loaded at image scale s becomes a bitmap of scale factor s, so
// its logical size is the cell's size and a high-resolution ("@2x") picture
// is drawn without scaling, sharp on a scaled display.
#include "veskhtml/layout/inline_cells.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <wx/dc.h>
#include <wx/dcprint.h>

#include "veskhtml/layout/container.h"
#include "veskhtml/layout/rendering_style.h"
#include "veskhtml/reader/values.h"

namespace {

int ClampSide(double value) {
  if (!(value > 0)) return 0;
  if (value > VeskHtmlImageCell::kMaxImageSide) return VeskHtmlImageCell::kMaxImageSide;
  return static_cast<int>(value);
}

// The most picture pixels a drawn pixel averages along each side.
const int kMaxSamples = 4;

// The weight of a whole picture pixel when a side is interpolated.
const int kWhole = 256;

// Along one side of a cell `cell` pixels long that shows `source` picture
// pixels: for each of the `count` cell pixels from `first` on, the `per`
// picture pixels it takes and their weights, which sum to `total`.  A side
// drawn at its size or smaller averages up to kMaxSamples pixels spread
// evenly over the part of the picture beneath the cell pixel.  An enlarged
// side interpolates between the two pixels whose centres lie on either
// side of the cell pixel's centre (the edge pixels reach to the edges), so
// that the picture shades from pixel to pixel instead of showing blocks.
// Both are reckoned from the cell's own pixel numbers, so a part of the
// cell has the pixels that the whole cell has there.
struct SideSamples {
  int per;
  int total;
  std::vector<int> at;      // count * per picture pixels
  std::vector<int> weight;  // and their weights
};

SideSamples SampleSide(int first, int count, int64_t cell, int source) {
  SideSamples samples;
  const bool enlarged = cell > source;
  samples.per = enlarged ? 2
                         : int(std::min<int64_t>(
                               kMaxSamples, std::max<int64_t>(1, (source + cell - 1) / cell)));
  samples.total = enlarged ? kWhole : samples.per;
  const int64_t per = samples.per;
  samples.at.resize(size_t(count) * samples.per);
  samples.weight.resize(samples.at.size(), 1);
  for (int k = 0; k < count; ++k) {
    const size_t to = size_t(k) * samples.per;
    if (enlarged) {
      // The centre of cell pixel n lies at picture x = (2n + 1) s / 2c - 1/2
      // in units of picture pixels from the first one's centre.
      const int64_t twice = (2 * (int64_t(first) + k) + 1) * source - cell;
      int64_t left = 0, fraction = 0;
      if (twice > 0) {
        left = twice / (2 * cell);
        fraction = twice % (2 * cell) * kWhole / (2 * cell);
      }
      if (left >= source - 1) {
        left = source - 1;
        fraction = 0;
      }
      samples.at[to] = int(left);
      samples.at[to + 1] = int(std::min<int64_t>(left + 1, source - 1));
      samples.weight[to] = int(kWhole - fraction);
      samples.weight[to + 1] = int(fraction);
      continue;
    }
    for (int j = 0; j < samples.per; ++j) {
      const int64_t at = (2 * per * (first + k) + 2 * j + 1) * source / (2 * per * cell);
      samples.at[to + j] = int(std::min<int64_t>(at, source - 1));
    }
  }
  return samples;
}

// The part `part` of a cell of cell_width by cell_height that shows the
// picture `source`.
wxImage MakePart(const wxImage& source, const wxRect& part, int cell_width, int cell_height) {
  const SideSamples columns = SampleSide(part.x, part.width, cell_width, source.GetWidth());
  const SideSamples rows = SampleSide(part.y, part.height, cell_height, source.GetHeight());
  const int source_width = source.GetWidth();
  const unsigned char* rgb = source.GetData();
  const unsigned char* alpha = source.HasAlpha() ? source.GetAlpha() : nullptr;
  wxImage image(part.width, part.height, false);
  if (alpha) image.SetAlpha();
  unsigned char* out_rgb = image.GetData();
  unsigned char* out_alpha = alpha ? image.GetAlpha() : nullptr;
  const uint64_t total = uint64_t(columns.total) * uint64_t(rows.total);
  for (int py = 0; py < part.height; ++py) {
    for (int px = 0; px < part.width; ++px) {
      // Colours weighed by their opacity, so that transparent pixels lend
      // the edges none of their colour.
      uint64_t sum[3] = {0, 0, 0}, weight = 0;
      for (int j = 0; j < rows.per; ++j) {
        const size_t r = size_t(py) * rows.per + j;
        const int64_t row = int64_t(rows.at[r]) * source_width;
        for (int i = 0; i < columns.per; ++i) {
          const size_t c = size_t(px) * columns.per + i;
          const int64_t from = row + columns.at[c];
          const uint64_t w = uint64_t(rows.weight[r]) * uint64_t(columns.weight[c]) *
                             (alpha ? alpha[from] : 1u);
          for (int k = 0; k < 3; ++k) sum[k] += uint64_t(rgb[3 * from + k]) * w;
          weight += w;
        }
      }
      const int64_t to = int64_t(py) * part.width + px;
      for (int k = 0; k < 3; ++k)
        out_rgb[3 * to + k] = weight ? (unsigned char)((sum[k] + weight / 2) / weight) : 0;
      if (out_alpha) out_alpha[to] = (unsigned char)((weight + total / 2) / total);
    }
  }
  return image;
}

}  // namespace

VeskHtmlImageCell::VeskHtmlImageCell(wxFSFile* input, double image_scale, int width,
                                     int height, double display_scale, int align,
                                     const wxString& map_name)
    : VeskHtmlImageCell(
          width != 0 && height != 0 ? VeskHtmlPicture::Load(input, image_scale) : nullptr,
          width, height, display_scale, align, map_name) {}

VeskHtmlImageCell::VeskHtmlImageCell(std::shared_ptr<VeskHtmlPicture> picture, int width,
                                     int height, double display_scale, int align,
                                     const wxString& map_name)
    : m_imageWidth(0),
      m_imageHeight(0),
      m_showFrame(false),
      m_displayScale(display_scale),
      m_imageMap(nullptr),
      m_mapName(map_name) {
  m_splittable = false;
  if (width != 0 && height != 0) {
    if (picture) {
      const wxBitmap& bitmap = picture->GetBitmap();
      const double image_scale = bitmap.GetScaleFactor();
      if (width == -1) width = static_cast<int>(bitmap.GetWidth() / image_scale);
      if (height == -1) height = static_cast<int>(bitmap.GetHeight() / image_scale);
      m_picture = std::move(picture);
    } else {
      if (width == -1 && height == -1) {
        width = 29;
        height = 31;
      } else {
        m_showFrame = true;
        if (width == -1) width = 31;
        if (height == -1) height = 33;
      }
      m_picture = VeskHtmlPicture::Missing();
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
  if (!m_picture || !m_picture->GetBitmap().IsOk() || m_width <= 0 || m_height <= 0) return;
  const wxBitmap& bitmap = m_picture->GetBitmap();
  const bool own_size =
      m_width == bitmap.GetLogicalWidth() && m_height == bitmap.GetLogicalHeight();
  if (!own_size && !dc.IsKindOf(wxCLASSINFO(wxPrinterDC))) {
    DrawScaledPart(dc, left, top, band_top, band_bottom);
    return;
  }
  // A printer scales the picture itself.
  double scale_x = 1.0, scale_y = 1.0;
  if (m_width != bitmap.GetLogicalWidth())
    scale_x = double(m_width) / bitmap.GetLogicalWidth();
  if (m_height != bitmap.GetLogicalHeight())
    scale_y = double(m_height) / bitmap.GetLogicalHeight();
  double user_x, user_y;
  dc.GetUserScale(&user_x, &user_y);
  dc.SetUserScale(user_x * scale_x, user_y * scale_y);
  dc.DrawBitmap(bitmap, static_cast<int>(left / scale_x), static_cast<int>(top / scale_y),
                true);
  dc.SetUserScale(user_x, user_y);
}

// The part of the cell that the band and the target's surface show is made
// anew at every paint and not kept: a page may show one picture in many
// cells of many sizes.
void VeskHtmlImageCell::DrawScaledPart(wxDC& dc, int left, int top, int band_top,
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
  const wxImage& source = m_picture->GetPixels();
  if (source.GetWidth() <= 0 || source.GetHeight() <= 0) return;
  const wxRect part(static_cast<int>(x0 - left), static_cast<int>(y0 - top),
                    static_cast<int>(x1 - x0), static_cast<int>(y1 - y0));
  const wxBitmap drawn(MakePart(source, part, m_width, m_height));
  dc.DrawBitmap(drawn, static_cast<int>(x0), static_cast<int>(y0), true);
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
