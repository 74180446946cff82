/*
 * The configuration document as JSON text, ready to be stored in the
 * language database's db object.
 *
 * The program's JSON reader delivers the elements of a list in the reverse
 * of their order in the text, so every list is written last element first:
 * read back, each comes out in the author's order.  Members of an object
 * come out in byte-wise order of their names whatever order they are
 * written in.  The text holds integers only, raw UTF-8 (no \u escapes), one
 * image, lemma or string per line, and is the same for the same document.
 */
#ifndef DOCUMENT_WRITER_H
#define DOCUMENT_WRITER_H

#include <string>

#include "language_document.h"

std::string writeDocument(const LanguageDocument& document);

/* A JSON string literal: the text in double quotes, with double quotes,
 * backslashes and control characters escaped. */
std::string jsonString(const std::string& text);

#endif
