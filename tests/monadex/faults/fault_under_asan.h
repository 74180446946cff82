/*
 * Whether the fault programs are built with AddressSanitizer, under g++
 * (which says so by a macro) or clang++ (which says so as a feature):
 * FAULTS_UNDER_ASAN is defined then.  The fault sweep and the injection
 * layer use the sanitizer's leak check and death callback only there.
 */
#ifndef FAULT_UNDER_ASAN_H
#define FAULT_UNDER_ASAN_H

#if defined(__SANITIZE_ADDRESS__)
#define FAULTS_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FAULTS_UNDER_ASAN 1
#endif
#endif

#endif
