// SIGINT is only noted by its handler; the program does the work of ending
// where it is safe to print and to shut the sensor down. Should a second SIGINT
// come before the program got there (a sensor module that never returns), the
// handler puts the terminal back and lets SIGINT end the process at once.
#pragma once

// Installs the handler for the rest of the run, and lets SIGINT through should
// the process have been started with it blocked.
void install_interrupt_handler();

// Whether SIGINT has arrived since install_interrupt_handler.
bool interrupt_requested();
