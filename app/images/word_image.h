/*
 * Word images: a word form or a lemma of a language's image list drawn by
 * the application's renderer and handed over as a BMP file in base64 text.
 *
 * The image file-system handler (mrd_fs.h) asks for one picture per
 * memory-file name and caches it, so each word is drawn once per run.
 * The font and the language tag come from the language (Ezra SIL for
 * Hebrew and Aramaic, Gentium Plus for every other), the size from the
 * variant: 46 points large, 20 points small; the margin is 6 page pixels
 * (6 pixels times the display's scale).
 */
#ifndef WORD_IMAGE_H
#define WORD_IMAGE_H

#include <cstdint>
#include <string>

/* The picture of image number (getImageText) of the language as a BMP file
 * in base64 text; empty when the renderer makes no picture.  Raises the
 * lookup's TagsException for a number the image list lacks, and
 * MonadexException when the application has no renderer.  The
 * high-resolution flag goes to the renderer, which draws the same picture
 * either way. */
std::string renderWordImage(const std::string& language, int32_t number, bool small,
                            bool high_resolution);

/* The descent of that picture in page pixels, as the page widget shows it
 * on the application's display: the rows below the word's baseline, so
 * that an image with this descent stands on the line's baseline.  -1 when
 * there is no renderer or no such word. */
int32_t wordImageDescent(const std::string& language, int32_t number, bool small);

#endif
