/*
 * The language-data generator: data/spanish/ and the drawn pictures in,
 * the configuration document, the database script and a listing of every
 * form out.
 *
 *   make_spanish_data SOURCES PICTURES OUTPUT
 *
 * writes OUTPUT/spanish.json (the document), OUTPUT/spanish.tql (the script
 * that makes the database from it and from every picture in PICTURES) and
 * OUTPUT/spanish_forms.tsv (image id, form, lemma and tag, one tag a line,
 * for reading and for checking against other lexicons).  The same input
 * gives the same bytes.
 */
#include <algorithm>
#include <filesystem>
#include <iostream>

#include "document_writer.h"
#include "language_document.h"
#include "source_text.h"
#include "spanish_sources.h"
#include "tql_script.h"

namespace {

std::vector<StoredPicture> readPictures(const std::string& folder) {
  std::vector<StoredPicture> pictures;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file())
      pictures.push_back(StoredPicture{entry.path().filename().string(), ""});
  }
  std::sort(pictures.begin(), pictures.end(),
            [](const StoredPicture& a, const StoredPicture& b) { return a.name < b.name; });
  for (StoredPicture& picture : pictures)
    picture.bytes = readFile(folder + "/" + picture.name);
  return pictures;
}

std::string formListing(const LanguageDocument& document) {
  std::string listing = "# id\tform\tlemma\ttag\n";
  for (const auto& entry : document.images) {
    const ImageEntry& image = entry.second;
    for (const std::string& tag : image.tags) {
      listing += std::to_string(entry.first) + "\t" + image.form + "\t" +
                 document.lemmas.at(image.lemma).text + "\t" + tag + "\n";
    }
  }
  return listing;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: make_spanish_data SOURCES PICTURES OUTPUT\n";
    return 2;
  }
  try {
    const std::string output = argv[3];
    const SpanishSources sources = loadSpanishSources(argv[1]);
    const LanguageDocument document = buildSpanishDocument(sources);
    const std::string json = writeDocument(document);
    std::filesystem::create_directories(output);
    writeFile(output + "/" + sources.dbname + ".json", json);
    writeFile(
        output + "/" + sources.dbname + ".tql",
        makeDatabaseScript(sources.dbname, sources.editionname, json, readPictures(argv[2])));
    writeFile(output + "/" + sources.dbname + "_forms.tsv", formListing(document));
  } catch (const std::exception& e) {
    std::cerr << "make_spanish_data: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
