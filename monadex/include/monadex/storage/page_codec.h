/*
 * The page codec: a database opened with a key is stored scrambled.
 *
 * Every page of the database file but the first is XORed, as 32-bit
 * little-endian words, with a keystream seeded by the page number and
 * stepped by a linear congruential generator; the (multiplier, increment)
 * pair comes from a table of four pairs derived from the key.  Page 1 stays
 * plain so that the header stays readable, and byte 60 of it (the high byte
 * of the header's user version) holds 1 as the mark of a scrambled file.
 * Page images in the rollback journal are scrambled the same way under the
 * number of the page they belong to.
 *
 * This scrambles; it is not encryption.  Keys are never logged or shown.
 *
 * The distribution's SQLite has no codec hooks, so the codec sits in a VFS
 * layer of its own ("monadex-codec", wrapping the default VFS): main-file
 * pages are known by offset and size, journal page records by the 4-byte
 * page number written or read just before them.  Files opened through the
 * layer (the connection opens plain files through it too) get no shared
 * memory and no memory mapping, so SQLite cannot put them into WAL mode or
 * read around the codec.  A scrambled file refuses "PRAGMA
 * journal_mode = WAL" (possible without shared memory in exclusive locking
 * mode), any temp_store but MEMORY, and a page_size other than its own
 * (VACUUM would copy the new size back in pieces of the old one): each
 * would put page images where the codec cannot follow them.
 *
 * A key is proved before SQLite reads a keyed file: the first shared lock
 * decodes a b-tree page that the schema names (as the file's hot journal
 * keeps it, when there is one) and refuses the file ("file is not a
 * database") unless the page header is well formed: the lock itself when
 * a hot journal lies beside the file, else every read past the plain page
 * 1 and every write.  So a wrong key never plays a crashed writer's
 * journal back, which would drop it half-applied, and never writes.  A
 * scrambled file opened without a key is refused the same way.
 *
 * Every key is parsed into state of its own file: files open side by side,
 * in any threads, each keep the key they were opened with.
 *
 * Key forms (the key is a byte string with an explicit length):
 *   87 bytes: the table itself, eight numbers as printed by "0x%08x"
 *             joined by single blanks (multiplier 0, increment 0, ...);
 *   21 bytes: two hexadecimal numbers ("%x %x") giving the 7-byte key,
 *             bytes 0-3 and 4-6, least significant byte first;
 *    7 bytes: the raw key, from which the table is derived.
 */
#ifndef PAGE_CODEC_H
#define PAGE_CODEC_H

#include <cstdint>
#include <string>

struct sqlite3;

/* Mixed with the page number into the seed of each page's keystream. */
const uint32_t CODEC_SEED_MIX = 0x6b1e07c9u;

/* The starting state of the key-table derivation from a 7-byte key is
 * c0 - m0 * CODEC_DERIVATION_CONSTANT.  It fixes the on-disk format of
 * every file scrambled under a 7-byte or 21-character key: never change
 * it. */
const uint32_t CODEC_DERIVATION_CONSTANT = 0x9e3779b9u;

/* The name under which the codec's VFS layer is registered. */
extern const char* const CODEC_VFS_NAME;

/* Four (multiplier, increment) pairs: word 2k multiplies, word 2k+1 adds.
 * A table whose word 0 is 0 holds no key. */
struct CodecKeyTable {
  uint32_t words[8];
};

/* Fills the table from a key in one of the three forms; 0 on success, 1
 * (the table untouched) for another length or text that does not yield all
 * its numbers. */
int codecParseKey(const void* key, int length, CodecKeyTable& table);

/* Whether codecParseKey would take the key, found without deriving its
 * table. */
bool codecKeyReadable(const void* key, int length);

/* Parses the key and decides whether database `index` of the handle (0
 * main, 1 temp, 2 and above attached) is scrambled; the handle must have
 * been opened through codecOpenWithKey.  For the main and temp databases a
 * table without a key (word 0 is 0), or a non-empty file whose byte 60 is
 * not 1, leaves the file plain; an empty file gets the codec.  Attached
 * databases always get it.  The key goes into state of that file alone.
 * Returns an SQLite result code. */
int codecAttach(sqlite3* db, int index, const void* key, int length);

/* codecAttach with a key already parsed into its table. */
int codecAttachTable(sqlite3* db, int index, const CodecKeyTable& table);

/* codecAttach on the main database. */
int codecSetKey(sqlite3* db, const void* key, int length);

/* Opens the file read-write, creating it when missing, through the codec's
 * VFS layer, and attaches the codec with the key.  The handle has no
 * per-call mutex (SQLITE_OPEN_NOMUTEX): one thread at a time uses it.  A key that does not
 * parse gives 1 and opens nothing (*ppDb is null).  Without a key (null or
 * length 0) the file is opened plain, and refused at its first read when
 * it is a scrambled one.  On an open failure *ppDb is the handle as SQLite
 * left it (null when it had no memory for one), and the result SQLite's. */
int codecOpenWithKey(const char* fileName, const void* key, int length, sqlite3** ppDb);

/* codecOpenWithKey with a key already parsed into its table; a null table
 * opens the file plain. */
int codecOpenWithTable(const char* fileName, const CodecKeyTable* table, sqlite3** ppDb);

/* Whether the main database of the handle was refused at its last shared
 * lock: scrambled under another key, or scrambled and opened without a
 * key.  Until the handle reads the file it answers false. */
bool codecKeyRefused(sqlite3* db);

/* Why the layer last refused a journal of the handle's main database, as
 * what follows the journal's name in a sentence ("cannot be written:
 * Permission denied" for another user's journal it could not replace,
 * "is a fifo, not a regular file"), or ""; taking it clears it. */
std::string codecTakeJournalRefusal(sqlite3* db);

/* How many journal refusals the layer has kept so far, for every handle of
 * the process: while it stays the same, no handle has a refusal to take. */
uint64_t codecJournalRefusalCount();

/* The key table of database `index` of the handle as its 87-character
 * text (all zeros for a plain database, or none), in memory from
 * sqlite3_malloc that the caller releases with sqlite3_free; null and
 * length 0 when that allocation fails. */
void codecGetKey(sqlite3* db, int index, void** key, int* length);

#endif
