/*
 * Packs the help book: the pages and project files of data/help/ into the
 * zip file that the program's help controller opens (Users-Guide.htb).
 *
 *   make_help_book SOURCES OUTPUT
 *
 * SOURCES/book.tsv lists the files to pack, in order; the project file
 * (.hhp) comes first.
 */
#include <iostream>

#include "source_text.h"
#include "zip_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_help_book SOURCES OUTPUT\n";
    return 2;
  }
  try {
    const std::string folder = argv[1];
    std::vector<std::pair<std::string, std::string>> files;
    for (const SourceRow& row : readRows(folder + "/book.tsv")) {
      files.emplace_back(row.field(0), readFile(folder + "/" + row.field(0)));
    }
    writeFile(argv[2], makeZip(files));
  } catch (const std::exception& e) {
    std::cerr << "make_help_book: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
