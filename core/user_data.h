// The record of one user slot, and the fixed sizes the tracking works with.
#pragma once

constexpr int kMaxUsers = 16;  // slot k holds user id k + 1 (label value k + 1)
constexpr int kMapWidth = 640;
constexpr int kMapHeight = 480;
constexpr int kMapPixels = kMapWidth * kMapHeight;

struct UserData {
  bool present = false;
  int cx = 0;  // centroid column, row and depth (mm), rounded down
  int cy = 0;
  int cz = 0;
  int left = 0;  // smallest and largest column
  int right = 0;
  int top = 0;  // smallest and largest row
  int bottom = 0;
};
