#pragma once

#include <QByteArray>

#include <functional>

// Plays in-memory WAVE images (PCM, 8-bit unsigned, mono, any rate) on the
// machine's default audio output. The sound runs on a worker thread of its
// own; the caller waits until it has ended, at most its length plus a short
// margin. Without an audio device, or for an image that is no such WAVE,
// it returns at once.
namespace SoundOutput {

// True when the image was played to its end within the time allowed.
bool playWave(const QByteArray &wave);

// Tests see every image handed to the output (nullptr: none).
void setRecorder(std::function<void(const QByteArray &)> recorder);

// Loads the audio libraries on a worker thread, so that the first tone
// finds them loaded (a tone asked for while they load waits for them). The
// program calls it right after its first frame.
void loadInBackground();

// Stops the worker (the program calls it before it ends).
void shutdown();

} // namespace SoundOutput
