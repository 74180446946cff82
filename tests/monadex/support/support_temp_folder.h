/*
 * A private folder for the files of one test, removed with its contents
 * when the test ends, whole-file reads and writes, and symbolic links.
 */
#ifndef SUPPORT_TEMP_FOLDER_H
#define SUPPORT_TEMP_FOLDER_H

#include <string>

class TempFolder {
public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return m_path; }
  /* The path of a file in the folder. */
  std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
  std::string m_path;
};

std::string readWholeFile(const std::string& path);
void writeWholeFile(const std::string& path, const std::string& bytes);
/* Makes link a symbolic link to target (read from the link's folder), or
 * points the link there, in one step as a release is switched: a link made
 * beside it is moved over it.  False when that could not be done. */
bool pointLink(const std::string& link, const std::string& target);

#endif
