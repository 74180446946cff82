/*
 * The program's own pictures (app_pictures.h).
 */
#include "app_pictures.h"

#include <wx/fs_mem.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

const char kGradientPicture[] = "gradient.xpm";
const char kGradientLinePicture[] = "gradient1px.xpm";

namespace {

struct Rgb {
  double red, green, blue;
};

// Channel values on the 0 to 255 scale; the gradient interpolates from the top row's colour to the
// bottom row's colour.
const Rgb kGradientTop = {0xFF, 0xE0, 0x70};
const Rgb kGradientBottom = {0xF8, 0xA2, 0x35};

const double kPi = 3.14159265358979323846;

// Linear interpolation per channel: t = 0 gives from, t = 1 gives to, and t = 0.5 between red 0xFF
// and 0xF8 gives 251.5.
Rgb mix(const Rgb& from, const Rgb& to, double t) {
  return {from.red + (to.red - from.red) * t, from.green + (to.green - from.green) * t,
          from.blue + (to.blue - from.blue) * t};
}

// Clamps to 0..255 before rounding, so -3 becomes 0, 300 becomes 255, and 251.5 rounds half away
// from zero to 252.
unsigned char channel(double value) {
  return static_cast<unsigned char>(std::lround(std::min(255.0, std::max(0.0, value))));
}

/* The distance of (x, y) from the segment (ax, ay)-(bx, by). */
double distanceToSegment(double x, double y, double ax, double ay, double bx, double by) {
  const double dx = bx - ax;
  const double dy = by - ay;
  // The projection parameter is clamped to 0..1, so the nearest point lies on the segment, not on
  // its infinite line.
  const double along =
      std::max(0.0, std::min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)));
  return std::hypot(x - (ax + along * dx), y - (ay + along * dy));
}

/* Whether (x, y) lies inside the icon's tile, a square with round corners
 * 2 pixels in from the edges. */
bool insideTile(double x, double y) {
  const double low = 2.0;
  const double high = kWindowIconSize - 2.0;
  const double radius = 12.0;
  if (x < low || x > high || y < low || y > high) return false;
  // Clamping into the square shrunk by the radius gives a distance of 0 along the straight edges;
  // only the corners test against a circle. At (3, 3) the centre is (14, 14), about 15.6 away, so
  // that sample is outside.
  const double cx = std::min(std::max(x, low + radius), high - radius);
  const double cy = std::min(std::max(y, low + radius), high - radius);
  return std::hypot(x - cx, y - cy) <= radius;
}

/* Whether (x, y) lies on one of the letter's four strokes. */
bool onLetter(double x, double y) {
  // The five points form four joined strokes; a sample within 3.5 of any stroke is on the letter,
  // so strokes are about 7 pixels wide.
  const double points[5][2] = {{19, 46}, {19, 19}, {32, 35}, {45, 19}, {45, 46}};
  for (int i = 0; i < 4; ++i) {
    if (distanceToSegment(x, y, points[i][0], points[i][1], points[i + 1][0],
                          points[i + 1][1]) <= 3.5) {
      return true;
    }
  }
  return false;
}

/* The tile's blue at height y, lighter towards the top-left. */
Rgb tileColour(double x, double y) {
  const Rgb top = {70, 140, 225};
  const Rgb bottom = {12, 48, 125};
  const Rgb shade = mix(top, bottom, y / kWindowIconSize);
  // The white highlight fades linearly, from 0.25 at (16, 12) to nothing at 40 pixels away.
  const double light = std::max(0.0, 1.0 - std::hypot(x - 16, y - 12) / 40.0) * 0.25;
  return mix(shade, Rgb{255, 255, 255}, light);
}

/* The characters a pixel's code is made of: the printable ones but the
 * two that C strings escape. */
const char kXpmCharacters[] = " !#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]^_`"
                              "abcdefghijklmnopqrstuvwxyz{|}~";
// The terminating null is excluded, leaving 93 characters, so two characters give 93 x 93 = 8649
// codes.
const int kXpmCharacterCount = sizeof(kXpmCharacters) - 1;

unsigned long rgbKey(const unsigned char* pixel) {
  // The colour is packed as 0xRRGGBB, so the map orders colours by this key and the %06lX format
  // prints it directly.
  return (static_cast<unsigned long>(pixel[0]) << 16) | (pixel[1] << 8) | pixel[2];
}

/* The picture as XPM text, two characters per pixel (up to 8649
 * colours, which the gradients stay far below).  Written here rather than
 * by the toolkit's XPM handler, which takes seconds for the wide
 * gradient. */
