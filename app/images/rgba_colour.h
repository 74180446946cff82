/*
 * RGBAColour: the four-byte colour of word pictures (red, green, blue and
 * alpha, one unsigned byte each, in that order; alpha 255 is opaque).
 *
 * The word-image renderer paints glyph coverage with it and MRDBitmap
 * stores and encodes it.  blendOver is straight-alpha "source over"; over
 * an opaque destination, which is every picture this program paints, it
 * gives each channel as (S x Sa + D x (255 - Sa)) / 255, truncated, with
 * alpha 255, and an opaque source replaces the destination.
 */
#ifndef RGBA_COLOUR_H
#define RGBA_COLOUR_H

#include <cstdint>

struct RGBAColour {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
  uint8_t alpha;

  RGBAColour() : red(0), green(0), blue(0), alpha(0) {}
  RGBAColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
      : red(r), green(g), blue(b), alpha(a) {}

  /* This colour as the destination with source drawn over it. */
  RGBAColour blendOver(const RGBAColour& source) const;

  /* Writes the bytes alpha, red, green, blue to target[0..3]. */
  void writeARGB(uint8_t* target) const {
    target[0] = alpha;
    target[1] = red;
    target[2] = green;
    target[3] = blue;
  }

  bool operator==(const RGBAColour& other) const {
    return red == other.red && green == other.green && blue == other.blue &&
           alpha == other.alpha;
  }
  bool operator!=(const RGBAColour& other) const { return !(*this == other); }
};

#endif
