// The module's entry points: OpenNI looks these up when it loads the library.
#include <XnModuleCppRegistratration.h>

XN_EXPORT_MODULE(xn::Module)
