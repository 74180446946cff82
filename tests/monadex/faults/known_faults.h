/*
 * Faults the failure sweep (fault_sweep.h) finds that lie in the
 * connection's bookkeeping of a transaction, the execution driver's
 * handling of a failure between statements, and the texts of failures,
 * which are being mended on a branch of their own.  A point whose every
 * fault is listed here for its kind and column is said as known and does
 * not fail the sweep; any other fault does.  The list goes when that
 * branch lands: the sweep then fails at every point it still holds.
 */
#ifndef KNOWN_FAULTS_H
#define KNOWN_FAULTS_H

#include <string>

/* The faults of the text (one a line; lines set off below one belong to
 * it, and "The program said:" ends them) that no entry lists for the kind
 * and column; empty when every one is known. */
std::string faultsNotKnown(const std::string& kind, const std::string& column,
                           const std::string& faults);

#endif
