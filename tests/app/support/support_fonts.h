/*
 * The bundled fonts for the tests, under their data-root names, and a
 * renderer set up as the application sets up its own: both fonts added,
 * white opaque background, black opaque ink.
 */
#ifndef SUPPORT_FONTS_H
#define SUPPORT_FONTS_H

#include <memory>
#include <string>

#include "fh_font_env.h"

inline std::string bundledFont(const std::string& name) {
  return std::string(MORPHODRILL_TEST_FONT_DIR) + "/" + name;
}

const char kEzraFile[] = "SILEOT.ttf";
const char kGentiumFile[] = "GentiumPlus-R.ttf";

const RGBAColour kWhite(255, 255, 255, 255);
const RGBAColour kBlack(0, 0, 0, 255);

inline void setUpAsProgram(FHFontEnv& renderer) {
  renderer.addFont(bundledFont(kEzraFile));
  renderer.addFont(bundledFont(kGentiumFile));
  renderer.setBackgroundColour(kWhite);
  renderer.setForegroundColour(kBlack);
}

inline std::unique_ptr<FHFontEnv> programRenderer(int32_t xResolution, int32_t yResolution,
                                                  double scale) {
  std::unique_ptr<FHFontEnv> renderer(new FHFontEnv(xResolution, yResolution, scale));
  setUpAsProgram(*renderer);
  return renderer;
}

#endif
