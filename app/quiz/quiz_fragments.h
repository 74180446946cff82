/*
 * Pieces the quiz pages share: the search of the exercise tree by slug,
 * the list of one level of the tree, the word images that stand for
 * lemmas in titles, the offset of word images, and the text functions of
 * the markup (HTML escaping, the safe quiz name, splitting at markers).
 *
 * Entries of the tree are the catalogue's nodes (quiz_catalogue.h), found
 * by their "anchor", the slug of the quiz URLs.  All text is UTF-8; what
 * the functions write is markup for the page widget.  Titles and anchors
 * come from the configuration and go into the markup as they stand;
 * values from a URL go in only through EscapeHtml.
 */
#ifndef QUIZ_FRAGMENTS_H
#define QUIZ_FRAGMENTS_H

#include <list>
#include <set>
#include <string>

#include "monadex/foundation/json.h"

/* The first entry, depth first, whose "anchor" is the slug; the exercises
 * inside a quiz are not searched.  Null for the empty slug or when no
 * entry has it. */
const JSONValue* FindExerciseByAnchor(const std::string& slug, const JSONValue* entries);

/* The "content" of that entry (null when it has none); for the empty slug
 * the entries themselves. */
const JSONValue* FindExerciseContentByAnchor(const std::string& slug,
                                             const JSONValue* entries);

/* "<ul>", one item per entry linking to its start page (a quiz) or its
 * choose page (a group), "</ul>".  No entries (null) give an empty list. */
std::string MakeExerciseListHtml(const std::string& language, const JSONValue* entries);

/* The "descent" of the language's large or small word images. */
std::string GetImageDescent(const std::string& language, bool large);

/* The "descent" of the word image of that id: the rows of its picture
 * below the word's baseline (word_image.h), so that the word stands on
 * the line's baseline; GetImageDescent where no picture can be measured. */
std::string GetWordImageDescent(const std::string& language, const std::string& id,
                                bool large);

/* "&", "<", ">" and '"' as entities; every other byte as it is. */
std::string EscapeHtml(const std::string& text);

/* The text with every "<lemmaimg " lemma ">" replaced by the lemma's
 * small word image.  A lemma without an id shows the image 10000; a marker
 * without its lemma and ">" is dropped.  Both are reported on the standard
 * error stream (ZR300 to ZR302). */
std::string ReplaceLemmaImages(const std::string& language, const std::string& text);

/* The text with every byte below "0" and every byte from ":" to "@" made
 * "_", fit for a form field's value. */
std::string MakeSafeName(const std::string& text);

/* Appends the pieces of the text cut at the markers: the text between
 * markers, and each marker found as a piece of its own; no empty pieces.
 * A text without markers is its one piece.  Where two markers would
 * overlap, the one that starts first counts. */
void SplitAtMarkers(const std::string& text, const std::set<std::string>& markers,
                    std::list<std::string>& pieces);

#endif
