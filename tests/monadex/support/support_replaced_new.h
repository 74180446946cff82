/*
 * The global operator new and delete, replaced for a test program that
 * makes C++ allocations fail on purpose.  support_replaced_new.cpp hands
 * every allocation to malloc, except one that the program's own hook says
 * is to fail: the throwing forms then throw std::bad_alloc, the nothrow
 * forms give a null pointer.  The program defines the hook: which
 * allocations it counts, and on which threads, is its own.
 */
#ifndef SUPPORT_REPLACED_NEW_H
#define SUPPORT_REPLACED_NEW_H

/* Whether the allocation now being made fails; called once for each. */
bool replacedNewFailsNow();

#endif
