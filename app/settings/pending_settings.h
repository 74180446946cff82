/*
 * The values the settings store keeps while another process holds the
 * settings file's lock (StoreSettingSoon, settings_store.h), and the
 * timer that tries them again.
 *
 * One value is kept per entry, the latest: a later value for the entry
 * replaces it, and a value stored at once takes it away, so that an
 * earlier value never lands after a later one.  The timer runs on the
 * toolkit's event loop while a value is kept: every kRetryMs it tries each
 * value once, never waiting for the lock, until the value is written,
 * fails otherwise, or has been kept as long as a write waits for the lock
 * (kLockWaitMs, settings_file.h); then it is dropped and said, as such a
 * write says it, and the program goes on with the file's value.
 * FinishPendingSettings (settings_store.h) gives each value still kept a
 * last try.  Entries are named by their full path, "/Options/PlaySounds".
 */
#ifndef PENDING_SETTINGS_H
#define PENDING_SETTINGS_H

#include <string>

/* How often a kept value is tried again. */
extern const int kRetryMs; /* 100 */

/* Keeps the value for the entry, in place of one kept before. */
void KeepPendingSetting(const std::string& path, const std::string& value);

/* The value kept for the entry; false when none is. */
bool FindPendingSetting(const std::string& path, std::string& value);

/* Takes away the value kept for the entry, if one is. */
void ForgetPendingSetting(const std::string& path);

#endif
