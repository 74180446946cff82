/*
 * The quiz pages' shared pieces (quiz_fragments.h).
 */
#include "quiz_fragments.h"

#include <iostream>
#include <map>
#include <memory>
#include <vector>

#include "monadex/foundation/string_func.h"
#include "quiz_catalogue.h"
#include "tag_strings.h"
#include "word_image.h"

namespace {

// Titles name lemmas as "<lemmaimg " lemma ">". SplitAtMarkers cuts at both markers, so a
// well-formed one becomes the three pieces marker, lemma and ">".
const char kLemmaMarker[] = "<lemmaimg ";
const char kLemmaEnd[] = ">";
// Image id shown when a lemma has no id.
const char kUnknownLemmaId[] = "10000";

// Quizzes end the search: their content holds exercises, which are not searched.
bool isQuiz(const JSONValue& entry) {
  return getMemberText(entry, "type") == "exercise_container";
}

/* The first entry, depth first, whose anchor is the slug: the entry
 * itself, or its content when `content` is set. */
const JSONValue* findByAnchor(const std::string& slug, const JSONValue& entries,
                              bool content) {
  // An entry's own anchor is checked before its content, so a group matches before anything inside
  // it, and the first match in list order wins.
  for (const std::unique_ptr<JSONValue>& entry : entries.getList()) {
    if (getMemberText(*entry, "anchor") == slug) {
      return content ? entry->getObjectValue("content") : entry.get();
    }
    if (isQuiz(*entry)) continue;
    const JSONValue* inner = entry->getObjectValue("content");
    // Entries without "content" are leaves and simply skipped.
    const JSONValue* found = inner == nullptr ? nullptr : findByAnchor(slug, *inner, content);
    if (found != nullptr) return found;
  }
  return nullptr;
}

std::string smallLemmaImage(const std::string& language, const std::string& id) {
  return "<img src=\"imgfs:" + language + "/" + id + "/small\" descent=\"" +
         GetWordImageDescent(language, id, false) + "\"/>";
}

}  // namespace

const JSONValue* FindExerciseByAnchor(const std::string& slug, const JSONValue* entries) {
  // The empty slug finds nothing here, whereas FindExerciseContentByAnchor returns the entries
  // themselves for it.
  if (slug.empty() || entries == nullptr) return nullptr;
  return findByAnchor(slug, *entries, false);
}

const JSONValue* FindExerciseContentByAnchor(const std::string& slug,
                                             const JSONValue* entries) {
  if (slug.empty() || entries == nullptr) return entries;
  return findByAnchor(slug, *entries, true);
}

std::string MakeExerciseListHtml(const std::string& language, const JSONValue* entries) {
  // An empty value stands in for null entries, so the loop runs zero times and the result is
  // "<ul>\n</ul>\n".
  static const JSONValue no_entries;
  const std::string href = "quiz://" + EscapeHtml(language);
  std::string html = "<ul>\n";
  for (const std::unique_ptr<JSONValue>& entry : (entries ? *entries : no_entries).getList()) {
    const std::string anchor = getMemberText(*entry, "anchor");
    const std::string title =
        ReplaceLemmaImages(language, getMemberText(*entry, "description"));
    if (isQuiz(*entry)) {
      html +=
          "<li><a href=\"" + href + "/start?slug=" + anchor + "\">" + title + "</a></li>\n";
    } else {
      html +=
          "<li><a href=\"" + href + "/choose?slug=" + anchor + "\">" + title + "</a>\n</li>\n";
    }
  }
  return html + "</ul>\n";
}

std::string GetImageDescent(const std::string& language, bool large) {
  // Each row is language, large descent, small descent. Other languages get "10" for both sizes.
  static const char* const descents[][3] = {{"hebrew", "26", "11"}, {"greek", "18", "7"},
                                            {"spanish", "23", "8"}, {"italian", "23", "8"},
                                            {"latin", "23", "8"},   {"aramaic", "26", "11"}};
  for (const auto& descent : descents) {
    if (language == descent[0]) return large ? descent[1] : descent[2];
  }
  return "10";
}

