/*
 * The pictures the program draws itself at start-up: the two gradient
 * pictures that pages reach through the memory file system, and the main
 * window's 64 x 64 icon.
 *
 * Both gradients run from light yellow (#FFE070) in the top row to orange
 * (#F8A235) in the bottom row, 50 rows; the wide one (2048 pixels) drifts
 * a little along its rows so that it does not band when stretched, the
 * narrow one (1 pixel) is the plain gradient.  They are filed as XPM
 * pictures (XPM text of our own writing) under "gradient.xpm" and
 * "gradient1px.xpm".  The icon is a rounded tile in shades
 * of blue with a white "M", with an alpha channel.
 */
#ifndef APP_PICTURES_H
#define APP_PICTURES_H

#include <wx/image.h>

extern const char kGradientPicture[];     /* "gradient.xpm" */
extern const char kGradientLinePicture[]; /* "gradient1px.xpm" */

enum { kGradientHeight = 50, kGradientWidth = 2048, kWindowIconSize = 64 };

/* The gradient at this width: the plain one at width 1, the drifting one
 * at any other width. */
wxImage makeGradientImage(int width);

wxImage makeWindowIconImage();

/* Files the two gradients in the memory file system, and takes them out
 * again. */
void addGradientPictures();
void removeGradientPictures();

#endif
