// The result sounds kestrel-tones makes at build time, read back as the inspector's player would:
// a plain PCM WAV, short, free of clicks and clipping, and each with its own shape.
#include <QFile>
#include <QtEndian>
#include <QtTest>

#include <cmath>

namespace {

struct Wav
{
    QString error;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    QVector<double> samples; // -1..1
};

// Only the canonical 44-byte layout passes: RIFF, a 16-byte PCM fmt chunk, then a data chunk
// running to the end of the file. Samples are always decoded as signed 16-bit little-endian,
// whatever the bits field says, and divided by 32768 so -32768 becomes -1.0.
Wav readWav(const QString& path)
{
    Wav wav;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        wav.error = "cannot open " + path;
        return wav;
    }
    const QByteArray b = file.readAll();
    // These lambdas are first called after the 44-byte size check, so header offsets up to 43 are
    // inside the buffer.
    auto u16 = [&](int at) { return int(qFromLittleEndian<quint16>(b.constData() + at)); };
    auto u32 = [&](int at) { return qint64(qFromLittleEndian<quint32>(b.constData() + at)); };
    if (b.size() < 44 || b.left(4) != "RIFF" || b.mid(8, 8) != "WAVEfmt ") {
        wav.error = "not a RIFF WAVE file with fmt first";
        return wav;
    }
    // The RIFF size leaves out the 8 bytes of the id and the size field itself.
    if (u32(4) != b.size() - 8) {
        wav.error = QString("RIFF size %1 for a file of %2 bytes").arg(u32(4)).arg(b.size());
        return wav;
    }
    if (u32(16) != 16 || u16(20) != 1) {
        wav.error = "fmt is not plain PCM";
        return wav;
    }
    wav.channels = u16(22);
    wav.rate = int(u32(24));
    wav.bits = u16(34);
    // For example, 44100 Hz mono 16-bit needs a byte rate of 88200 and a block alignment of 2.
    if (u32(28) != qint64(wav.rate) * wav.channels * wav.bits / 8 || u16(32) != wav.channels * wav.bits / 8) {
        wav.error = "byte rate or block alignment disagrees with the format";
        return wav;
    }
    if (b.mid(36, 4) != "data" || u32(40) != b.size() - 44) {
        wav.error = "data chunk missing or its size wrong";
        return wav;
    }
    // The at + 1 bound drops a trailing odd byte rather than reading half a sample.
    for (int at = 44; at + 1 < b.size(); at += 2)
        wav.samples.append(qFromLittleEndian<qint16>(b.constData() + at) / 32768.0);
    return wav;
}

struct Burst
{
    int first;
    int last;
};

// Stretches of sound separated by at least 30 ms of near silence (5 ms windows).
QVector<Burst> bursts(const Wav& wav)
{
    // At 44100 Hz a window is 220 samples; samples after the last whole window are never examined.
    const int window = wav.rate / 200;
    QVector<Burst> found;
    // Starting this high makes the first loud window always open a new burst, so found.last() is
    // never reached while found is empty.
    int quiet = wav.rate; // windows of silence so far: the file starts after a long one
    for (int start = 0; start + window <= wav.samples.size(); start += window) {
        double energy = 0;
        for (int i = start; i < start + window; ++i)
            energy += wav.samples[i] * wav.samples[i];
        // A window counts as sound when its RMS exceeds 0.02.
        if (std::sqrt(energy / window) > 0.02) {
            // At 44100 Hz the gap threshold is 1323 samples, so 7 quiet windows (1540) split
            // bursts but 6 (1320) merge into the previous one.
            if (quiet * window >= wav.rate * 30 / 1000)
                found.append({start, start + window});
            else
                found.last().last = start + window;
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return found;
}

// The fundamental from zero crossings: every tone here crosses zero twice a period.
double pitch(const Wav& wav, int first, int last)
{
    int crossings = 0;
    for (int i = first + 1; i < last; ++i)
        if ((wav.samples[i - 1] < 0) != (wav.samples[i] < 0))
            ++crossings;
    // Half the crossings gives periods, divided by the span in seconds: 100 crossings over 0.05 s
    // gives 1000 Hz.
    return crossings / 2.0 / (double(last - first) / wav.rate);
}

} // namespace

class TestTones : public QObject
{
    Q_OBJECT
private slots:
    void sounds_data();
    void sounds();
};

// Each row gives the expected burst count, a pitch range that must hold at both the start and the
// end, and whether the pitch must rise by over 30% or stay within 5%.
void TestTones::sounds_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("burstCount");
    QTest::addColumn<double>("lowestHz");
    QTest::addColumn<double>("highestHz");
    QTest::addColumn<bool>("rising");
    // A bright chime going up; two low buzzes of the same pitch.
    QTest::newRow("valid") << "Valid.wav" << 1 << 800.0 << 2000.0 << true;
    QTest::newRow("invalid") << "Invalid.wav" << 2 << 150.0 << 400.0 << false;
}

void TestTones::sounds()
{
    QFETCH(QString, file);
    QFETCH(int, burstCount);
    QFETCH(double, lowestHz);
    QFETCH(double, highestHz);
    QFETCH(bool, rising);

    const Wav wav = readWav(QStringLiteral(KESTREL_BINARY_DIR "/sounds/") + file);
    QVERIFY2(wav.error.isEmpty(), qPrintable(wav.error));
    QCOMPARE(wav.channels, 1);
    QCOMPARE(wav.bits, 16);
    QVERIFY(wav.rate >= 22050);
    // With one channel, each sample is one frame, so sample count over rate is the duration.
    const double seconds = double(wav.samples.size()) / wav.rate;
    QVERIFY2(seconds >= 0.2 && seconds <= 0.8, qPrintable(QString::number(seconds)));

    double peak = 0;
    for (double s : wav.samples)
        peak = std::max(peak, std::abs(s));
    // Staying under 0.99 keeps headroom below full scale, where clipping would show.
    QVERIFY2(peak >= 0.3 && peak < 0.99, qPrintable(QString("peak %1").arg(peak)));
    // Starting or stopping away from zero is an audible click.
    QVERIFY(std::abs(wav.samples.first()) < 0.01);
    QVERIFY(std::abs(wav.samples.last()) < 0.01);

    const QVector<Burst> found = bursts(wav);
    QCOMPARE(found.size(), burstCount);
    const Burst& head = found.first();
    const Burst& tail = found.last();
    // The quarter-length comes from the first burst and is reused at the end of the last burst;
    // with one burst, head and tail are the same.
    const int quarter = (head.last - head.first) / 4;
    const double start = pitch(wav, head.first, head.first + quarter);
    const double end = pitch(wav, tail.last - quarter, tail.last);
    const QString pitches = QString("%1 Hz at the start, %2 Hz at the end").arg(start).arg(end);
    QVERIFY2(start >= lowestHz && start <= highestHz, qPrintable(pitches));
    QVERIFY2(end >= lowestHz && end <= highestHz, qPrintable(pitches));
    if (rising)
        QVERIFY2(end > start * 1.3, qPrintable(pitches));
    else
        QVERIFY2(std::abs(end - start) < start * 0.05, qPrintable(pitches));
}

QTEST_GUILESS_MAIN(TestTones)
#include "tst_tones.moc"
