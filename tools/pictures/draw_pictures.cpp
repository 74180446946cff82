/*
 * Draws the program's stored pictures into a folder, one PNG file each
 * under the name the program asks the database for.
 *
 *   draw_pictures BOLD_FONT OUTPUT
 */
#include <filesystem>
#include <iostream>

#include "pictures.h"
#include "source_text.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: draw_pictures BOLD_FONT OUTPUT\n";
    return 2;
  }
  try {
    std::filesystem::create_directories(argv[2]);
    for (const DrawnPicture& picture : drawPictures(argv[1])) {
      writeFile(std::string(argv[2]) + "/" + picture.name, picture.png);
    }
  } catch (const std::exception& e) {
    std::cerr << "draw_pictures: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
