// How the trackers end on a signal.
//
// SIGINT, SIGTERM and SIGHUP ask the program to end: their handler only notes
// the signal, and the program's loop does the work where it is safe to print
// and to shut the sensor down. SIGPIPE is ignored, so that a reader of standard
// output that goes away shows as a failed write rather than ending the process.
//
// A sensor module that hangs must not trap the user: a second end signal while
// the loop has not got to the shutdown (it sits in the sensor's wait) ends the
// process at once by that signal, and an end that takes longer than
// kEndDeadlineSeconds, after the signal or after the shutdown began, ends the
// process with status 1. Once the shutdown has begun, end signals are ignored.
#pragma once

constexpr unsigned kEndDeadlineSeconds = 5;

// Installs the handlers for the rest of the run, and lets the end signals
// through should the process have been started with them blocked. `program`
// names the program in the line of a missed deadline. `restore`, when given, is
// called before every end that skips the program's own shutdown (a second end
// signal, the deadline, and SIGQUIT and the signals of a crash, which then take
// their usual course); it must be safe to call in a signal handler.
void install_end_handlers(const char* program, void (*restore)() = nullptr);

// The signal that asked the program to end (SIGINT, SIGTERM or SIGHUP), or 0.
int end_signal();

// "SIGINT", "SIGTERM" or "SIGHUP".
const char* signal_name(int signalNumber);

// Marks the start of the shutdown: later end signals are ignored, and the
// shutdown has kEndDeadlineSeconds to finish.
void begin_shutdown();
