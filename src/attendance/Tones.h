#pragma once

#include <QByteArray>

// Audible feedback of the time clock without sound files: a sine tone built
// on the spot as an 8 kHz, 8-bit mono WAVE image in memory.

// The image of a tone of frequency f Hz, d ms and amplitude a (0-127);
// empty for a frequency above 4800 Hz (0.6 of the sample rate).
QByteArray BuildToneImage(int frequency, int durationMs, int amplitude);

// Builds and plays one tone; returns when it has been played (at once
// without an audio device).
void PlayTone(int frequency, int durationMs, int amplitude);
void PlaySuccessTone();
void PlayErrorTone();
void PlayClickTone();
