#pragma once
// The about box's picture: a few seconds of the project's synthetic ECG on a
// millimetre grid under the product's name, drawn by the build.

#include "platform/JpegDecoder.h"

inline constexpr int kAboutPictureWidth = 180;
inline constexpr int kAboutPictureHeight = 300;

DecodedPicture drawAboutPicture();
