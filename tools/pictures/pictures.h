/*
 * The stored pictures of the program, drawn by our own code: the toolbar's
 * background and buttons, the front page's Spanish button, the trophy of
 * the evaluation page and four portraits for the About box.  Page pictures
 * (button, trophy, portraits) come twice: at their size and, named with
 * "@2x", at twice the pixels for high-density screens.
 */
#ifndef PICTURES_H
#define PICTURES_H

#include <string>
#include <vector>

struct DrawnPicture {
  std::string name;
  std::string png;
};

/* boldFont: the font file for the lettering (Open Sans Bold). */
std::vector<DrawnPicture> drawPictures(const std::string& boldFont);

#endif
