#pragma once

// Window modes for ofSetupOpenGL.
enum ofWindowMode { OF_WINDOW = 0, OF_FULLSCREEN = 1 };

// Pixel layouts of ofImage.
enum ofImageType { OF_IMAGE_GRAYSCALE = 0 };
