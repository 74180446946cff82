/*
 * TagsException: what the lookups in the language configuration, the tag
 * strings and the parts of speech raise when the document lacks what they
 * look for.
 *
 * Its text is exactly the message handed to it, with no class, file or
 * line in front: the quiz pages show it to the user as it stands.
 */
#ifndef TAGS_EXCEPTION_H
#define TAGS_EXCEPTION_H

#include "monadex/foundation/monadex_exception.h"

class TagsException : public MonadexException {
public:
  using MonadexException::MonadexException;
};

#endif
