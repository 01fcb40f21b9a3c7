// What a failed node creation leaves the user to go on: which registered
// modules OpenNI tried and why each failed, registered module files that are
// gone, and what to check. On standard error, after the FAILURE line.
#pragma once

#include <XnTypes.h>

#include <string>

// The registry OpenNI reads: $OPEN_NI_INSTALL_PATH/var/lib/ni/modules.xml, or
// /var/lib/ni/modules.xml without the variable.
std::string module_registry_path();

// The lines for a node whose creation failed with status: the modules tried and
// why each failed (from the enumeration errors), or that none could give such a
// node, or that the one chosen failed to create it (such a module says why
// itself); one per registered module file that does not exist; then what to
// check. Each line ends with a newline.
std::string creation_report(XnProductionNodeType type, XnStatus status, const XnEnumerationErrors* errors);
