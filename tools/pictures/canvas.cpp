/*
 * The drawing surface of canvas.h: a scanline rasterizer with supersampling
 * and FreeType for text.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "png_writer.h"
#include "source_text.h"

namespace {

// Samples form a 4 by 4 grid in each pixel, so coverage comes in steps of 1/16.
const int kSamples = 4; /* per pixel and axis */
const double kPi = 3.14159265358979323846;

/* A FreeType face at a pixel size, closed with the library. */
class Face {
public:
  // Each Face has its own FreeType library. If the face fails, the library is released here,
  // because the destructor does not run for an object whose constructor throws.
  Face(const std::string& file, double pixels) {
    if (FT_Init_FreeType(&m_library) != 0) throw std::runtime_error("FreeType cannot start");
    if (FT_New_Face(m_library, file.c_str(), 0, &m_face) != 0) {
      FT_Done_FreeType(m_library);
      throw std::runtime_error(file + ": not a font");
    }
    // The size is in 26.6 fixed point at 72 dpi, so points equal pixels: 12.5 pixels is passed as
    // 800.
    FT_Set_Char_Size(m_face, 0, static_cast<FT_F26Dot6>(std::lround(pixels * 64)), 72, 72);
  }
  ~Face() {
    FT_Done_Face(m_face);
    FT_Done_FreeType(m_library);
  }
  // Copying is disabled so that the two handles are released only once.
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  FT_Face get() const { return m_face; }

  /* The kerning between two glyphs in pixels. */
  double kerning(FT_UInt left, FT_UInt right) const {
    // previous is 0 for the first character, and also after a character with no glyph, so neither
    // gets kerning. The delta is in 26.6 units, hence the division by 64.
    if (left == 0 || !FT_HAS_KERNING(m_face)) return 0;
    FT_Vector delta;
    FT_Get_Kerning(m_face, left, right, FT_KERNING_DEFAULT, &delta);
    return delta.x / 64.0;
  }

private:
  FT_Library m_library = nullptr;
  FT_Face m_face = nullptr;
};

}  // namespace

// Channels go from 0–255 to 0–1; alpha is already given as 0–1.
Colour rgb(int red, int green, int blue, double alpha) {
  return Colour{red / 255.0, green / 255.0, blue / 255.0, alpha};
}

// Each outline is closed implicitly, because fill joins the last point back to the first.
Path& Path::polygon(const std::vector<Point>& points) {
  m_outlines.push_back(points);
  return *this;
}

Path& Path::rectangle(double x, double y, double width, double height) {
  return polygon({{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}});
}

// Each corner contributes a quarter circle of 17 points, starting at the top-right corner from
// -90° (straight up, since y points down). The corners follow clockwise on screen, and the
// straight sides come from joining one corner's last point to the next corner's first.
Path& Path::roundedRectangle(double x, double y, double width, double height, double radius) {
  std::vector<Point> points;
  const Point centres[4] = {{x + width - radius, y + radius},
                            {x + width - radius, y + height - radius},
                            {x + radius, y + height - radius},
                            {x + radius, y + radius}};
  for (int corner = 0; corner < 4; ++corner) {
    for (int step = 0; step <= 16; ++step) {
      const double angle = (corner * 90 - 90 + step * 90.0 / 16) * kPi / 180;
      points.push_back({centres[corner].x + radius * std::cos(angle),
                        centres[corner].y + radius * std::sin(angle)});
    }
  }
  return polygon(points);
}

Path& Path::ellipse(double cx, double cy, double rx, double ry) {
  std::vector<Point> points;
  // 96 points, 3.75° apart.
  for (int step = 0; step < 96; ++step) {
    const double angle = step * 2 * kPi / 96;
    points.push_back({cx + rx * std::cos(angle), cy + ry * std::sin(angle)});
  }
  return polygon(points);
}

// Makes a band of the given width centred on radius r. The outer edge runs from "from" to "to" in
// degrees, and the inner edge runs back, so the two edges form one outline. Angles increase
// clockwise on screen.
Path& Path::arc(double cx, double cy, double r, double from, double to, double width) {
  std::vector<Point> points;
  const int steps = 48;
  for (int step = 0; step <= steps; ++step) {
    const double angle = (from + (to - from) * step / steps) * kPi / 180;
    points.push_back(
        {cx + (r + width / 2) * std::cos(angle), cy + (r + width / 2) * std::sin(angle)});
  }
  for (int step = steps; step >= 0; --step) {
    const double angle = (from + (to - from) * step / steps) * kPi / 180;
    points.push_back(
        {cx + (r - width / 2) * std::cos(angle), cy + (r - width / 2) * std::sin(angle)});
  }
  return polygon(points);
}

