/*
 * MRDFSHandler: the toolkit file-system handler for "imgfs:" locations,
 * through which the page widget fetches every picture of the program's
 * pages.
 *
 * The location after "imgfs:" is split at "/" (runs of "/" count as one):
 *   name                      a stored picture of the language database;
 *   language/number           the large word image of that image number;
 *   language/number/anything  the small word image.
 * "@2x" anywhere asks for the high-resolution picture.  The number is read
 * as decimal text up to its first non-digit, so "12@2x" is 12.
 *
 * Each picture is made once: decoded from the database or drawn by the
 * renderer (word_image.h), then filed in the toolkit's memory file system
 * under its memory-file name and answered from there, now and on every
 * later request of this run.  A stored picture keeps its own name; a word
 * image is named "spanish_00042.bmp", "spanish_small_00042.bmp", with
 * "@2x" after either for a high-resolution request.  The served names only
 * grow, and the memory files stay until the process ends, so a picture
 * made before the renderer was replaced keeps its first drawing.
 *
 * Failures reach the caller as they are: more than three pieces raise
 * MonadexException ("MonadexException:mrdfs:90:url did not have one, two,
 * or three parts: " and the location), and so do FindFirst and FindNext,
 * which are not supported; a number the image list lacks raises the
 * lookup's TagsException.  A stored picture that does not exist, or whose
 * name is not a picture name, is answered with null.  Bytes that are no
 * picture of the chosen type are dropped silently: the name counts as
 * served and its requests are answered with null.
 *
 * The memory file system's handler must be registered beside this one.
 * GUI thread only.
 */
#ifndef MRD_FS_H
#define MRD_FS_H

#include <cstdint>
#include <string>

#include <wx/filesys.h>
#include <wx/gdicmn.h>

class MRDFSHandler : public wxFileSystemHandler {
public:
  MRDFSHandler();

  /* True when the location's protocol is exactly "imgfs". */
  bool CanOpen(const wxString& location) override;
  /* The picture's memory file, opened through fs; null when there is no
   * such picture. */
  wxFSFile* OpenFile(wxFileSystem& fs, const wxString& location) override;
  /* Not supported: both raise MonadexException. */
  wxString FindFirst(const wxString& spec, int flags = 0) override;
  wxString FindNext() override;
};

/* The memory-file name of a word image, as the format "%s_%05d.bmp%s" or
 * "%s_small_%05d.bmp%s" fills it. */
std::string wordImageFileName(const std::string& language, int32_t number, bool small,
                              bool high_resolution);

/* The picture type a stored picture's name stands for: by its last three
 * characters when it is longer than three, "jpg" JPEG, "bmp" BMP, anything
 * else PNG. */
wxBitmapType storedPictureType(const std::string& name);

/* Files the picture of the base64 text, read as the type, in the memory
 * file system under the name, without a message whatever the bytes are;
 * the name joins the served names even when they are no picture. */
void serveImageFile(const std::string& name, const std::string& base64, wxBitmapType type);

/* Whether the name has been served in this run. */
bool isServedImage(const std::string& name);

#endif
