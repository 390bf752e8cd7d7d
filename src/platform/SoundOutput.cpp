#include "platform/SoundOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QtEndian>

#include <memory>
#include <thread>
#include <utility>

#ifdef BEROTRIM_LAZY_MULTIMEDIA
extern "C" void berotrim_lazy_multimedia_load();
#endif

namespace {

// The worker: owns the audio sink on its own thread, so the GUI thread is
// never re-entered while a tone plays.
class SoundWorker : public QObject
{
    Q_OBJECT

public:
    // `done` is shared: a caller that stopped waiting may be gone when the
    // sink reports its end.
    void play(const QByteArray &samples, int rate, const std::shared_ptr<QSemaphore> &done)
    {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) {
            done->release();
            return;
        }
        QAudioFormat format;
        format.setSampleRate(rate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::UInt8);
        if (!device.isFormatSupported(format)) {
            done->release();
            return;
        }
        m_sink.reset();
        m_buffer = std::make_unique<QBuffer>();
        m_buffer->setData(samples);
        m_buffer->open(QIODevice::ReadOnly);
        m_sink = std::make_unique<QAudioSink>(device, format);
        m_done = done;
        // By the signal's name: the multimedia library is loaded after the
        // start, and the program holds none of its class data to connect by.
        QObject::connect(m_sink.get(), SIGNAL(stateChanged(QAudio::State)), this, SLOT(sinkStateChanged()));
        m_sink->start(m_buffer.get());
    }

private slots:
    // Delivered at once on this thread, so the sink's state is the one the
    // signal carries.
    void sinkStateChanged()
    {
        const QAudio::State state = m_sink ? m_sink->state() : QAudio::StoppedState;
        if (state != QAudio::IdleState && state != QAudio::StoppedState)
            return;
        if (m_sink)
            m_sink->disconnect();
        if (const std::shared_ptr<QSemaphore> done = std::exchange(m_done, nullptr))
            done->release();
    }

private:
    std::unique_ptr<QBuffer> m_buffer;
    std::unique_ptr<QAudioSink> m_sink;
    // Held until released: the caller may have stopped waiting.
    std::shared_ptr<QSemaphore> m_done;
};

struct Output
{
    QMutex mutex;
    QThread *thread = nullptr;
    SoundWorker *worker = nullptr;
    std::function<void(const QByteArray &)> recorder;
    bool deviceChecked = false;
    bool hasDevice = false;
    // Loads the multimedia library ahead of the first tone.
    std::thread loader;

    ~Output()
    {
        if (loader.joinable())
            loader.join();
    }
};

Output &output()
{
    static Output o;
    return o;
}

bool readWave(const QByteArray &wave, QByteArray &samples, int &rate)
{
    if (wave.size() < 46 || !wave.startsWith("RIFF") || wave.mid(8, 4) != "WAVE")
        return false;
    const auto *bytes = reinterpret_cast<const uchar *>(wave.constData());
    if (qFromLittleEndian<quint16>(bytes + 20) != 1 || qFromLittleEndian<quint16>(bytes + 22) != 1
        || qFromLittleEndian<quint16>(bytes + 34) != 8)
        return false;
    rate = int(qFromLittleEndian<quint32>(bytes + 24));
    const quint32 formatSize = qFromLittleEndian<quint32>(bytes + 16);
    const qsizetype dataAt = 20 + qsizetype(formatSize);
    if (dataAt + 8 > wave.size() || wave.mid(dataAt, 4) != "data" || rate <= 0)
        return false;
    const quint32 n = qFromLittleEndian<quint32>(bytes + dataAt + 4);
    samples = wave.mid(dataAt + 8, qsizetype(std::min<quint64>(n, quint64(wave.size() - dataAt - 8))));
    return true;
}

} // namespace

bool SoundOutput::playWave(const QByteArray &wave)
{
    Output &o = output();
    std::function<void(const QByteArray &)> recorder;
    {
        QMutexLocker lock(&o.mutex);
        recorder = o.recorder;
    }
    if (recorder)
        recorder(wave);
    QByteArray samples;
    int rate = 0;
    if (!readWave(wave, samples, rate) || samples.isEmpty())
        return false;
    QMutexLocker lock(&o.mutex);
    if (!o.deviceChecked) {
        o.deviceChecked = true;
        o.hasDevice = !QMediaDevices::defaultAudioOutput().isNull();
    }
    if (!o.hasDevice || !QCoreApplication::instance())
        return false;
    if (!o.thread) {
        o.thread = new QThread;
        o.thread->setObjectName(QStringLiteral("SoundOutput"));
        o.worker = new SoundWorker;
        o.worker->moveToThread(o.thread);
        o.thread->start();
    }
    auto done = std::make_shared<QSemaphore>();
    SoundWorker *worker = o.worker;
    QMetaObject::invokeMethod(
        worker, [worker, samples, rate, done] { worker->play(samples, rate, done); }, Qt::QueuedConnection);
    lock.unlock();
    const int lengthMs = int(qint64(samples.size()) * 1000 / rate);
    return done->tryAcquire(1, lengthMs + 300);
}

void SoundOutput::setRecorder(std::function<void(const QByteArray &)> recorder)
{
    QMutexLocker lock(&output().mutex);
    output().recorder = std::move(recorder);
}

void SoundOutput::loadInBackground()
{
#ifdef BEROTRIM_LAZY_MULTIMEDIA
    Output &o = output();
    QMutexLocker lock(&o.mutex);
    if (!o.loader.joinable())
        o.loader = std::thread([] { berotrim_lazy_multimedia_load(); });
#endif
}

void SoundOutput::shutdown()
{
    Output &o = output();
    QMutexLocker lock(&o.mutex);
    if (o.loader.joinable())
        o.loader.join();
    if (!o.thread)
        return;
    o.thread->quit();
    o.thread->wait();
    // The thread has ended: its worker (and the sink) can go from here.
    delete o.worker;
    delete o.thread;
    o.thread = nullptr;
    o.worker = nullptr;
}

#include "SoundOutput.moc"
