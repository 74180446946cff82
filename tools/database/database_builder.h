/*
 * The language-database builder: a database script in, a database file
 * out, made by our own engine.
 *
 * The script (such as the generator's spanish.tql) defines the object
 * types and creates the objects; it names no database and no key.  The
 * builder creates the database under the key, in memory only, runs the
 * script in it through MonadexEnv and puts the finished file in place:
 * the file is built beside its destination and renamed when everything
 * succeeded, so a failed build never leaves a half-made database where
 * the program would open it, and an older database there stays until the
 * new one replaces it.
 *
 * The key is handed to the engine and to nothing else: no message, no
 * file and no command line carries it.
 */
#ifndef DATABASE_BUILDER_H
#define DATABASE_BUILDER_H

#include <string>

/* Makes the database at path from the script under the key; false with
 * the reason in error when the database cannot be created or the script
 * does not compile or run (the engine writes its own messages about the
 * script to the standard output). */
bool buildLanguageDatabase(const std::string& script, const std::string& path,
                           const std::string& key, std::string& error);

#endif
