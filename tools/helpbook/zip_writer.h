/*
 * Zip archives of stored (uncompressed) files, for the help book, which the
 * toolkit's help controller reads as a zip file named .htb.
 *
 * Every entry carries the same fixed date (1 January 1980) and no extra
 * fields, so the same files always give the same archive.
 */
#ifndef ZIP_WRITER_H
#define ZIP_WRITER_H

#include <string>
#include <utility>
#include <vector>

/* files: name in the archive (ASCII, "/"-separated) and contents, in the
 * order they are to be stored. */
std::string makeZip(const std::vector<std::pair<std::string, std::string>>& files);

#endif
