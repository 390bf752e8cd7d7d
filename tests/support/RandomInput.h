#pragma once

#include <QByteArray>
#include <QDate>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <random>
#include <thread>

// Random inputs for robustness tests: a fixed seed, so a failure repeats,
// and a mix of what users type, what files hold and what corrupt data
// looks like (ASCII, full-width and half-width characters, signs and
// separators, huge and tiny numbers, NaN and infinity texts, empty and very
// long texts, lone surrogates).
class RandomInput
{
public:
    explicit RandomInput(unsigned seed) : m_engine(seed) {}

    int intIn(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_engine); }
    bool chance(int percent) { return intIn(0, 99) < percent; }
    template<typename T> const T &pick(std::initializer_list<T> items)
    {
        return items.begin()[intIn(0, int(items.size()) - 1)];
    }

    // Any int, the extremes and small values more often.
    int anyInt()
    {
        switch (intIn(0, 5)) {
        case 0:
            return pick({0, 1, -1, std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), 24, 60, 99});
        case 1:
            return intIn(-100, 200);
        case 2:
            return intIn(-2, 2);
        default:
            return std::uniform_int_distribution<int>(std::numeric_limits<int>::min(),
                                                      std::numeric_limits<int>::max())(m_engine);
        }
    }

    // Any long double: ordinary hours and money, huge, tiny, NaN, infinities.
    long double anyNumber()
    {
        switch (intIn(0, 7)) {
        case 0:
            return pick<long double>({0.0L, -0.0L, std::numeric_limits<long double>::quiet_NaN(),
                                      std::numeric_limits<long double>::infinity(),
                                      -std::numeric_limits<long double>::infinity(),
                                      std::numeric_limits<long double>::max(), -std::numeric_limits<long double>::max(),
                                      std::numeric_limits<long double>::denorm_min(),
                                      std::numeric_limits<long double>::min(), 0.5L, -0.5L, 1e30L, -1e30L, 1e15L,
                                      9.9999999999999999e14L, 2147483648.0L, 9.2233720368547758e18L});
        case 1:
            return std::ldexp(std::uniform_real_distribution<long double>(-1, 1)(m_engine), intIn(-16440, 16383));
        case 2:
            return std::ldexp(std::uniform_real_distribution<long double>(-1, 1)(m_engine), intIn(-60, 120));
        case 3:
            return intIn(-100000, 100000) / 100.0L;
        case 4:
            return intIn(-400, 400) / 4.0L;
        default:
            return std::uniform_real_distribution<long double>(-50, 50)(m_engine);
        }
    }

    QDate anyDate()
    {
        switch (intIn(0, 4)) {
        case 0:
            return QDate();
        case 1:
            return pick({QDate(1, 1, 1), QDate(1, 12, 31), QDate(9999, 12, 31), QDate(9999, 1, 1), QDate(-1, 12, 31),
                         QDate(1868, 1, 1), QDate(1948, 7, 20), QDate(2019, 4, 30), QDate(2019, 5, 1),
                         QDate(2100, 3, 20), QDate(2000, 2, 29)});
        case 2:
            return QDate(1, 1, 1).addDays(intIn(0, 3652058));
        default:
            return QDate(1900, 1, 1).addDays(intIn(0, 80000));
        }
    }

    // A text of pieces from the given alphabet of pieces, and of any kind now
    // and then.
    QString textOf(const QStringList &pieces, int maxPieces = 12)
    {
        if (chance(4))
            return QString();
        if (chance(2))
            return longText(pieces);
        QString text;
        const int n = intIn(1, maxPieces);
        for (int i = 0; i < n; ++i)
            text += chance(85) ? pieces.at(intIn(0, int(pieces.size()) - 1)) : anyPiece();
        return text;
    }

    // A text of anything.
    QString anyText(int maxPieces = 12) { return textOf(commonPieces(), maxPieces); }

    QByteArray anyBytes(int maxSize = 200)
    {
        QByteArray bytes;
        const int n = chance(3) ? intIn(2000, 20000) : intIn(0, maxSize);
        bytes.reserve(n);
        for (int i = 0; i < n; ++i) {
            switch (intIn(0, 3)) {
            case 0: // a lead byte of a double-byte CP932 character
                bytes.append(char(pick({0x81, 0x82, 0x83, 0x88, 0x9F, 0xE0, 0xEA, 0xFC, 0xF0, 0x80, 0xA0, 0xFD})));
                break;
            case 1:
                bytes.append(char(intIn(0x20, 0x7E)));
                break;
            default:
                bytes.append(char(intIn(0, 255)));
            }
        }
        return bytes;
    }

    static const QStringList &commonPieces()
    {
        static const QStringList pieces = {
            "0", "1", "9", "12", "59", "60", "99", "100", "2460", "905", "*", ":", ".", ",", ";", "-", "+", " ",
            "\t", "\r\n", "\n", "'", "\"", "%", "#", "$", "e", "E", "E+", "e-", "x", "0x", "1e30", "-1e30", "1e-30",
            "1e4000", "-1e4932", "1e-4950", "1e308", "nan", "NaN", "inf", "-INF", "infinity", "2147483647",
            "2147483648", "-2147483649", "9223372036854775807", "-9223372036854775808", "18446744073709551616",
            "99999999999999999999999", "0.25", "8:00", "*1:05", "24:00", "23:59",
            // full-width digits, signs and separators, half-width katakana
            "０", "１２", "９", "：", "．", "，", "－", "＋", "＊", "　", "ｱ", "ﾊﾟ", "ｰ", "ﾞ", "ｶﾞ",
            // full-width text
            "時間", "有給", "ア", "漢字", "①", "～", "\u00A5", "\u00A0",
            // outside the BMP, lone surrogates, a replacement character
            "\U0001F600", QString(QChar(0xD800)), QString(QChar(0xDC00)), "\uFFFD", QString(QChar(0)),
        };
        return pieces;
    }