// Makes a capsule: a half circle around b from direction − 90° to direction + 90°, then one around
// a over the opposite half. The straight sides come from joining the two caps.
Path& Path::stroke(Point a, Point b, double width) {
  const double direction = std::atan2(b.y - a.y, b.x - a.x);
  std::vector<Point> points;
  const double r = width / 2;
  for (int step = 0; step <= 16; ++step) { /* round end at b, then at a */
    const double angle = direction - kPi / 2 + step * kPi / 16;
    points.push_back({b.x + r * std::cos(angle), b.y + r * std::sin(angle)});
  }
  for (int step = 0; step <= 16; ++step) {
    const double angle = direction + kPi / 2 + step * kPi / 16;
    points.push_back({a.x + r * std::cos(angle), a.y + r * std::sin(angle)});
  }
  return polygon(points);
}

// Gives a vertical gradient, clamped outside [y0, y1]. With y0 = 0, y1 = 100 and y = 25, t = 0.25.
// An empty or inverted range gives the plain top colour.
Colour Paint::at(double y) const {
  if (y1 <= y0) return top;
  const double t = std::min(1.0, std::max(0.0, (y - y0) / (y1 - y0)));
  return Colour{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                top.b + (bottom.b - top.b) * t, top.a + (bottom.a - top.a) * t};
}

// Sizes are in output pixels, the logical size times scale rounded. Pixels are four doubles each,
// premultiplied by alpha, and start fully transparent.
Canvas::Canvas(int width, int height, double scale)
    : m_width(static_cast<int>(std::lround(width * scale))),
      m_height(static_cast<int>(std::lround(height * scale))),
      m_scale(scale),
      m_pixels(static_cast<size_t>(m_width) * m_height * 4, 0.0) {}

// Composites "over" with premultiplied colour: new = colour·α + old·(1 − α). Points off the canvas
// and zero coverage are ignored, and coverage above 1 is clamped.
void Canvas::blend(int x, int y, const Colour& colour, double coverage) {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height || coverage <= 0) return;
  double* pixel = &m_pixels[(static_cast<size_t>(y) * m_width + x) * 4];
  const double alpha = colour.a * std::min(coverage, 1.0);
  pixel[0] = colour.r * alpha + pixel[0] * (1 - alpha);
  pixel[1] = colour.g * alpha + pixel[1] * (1 - alpha);
  pixel[2] = colour.b * alpha + pixel[2] * (1 - alpha);
  pixel[3] = alpha + pixel[3] * (1 - alpha);
}

/* Scanline filling at kSamples rows per pixel row: the crossings of every
 * edge with a sample row, sorted, give the inside spans; every sample column
 * inside a span adds to its pixel's coverage. */
