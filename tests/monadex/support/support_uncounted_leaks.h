/*
 * Runs whose leaks are not counted: what a statement that threw held
 * through plain pointers (the values a failed grammar rule had not yet
 * handed on) is not freed, by design, and LeakSanitizer is told to look
 * away between UNCOUNTED_LEAKS_BEGIN and UNCOUNTED_LEAKS_END.  Without the
 * sanitizer both do nothing.
 */
#ifndef SUPPORT_UNCOUNTED_LEAKS_H
#define SUPPORT_UNCOUNTED_LEAKS_H

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define UNCOUNTED_LEAKS_BEGIN() __lsan_disable()
#define UNCOUNTED_LEAKS_END() __lsan_enable()
#else
#define UNCOUNTED_LEAKS_BEGIN()
#define UNCOUNTED_LEAKS_END()
#endif

#endif
