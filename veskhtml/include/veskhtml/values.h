// The value functions under the name the program includes them by; the
// widget's own code includes "veskhtml/reader/values.h".
#ifndef VESKHTML_PROGRAM_VALUES_H
#define VESKHTML_PROGRAM_VALUES_H

#include "veskhtml/reader/values.h"

#endif