private:
    QString anyPiece()
    {
        switch (intIn(0, 3)) {
        case 0:
            return QString(QChar(char16_t(intIn(0x20, 0x7E))));
        case 1:
            return QString(QChar(char16_t(intIn(0, 0x1F))));
        case 2:
            return QString(QChar(char16_t(intIn(0xFF01, 0xFF9F))));
        default:
            return QString(QChar(char16_t(intIn(0x80, 0xFFFF))));
        }
    }

    QString longText(const QStringList &pieces)
    {
        QString text;
        const int n = intIn(1000, 6000);
        const QString piece = pieces.at(intIn(0, int(pieces.size()) - 1));
        for (int i = 0; i < n; ++i)
            text += chance(90) ? piece : pieces.at(intIn(0, int(pieces.size()) - 1));
        return text;
    }

    std::mt19937 m_engine;
};

// Aborts the test program, naming the input, when one input takes longer
// than the budget: a hang becomes a failure that says what hung. Each input
// is announced with start(); the watchdog also reports the whole run's time.
class HangWatch
{
public:
    explicit HangWatch(const char *family, int perInputSeconds = 20)
        : m_family(family), m_budget(perInputSeconds), m_thread([this] { watch(); })
    {
        m_total.start();
    }
    ~HangWatch()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    void start(const QString &input)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_input = input.left(300);
        m_since = std::chrono::steady_clock::now();
    }

    qint64 elapsedMs() const { return m_total.elapsed(); }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_done) {
            m_wake.wait_for(lock, std::chrono::milliseconds(200));
            if (!m_done && std::chrono::steady_clock::now() - m_since > std::chrono::seconds(m_budget)) {
                std::fprintf(stderr, "%s: no result after %d s for input \"%s\"\n", m_family, m_budget,
                             m_input.toUtf8().constData());
                std::fflush(stderr);
                std::abort();
            }
        }
    }

    const char *m_family;
    const int m_budget;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    QString m_input;
    std::chrono::steady_clock::time_point m_since = std::chrono::steady_clock::now();
    QElapsedTimer m_total;
    std::thread m_thread;
};

// Generous: a robustness run, not a speed test; sanitizer builds are slow.
constexpr qint64 RobustnessRunBudgetMs = 120000;
