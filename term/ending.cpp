/*
 * Ties the shared end-signal handling to the terminal's restore and offers one condition to poll.
 */
#include "term/ending.h"

#include "core/console.h"
#include "term/terminal.h"

void install_end_handlers() { install_end_handlers("crowdscope-term", restore_terminal_settings); }

bool end_requested() { return end_signal() != 0 || output_closed(); }
