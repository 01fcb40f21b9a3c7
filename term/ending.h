// How crowdscope-term ends.
//
// SIGINT, SIGTERM and SIGHUP ask it to end: their handler only notes the
// signal, and the main loop does the work where it is safe to print and to shut
// the sensor down. SIGPIPE is ignored, so that a reader of standard output that
// goes away shows as a failed write (output_closed), which ends the program the
// same way.
//
// A sensor module that hangs must not trap the user: a second end signal while
// the loop has not got to the shutdown (it sits in the sensor's wait) ends the
// process at once by that signal, and an end that takes longer than
// kEndDeadlineSeconds, after the signal or after the shutdown began, ends the
// process with status 1. Once the shutdown has begun, end signals are ignored.
// Every one of these ends, and SIGQUIT and the signals of a crash, put the
// terminal back first.
#pragma once

constexpr unsigned kEndDeadlineSeconds = 5;

// Installs the handlers for the rest of the run, and lets the end signals
// through should the process have been started with them blocked.
void install_end_handlers();

// The signal that asked the program to end (SIGINT, SIGTERM or SIGHUP), or 0.
int end_signal();

// Whether the program is to end: an end signal came, or standard output's
// reader has gone.
bool end_requested();

// "SIGINT", "SIGTERM" or "SIGHUP".
const char* signal_name(int signalNumber);

// Marks the start of the shutdown: later end signals are ignored, and the
// shutdown has kEndDeadlineSeconds to finish.
void begin_shutdown();
