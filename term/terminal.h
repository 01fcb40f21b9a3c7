// The terminal on standard input: non-canonical input without echo while the
// tracker runs, put back at exit and while the tracker is suspended, and a poll
// for typed keys that never blocks.
#pragma once

// Saves the settings of standard input, registers reset_terminal as an exit
// hook, then clears echo and canonical input (signal keys stay on). From then
// on a suspend (Ctrl-Z) puts the saved settings back before the program stops,
// and its continuation in the foreground clears them again. Without a terminal
// on standard input this changes nothing and the program runs on.
void raw_terminal();

// Exit hook: prints "Resetting terminal..." and puts the saved settings back.
void reset_terminal();

// Puts the saved settings back, if raw_terminal changed them, and prints
// nothing: safe inside a signal handler.
void restore_terminal_settings();

// The number of descriptors ready for reading (0 or 1) on standard input,
// without waiting; negative when the poll fails.
int key_waiting();

// One byte of standard input as 0 to 255, or -1 when no byte could be read (end
// of input or an error).
int read_key();