void Canvas::fill(const Path& path, const Paint& paint, bool evenOdd) {
  struct Crossing {
    double x;
    // +1 for an edge going down the canvas (y increasing), −1 going up.
    int direction;
  };
  // Hit counts for the current pixel row, gathered over its 4 sample rows; a count of 16 is full
  // coverage.
  std::vector<int> counts(static_cast<size_t>(m_width));
  std::vector<Crossing> crossings;
  for (int row = 0; row < m_height; ++row) {
    std::fill(counts.begin(), counts.end(), 0);
    for (int sub = 0; sub < kSamples; ++sub) {
      // Sample rows sit at sub-row centres: row 10, sub 0 is y = 10.125.
      const double y = row + (sub + 0.5) / kSamples;
      crossings.clear();
      for (const auto& outline : path.outlines()) {
        for (size_t i = 0; i < outline.size(); ++i) {
          const Point a{outline[i].x * m_scale, outline[i].y * m_scale};
          const Point& next = outline[(i + 1) % outline.size()];
          const Point b{next.x * m_scale, next.y * m_scale};
          // The test includes an edge's upper end (smaller y) and excludes its lower end. A vertex
          // shared by two edges is then counted once, and horizontal edges never match, which also
          // keeps b.y − a.y from being zero.
          if ((a.y <= y && y < b.y) || (b.y <= y && y < a.y)) {
            crossings.push_back(
                {a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y), b.y > a.y ? 1 : -1});
          }
        }
      }
      std::sort(crossings.begin(), crossings.end(), [](const Crossing& l, const Crossing& r) {
        return l.x < r.x || (l.x == r.x && l.direction < r.direction);
      });
      // Crossing i's contribution is added before the span to crossing i + 1 is judged. Even-odd
      // counts crossings; nonzero sums their directions.
      int winding = 0;
      for (size_t i = 0; i + 1 < crossings.size(); ++i) {
        winding += evenOdd ? 1 : crossings[i].direction;
        const bool inside = evenOdd ? (winding % 2) != 0 : winding != 0;
        if (!inside) continue;
        /* sample columns whose centres lie in [x0, x1) */
        const int first =
            std::max(0, static_cast<int>(std::ceil(crossings[i].x * kSamples - 0.5)));
        const int last =
            std::min(m_width * kSamples,
                     static_cast<int>(std::ceil(crossings[i + 1].x * kSamples - 0.5)));
        for (int column = first; column < last; ++column) ++counts[column / kSamples];
      }
    }
    // The gradient is evaluated once per pixel row, at its centre converted back to logical units.
    const Colour colour = paint.at((row + 0.5) / m_scale);
    for (int x = 0; x < m_width; ++x) {
      if (counts[x] > 0) blend(x, row, colour, counts[x] / double(kSamples * kSamples));
    }
  }
}

double Canvas::textWidth(const std::string& utf8, const std::string& fontFile,
                         double size) const {
  // The face is opened at the output size, so measurements match what text draws. The result is
  // divided back into logical units.
  const Face face(fontFile, size * m_scale);
  double width = 0;
  FT_UInt previous = 0;
  for (const char32_t point : toCodePoints(utf8)) {
    const FT_UInt glyph = FT_Get_Char_Index(face.get(), point);
    width += face.kerning(previous, glyph);
    // A glyph that fails to load adds its kerning but no advance. text skips the same glyphs.
    if (FT_Load_Glyph(face.get(), glyph, FT_LOAD_DEFAULT) == 0)
      width += face.get()->glyph->advance.x / 64.0;
    previous = glyph;
  }
  return width / m_scale;
}

void Canvas::text(const std::string& utf8, const std::string& fontFile, double size, double x,
                  double y, const Colour& colour) {
  const Face face(fontFile, size * m_scale);
  double pen = x * m_scale;
  // The pen and baseline are in output pixels. Each bitmap is placed bitmap_left to the right of
  // the rounded pen and bitmap_top above the baseline.
  const int baseline = static_cast<int>(std::lround(y * m_scale));
  FT_UInt previous = 0;
  for (const char32_t point : toCodePoints(utf8)) {
    const FT_UInt glyph = FT_Get_Char_Index(face.get(), point);
    pen += face.kerning(previous, glyph);
    previous = glyph;
    if (FT_Load_Glyph(face.get(), glyph, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot slot = face.get()->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const int left = static_cast<int>(std::lround(pen)) + slot->bitmap_left;
    const int top = baseline - slot->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      for (unsigned column = 0; column < bitmap.width; ++column) {
        // Rows are pitch bytes apart. Each byte is taken as a 0–255 coverage level.
        const uint8_t level = bitmap.buffer[row * bitmap.pitch + column];
        blend(left + static_cast<int>(column), top + static_cast<int>(row), colour,
              level / 255.0);
      }
    }
    pen += slot->advance.x / 64.0;
  }
}

// Divides the premultiplied colour back by alpha: (0.25, 0, 0, 0.5) becomes red 0.5, so 128, with
// alpha 128. Fully transparent pixels come out as black with zero alpha.
std::string Canvas::png() const {
  std::vector<uint8_t> rgba(m_pixels.size());
  for (size_t i = 0; i < m_pixels.size(); i += 4) {
    const double alpha = m_pixels[i + 3];
    for (int c = 0; c < 3; ++c) {
      const double value = alpha > 0 ? m_pixels[i + c] / alpha : 0;
      rgba[i + c] =
          static_cast<uint8_t>(std::lround(std::min(1.0, std::max(0.0, value)) * 255));
    }
    rgba[i + 3] = static_cast<uint8_t>(std::lround(std::min(1.0, alpha) * 255));
  }
  return encodePng(m_width, m_height, rgba);
}
