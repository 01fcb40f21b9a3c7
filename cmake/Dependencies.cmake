# Imported targets for the system libraries the project builds on.

# OpenNI 1.x: its headers warn under our flags, so they are SYSTEM includes.
find_library(OPENNI_LIBRARY OpenNI REQUIRED)
add_library(openni INTERFACE)
target_include_directories(openni SYSTEM INTERFACE /usr/include/ni)
target_link_libraries(openni INTERFACE ${OPENNI_LIBRARY})

# OpenNI 2 and libfreenect: the drivers behind the camera bridges.
find_library(OPENNI2_LIBRARY OpenNI2 REQUIRED)
add_library(openni2 INTERFACE)
target_include_directories(openni2 SYSTEM INTERFACE /usr/include/openni2)
target_link_libraries(openni2 INTERFACE ${OPENNI2_LIBRARY})
pkg_check_modules(FREENECT REQUIRED IMPORTED_TARGET libfreenect)

pkg_check_modules(LIBLO REQUIRED IMPORTED_TARGET liblo)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(GLUT REQUIRED IMPORTED_TARGET glut)
pkg_check_modules(YAMLCPP REQUIRED IMPORTED_TARGET yaml-cpp)
pkg_check_modules(EIGEN REQUIRED IMPORTED_TARGET eigen3)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)

find_library(OSCPACK_LIBRARY oscpack REQUIRED)
add_library(oscpack INTERFACE)
target_include_directories(oscpack SYSTEM INTERFACE /usr/include/oscpack)
target_link_libraries(oscpack INTERFACE ${OSCPACK_LIBRARY})

find_package(OpenGL REQUIRED)
find_package(X11 REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)

# Modules that OpenNI loads at run time must resolve every symbol at link time:
# a module that fails to load is skipped with only a log line.
set(CROWDSCOPE_MODULE_LINK_OPTIONS -Wl,--no-undefined)
