/*
 * Parts of speech: which part of speech a tag string belongs to, by a
 * fixed table per language.
 *
 * Every operation on tag strings starts here, because the part of speech
 * chooses the layout of the rest of the tag and the name that describes
 * it.  The table is the program's own, not the configuration document's:
 * for each language an ordered list of probes (":" and the first
 * characters of a tag), each naming a part-of-speech code.  The first
 * probe found anywhere in the text decides, so for a text that holds
 * several tags the table's order wins, not the order in the text.
 */
#ifndef PARTS_OF_SPEECH_H
#define PARTS_OF_SPEECH_H

#include <string>

/* The part-of-speech code of the tag (with its leading ":") or of an
 * image's whole tags text.  Raises TagsException for a language outside
 * the table ("Could not recognize language " + language) and when no probe
 * of the language occurs. */
std::string getPosFromTags(const std::string& language, const std::string& tags);

#endif
