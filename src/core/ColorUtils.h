#pragma once

#include "core/WinColors.h"

#include <QDate>

// Colour blending and the few numeric helpers the screens share for their
// look. None keeps state.

// Per channel c1 + (c2 - c1) * Factor / 255, rounded to the nearest integer;
// Factor 0 gives Color1, 255 gives Color2. System colours are resolved first.
TColor BlendColor(int Factor, TColor Color1, TColor Color2);

// Text colour of a date: red for a national holiday and for a Sunday, blue
// for a Saturday, black otherwise.
TColor GetDayColor(const QDate &ADate);

// A / B * 100 rounded half away from zero; 0 when B is 0 or the result is
// not a finite number.
long double Percentage(long double A, long double B);

// Fits an image of the given size into the box keeping its aspect ratio,
// centred or at the box's origin. False (values unchanged) when the box or the
// image is empty.
bool FitImageRect(int &Left, int &Top, int &Right, int &Bottom, int ImageWidth, int ImageHeight, bool Center);
