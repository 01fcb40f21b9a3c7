// Reporters of the sensor library's statuses.
#pragma once

#include <XnTypes.h>

// Status 0: nothing. Otherwise prints "FAILURE: <step> - <status text>", then
// the explanation (if any) on standard error, and ends the process with exit
// status 1 (a failed bring-up is a failure to the shell); exit hooks registered
// so far run.
void fail_on_status(XnStatus status, const char* step, const char* explanation = nullptr);

// Status 0: false, nothing printed. Otherwise prints
// "WARNING: <step> - <status text>" when standard output can take it at once
// (print_if_ready), and returns true.
bool warn_on_status(XnStatus status, const char* step);
