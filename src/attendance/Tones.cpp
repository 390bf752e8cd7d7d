/*
 * Builds sine tones as complete WAVE images in memory and hands them to SoundOutput. The three
 * named tones differ only in the frequency, duration and amplitude they pass to PlayTone, which
 * skips playback when BuildToneImage returns an empty image.
 */
#include "attendance/Tones.h"

#include "platform/SoundOutput.h"

#include <QtEndian>

#include <cmath>

namespace {

constexpr int SampleRate = 8000;

void putU32(QByteArray &image, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    image.append(bytes, 4);
}

void putU16(QByteArray &image, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    image.append(bytes, 2);
}

} // namespace

QByteArray BuildToneImage(int frequency, int durationMs, int amplitude)
{
    if (frequency > SampleRate * 6 / 10)
        return QByteArray();
    // 120 ms give 960 samples; the 64-bit product cannot overflow, and a negative duration gives a
    // header without samples.
    const int n = std::max(0, int(qint64(durationMs) * SampleRate / 1000));
    const int a = std::clamp(amplitude, 0, 127);
    QByteArray image;
    image.reserve(46 + n);
    image.append("RIFF", 4);
    // The RIFF size leaves out its own 8 leading bytes: 4 for "WAVE", 26 for the format chunk, 8
    // for the data header, plus n.
    putU32(image, quint32(38 + n));
    image.append("WAVE", 4);
    image.append("fmt ", 4);
    putU32(image, 18);
    putU16(image, 1); // PCM
    putU16(image, 1); // one channel
    putU32(image, SampleRate); // samples per second
    putU32(image, SampleRate); // bytes per second
    putU16(image, 1); // block align
    putU16(image, 8); // bits per sample
    putU16(image, 0); // no extra format bytes
    image.append("data", 4);
    putU32(image, quint32(n));
    const long double twoPi = 2.0L * 3.14159265358979323846264338327950288L;
    for (int i = 0; i < n; ++i) {
        const long double value = std::sin(twoPi * frequency * i / SampleRate) * a;
        // 8-bit WAVE samples are unsigned, so the sine is shifted to a middle of 127; amplitude 60
        // spans 67 to 187, and the limit of 127 keeps the range within 0 to 254.
        image.append(char(quint8(int(std::trunc(value)) + 127)));
    }
    return image;
}

void PlayTone(int frequency, int durationMs, int amplitude)
{
    const QByteArray image = BuildToneImage(frequency, durationMs, amplitude);
    if (!image.isEmpty())
        SoundOutput::playWave(image);
}

void PlaySuccessTone()
{
    PlayTone(1000, 120, 60);
}

void PlayErrorTone()
{
    PlayTone(40, 700, 100);
}

void PlayClickTone()
{
    PlayTone(4250, 30, 50);
}
