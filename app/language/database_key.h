/*
 * The database key: the key under which the pages of the language
 * database are scrambled on disk.
 *
 * It scrambles; it is no secret: every copy of the program carries it.
 * The program takes it from the settings store, group "/Data/", entry
 * "DatabaseKey", as a 21-character text: two hexadecimal numbers joined by
 * one blank, "0x%08x 0x%08x", the first giving key bytes 0 to 3 and the
 * second bytes 4 to 6, least significant byte first.  Without that entry,
 * or with a text that is no such key, it uses kDefaultDatabaseKey, the key
 * with which the build makes the bundled database (the database builder
 * links this same definition).
 *
 * The key goes to the engine and nowhere else: it is never logged, never
 * shown and never written, not even back to the settings store.
 */
#ifndef DATABASE_KEY_H
#define DATABASE_KEY_H

#include <string>

/* The settings entry that holds the key. */
extern const char kDatabaseKeyGroup[]; /* "/Data/" */
extern const char kDatabaseKeyEntry[]; /* "DatabaseKey" */

/* The key of the bundled database, in the 21-character form. */
extern const char kDefaultDatabaseKey[];

/* The key to open the language database with: the settings entry when it
 * holds a key in the 21-character form, else kDefaultDatabaseKey.  Reads
 * the settings file as it is now (settings_store.h). */
std::string readDatabaseKey();

#endif
