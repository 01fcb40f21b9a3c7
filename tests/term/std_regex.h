// <regex>, without the uninitialised-member warnings that GCC 12 reports from
// inside it when the sanitizers are on (a known false report).
#pragma once

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
