// How crowdscope-term ends: on an end signal (core/end_signals.h), which also
// puts the terminal back before every end that skips the shutdown, or when
// standard output's reader has gone, which ends the program the same way.
#pragma once

#include "core/end_signals.h"

// Installs the end handlers (core/end_signals.h) with the terminal's restore.
void install_end_handlers();

// Whether the program is to end: an end signal came, or standard output's
// reader has gone.
bool end_requested();
