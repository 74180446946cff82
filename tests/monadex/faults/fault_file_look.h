/*
 * A database file as the fault sweep (fault_sweep.h) looks at it from
 * outside the environment that wrote it: through a connection of its own
 * (which plays back a journal left hot, as any next user would), by its
 * change counter, and as bytes copied in and out.
 */
#ifndef FAULT_FILE_LOOK_H
#define FAULT_FILE_LOOK_H

#include <cstdint>
#include <string>

/* What another connection finds in a file: whether it may take the write
 * lock at once (none is held), what the file holds (its catalogue and
 * every table's rows, sorted: equal exactly when nothing in it changed;
 * "(none)" when there is no file), and whether it passes the library's
 * integrity check. */
struct FileSeen {
  bool locked = false;
  bool whole = true;
  std::string held = "(none)";
};

FileSeen lookAtFile(const std::string& path, const std::string& key);

/* The file's change counter, which every commit moves (0 when there is
 * none to read). */
uint32_t changeCounter(const std::string& path);

/* The lines one file's holding has and the other's lacks, a few of each. */
std::string differences(const std::string& expected, const std::string& found);

bool fileExists(const std::string& path);
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

#endif
