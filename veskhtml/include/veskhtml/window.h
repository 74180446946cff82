// The window under the name the program includes it by; the widget's own
// code includes "veskhtml/window/window.h".
#ifndef VESKHTML_PROGRAM_WINDOW_H
#define VESKHTML_PROGRAM_WINDOW_H

#include "veskhtml/window/window.h"

#endif
