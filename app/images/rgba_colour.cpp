/*
 * Blending of RGBAColour.
 */
#include "rgba_colour.h"

namespace {

/* One channel of source over destination, with the result's alpha scaled
 * by 255 (outAlpha255 > 0), for a destination that is not opaque. */
uint8_t blendChannel(uint32_t s, uint32_t sa, uint32_t d, uint32_t da, uint32_t outAlpha255) {
  return static_cast<uint8_t>((s * sa * 255 + d * da * (255 - sa)) / outAlpha255);
}

/* One channel over an opaque destination. */
uint8_t blendOpaque(uint32_t s, uint32_t sa, uint32_t d) {
  return static_cast<uint8_t>((s * sa + d * (255 - sa)) / 255);
}

}  // namespace

RGBAColour RGBAColour::blendOver(const RGBAColour& source) const {
  const uint32_t sa = source.alpha;
  if (sa == 255) {
    return source;
  }
  if (alpha == 255) {
    return RGBAColour(blendOpaque(source.red, sa, red), blendOpaque(source.green, sa, green),
                      blendOpaque(source.blue, sa, blue), 255);
  }
  /* Straight-alpha "source over"; scaled by 255 throughout, it agrees with
   * the two cases above where they overlap. */
  const uint32_t da = alpha;
  const uint32_t outAlpha255 = sa * 255 + da * (255 - sa);
  if (outAlpha255 == 0) {
    return RGBAColour();
  }
  return RGBAColour(blendChannel(source.red, sa, red, da, outAlpha255),
                    blendChannel(source.green, sa, green, da, outAlpha255),
                    blendChannel(source.blue, sa, blue, da, outAlpha255),
                    static_cast<uint8_t>(outAlpha255 / 255));
}
