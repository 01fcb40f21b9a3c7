// The standard streams as a program needs them that runs for months, under a
// terminal, a pipe or a service manager.
#pragma once

// Opens /dev/null on whichever of descriptors 0, 1 and 2 was closed at start, so
// that no socket, file or X connection opened later takes that number and
// receives the program's output (or is read as keys).
void keep_standard_descriptors_open();

// Prints a line of the frame loop (the status line, a warning) only when
// standard output can take it at once, and flushes it: a reader that stops
// reading must not stop the tracking. Returns whether it was printed.
bool print_if_ready(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Whether a write of print_if_ready found standard output's reader gone (a
// closed pipe). Only seen with SIGPIPE ignored, else the signal ends the process.
bool output_closed();

// Whether standard output's reader has gone (a pipe closed at its far end, a
// terminal hung up), found without writing.
bool output_reader_gone();