std::string GetWordImageDescent(const std::string& language, const std::string& id,
                                bool large) {
  // The id is parsed as a number and narrowed to 32 bits; wordImageDescent gets the negation of
  // `large`. A negative result means no measured picture, and the language's fixed value is used.
  const int32_t descent =
      wordImageDescent(language, static_cast<int32_t>(string2longlong(id)), !large);
  return descent < 0 ? GetImageDescent(language, large) : long2string(descent);
}

std::string EscapeHtml(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  // Multibyte UTF-8 sequences never contain these ASCII bytes, so they pass through unchanged.
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
        break;
    }
  }
  return escaped;
}

std::string MakeSafeName(const std::string& text) {
  std::string safe = text;
  for (char& c : safe) {
    const unsigned char byte = static_cast<unsigned char>(c);
    // The byte is read unsigned, so UTF-8 bytes of 0x80 and above stay. Below '0' are space,
    // quotes, '&' and '/'; ':' to '@' covers ':', ';', '<', '=', '>', '?' and '@'. For example
    // "Verbs: Qal" becomes "Verbs__Qal".
    if (byte < '0' || (byte >= ':' && byte <= '@')) c = '_';
  }
  return safe;
}

void SplitAtMarkers(const std::string& text, const std::set<std::string>& markers,
                    std::list<std::string>& pieces) {
  // The map sorts the occurrences by position. insert keeps the first entry at a position, and the
  // set yields markers in sorted order, so at a shared start the marker that sorts first wins.
  std::map<size_t, const std::string*> occurrences; /* the first marker at a position stays */
  for (const std::string& marker : markers) {
    if (marker.empty()) continue;
    // The search resumes after the whole marker, so overlapping repeats of the same marker are not
    // recorded.
    for (size_t at = text.find(marker); at != std::string::npos;
         at = text.find(marker, at + marker.size())) {
      occurrences.insert(std::make_pair(at, &marker));
    }
  }
  size_t cursor = 0;
  for (const auto& occurrence : occurrences) {
    if (occurrence.first < cursor) continue; /* inside the marker before */
    if (occurrence.first > cursor)
      pieces.push_back(text.substr(cursor, occurrence.first - cursor));
    pieces.push_back(*occurrence.second);
    cursor = occurrence.first + occurrence.second->size();
  }
  // This adds the text after the last marker. A text with no markers is pushed as its one piece
  // even when it is empty.
  if (cursor < text.size() || occurrences.empty()) pieces.push_back(text.substr(cursor));
}

std::string ReplaceLemmaImages(const std::string& language, const std::string& text) {
  std::list<std::string> split;
  // For example "Verb <lemmaimg abc> form" splits into "Verb ", "<lemmaimg ", "abc", ">" and "
  // form", and the three middle pieces become one image.
  SplitAtMarkers(text, {kLemmaMarker, kLemmaEnd}, split);
  const std::vector<std::string> pieces(split.begin(), split.end());
  std::string result;
  for (size_t i = 0; i < pieces.size();) {
    if (pieces[i] != kLemmaMarker) {
      result += pieces[i++];
      continue;
    }
    // Past the end of the pieces, lemma and end read as empty, so a marker at the very end takes
    // the else branch.
    const std::string lemma = i + 1 < pieces.size() ? pieces[i + 1] : "";
    const std::string end = i + 2 < pieces.size() ? pieces[i + 2] : "";
    if (end == kLemmaEnd) {
      std::string id = findLemmaId(language, lemma);
      if (id.empty()) {
        id = kUnknownLemmaId;
        std::cerr << "ZR301: Could not find lemma '" << lemma << "'" << std::endl;
      }
      result += smallLemmaImage(language, id);
    } else {
      std::cerr << "ZR300: For the instring below, could not find lemma!\n"
                << text << std::endl
                << "ZR302: lemma = '" << lemma << "', end_bracket = '" << end << "'"
                << std::endl;
    }
    // Both branches skip marker, lemma and end. Where the end is not ">", the two pieces after the
    // marker are skipped with it and do not appear in the result.
    i += 3;
  }
  return result;
}
