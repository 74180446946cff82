/*
 * base64 text (the standard alphabet, "=" padding) for images stored in the
 * language database and for rendered word images.
 */
#ifndef BASE64_H
#define BASE64_H

#include <cstddef>
#include <string>

/* The text of count bytes, in lines of 72 characters; it always ends with a
 * line feed, and with two when its last line is full. */
std::string base64Encode(const unsigned char* bytes, size_t count);

/* Decodes text into a buffer from malloc() that the caller releases with
 * free().  White space, control characters and bytes of 0x80 and above are
 * skipped; decoding stops after a group padded with "=".  bytes is set
 * before anything is decoded and count follows every group written, so both
 * are valid also when a MonadexException reports an illegal character or a
 * text that ends inside a group. */
void base64Decode(const std::string& text, unsigned char*& bytes, size_t& count);

#endif