std::string xpmText(const wxImage& image) {
  const int width = image.GetWidth();
  const int height = image.GetHeight();
  const unsigned char* pixels = image.GetData();
  // The first pass collects each distinct colour once; the map's ascending order fixes the code
  // each colour gets.
  std::map<unsigned long, int> colours;
  for (int i = 0; i < width * height; ++i) {
    colours.emplace(rgbKey(pixels + 3 * i), 0);
  }
  std::string codes;
  int next = 0;
  for (auto& colour : colours) {
    colour.second = next++;
    // The index is written as two base-93 digits: index 94 gives characters [1] and [1], "!!".
    codes += kXpmCharacters[colour.second / kXpmCharacterCount];
    codes += kXpmCharacters[colour.second % kXpmCharacterCount];
  }
  // The header gives width, height, colour count and 2 characters per pixel.
  std::string text = "/* XPM */\nstatic const char *picture[] = {\n\"" +
                     std::to_string(width) + " " + std::to_string(height) + " " +
                     std::to_string(colours.size()) + " 2\",\n";
  for (const auto& colour : colours) {
    char line[32];
    std::snprintf(line, sizeof(line), "\"%c%c c #%06lX\",\n", codes[2 * colour.second],
                  codes[2 * colour.second + 1], colour.first);
    text += line;
  }
  for (int y = 0; y < height; ++y) {
    text += '"';
    for (int x = 0; x < width; ++x) {
      // Every pixel's key was inserted in the first pass, so this lookup finds the existing code
      // rather than adding a colour.
      text.append(codes, 2 * colours[rgbKey(pixels + 3 * (y * width + x))], 2);
    }
    // The last row has no trailing comma before the closing brace.
    text += y + 1 < height ? "\",\n" : "\"\n";
  }
  return text + "};\n";
}

void addXpmFile(const char* name, const wxImage& image) {
  const std::string text = xpmText(image);
  // Files the text in the toolkit's memory file system under the given name, where pages can load
  // it.
  wxMemoryFSHandler::AddFileWithMimeType(name, text.data(), text.size(), "image/x-xpm");
}

}  // namespace

wxImage makeGradientImage(int width) {
  wxImage image(width, kGradientHeight, false);
  unsigned char* pixels = image.GetData();
  for (int y = 0; y < kGradientHeight; ++y) {
    for (int x = 0; x < width; ++x) {
      double row = y;
      // Shifts the row by up to 0.75 along one sine period across the width. At width 2048 and x =
      // 512 the shift is +0.75; width 1 skips this and stays plain.
      if (width > 1) row += 0.75 * std::sin(2.0 * kPi * x / width);
      // Row 0 gives the top colour and row 49 the bottom; shifted rows past either end clamp to
      // it.
      const double t = std::min(1.0, std::max(0.0, row / (kGradientHeight - 1)));
      const Rgb colour = mix(kGradientTop, kGradientBottom, t);
      unsigned char* pixel = pixels + 3 * (y * width + x);
      pixel[0] = channel(colour.red);
      pixel[1] = channel(colour.green);
      pixel[2] = channel(colour.blue);
    }
  }
  return image;
}

wxImage makeWindowIconImage() {
  // Each pixel is sampled on a 4 x 4 grid, 16 samples, to smooth the tile's and letter's edges.
  const int samples = 4; /* per side of a pixel */
  wxImage image(kWindowIconSize, kWindowIconSize, false);
  image.SetAlpha();
  for (int y = 0; y < kWindowIconSize; ++y) {
    for (int x = 0; x < kWindowIconSize; ++x) {
      Rgb sum = {0, 0, 0};
      int covered = 0;
      for (int sy = 0; sy < samples; ++sy) {
        for (int sx = 0; sx < samples; ++sx) {
          // Sample centres fall at 0.125, 0.375, 0.625 and 0.875 within the pixel.
          const double px = x + (sx + 0.5) / samples;
          const double py = y + (sy + 0.5) / samples;
          if (!insideTile(px, py)) continue;
          const Rgb colour = onLetter(px, py) ? Rgb{255, 255, 255} : tileColour(px, py);
          sum = {sum.red + colour.red, sum.green + colour.green, sum.blue + colour.blue};
          ++covered;
        }
      }
      // Colour averages only the covered samples, while alpha counts coverage: 8 of 16 covered
      // gives 127.5, rounded to alpha 128.
      if (covered > 0) {
        image.SetRGB(x, y, channel(sum.red / covered), channel(sum.green / covered),
                     channel(sum.blue / covered));
      } else {
        // A pixel with no sample inside the tile is black but fully transparent.
        image.SetRGB(x, y, 0, 0, 0);
      }
      image.SetAlpha(x, y, channel(255.0 * covered / (samples * samples)));
    }
  }
  return image;
}

void addGradientPictures() {
  addXpmFile(kGradientPicture, makeGradientImage(kGradientWidth));
  addXpmFile(kGradientLinePicture, makeGradientImage(1));
}

void removeGradientPictures() {
  wxMemoryFSHandler::RemoveFile(kGradientPicture);
  wxMemoryFSHandler::RemoveFile(kGradientLinePicture);
}
