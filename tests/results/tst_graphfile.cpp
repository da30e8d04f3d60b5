/*
 * Tests how TGraphFile splits a byte stream into channels, finds channels by id and offers one
 * channel's samples to GraphSampleReader. The tests build their bytes with TWriter, load them
 * through Loaded or a device of their own, then check the channel list or read samples after
 * SelectChannel. The selected source is shared by all TGraphFile objects and outlives a test
 * function, so cleanup drops it after each one. Samples can be read only after a successful
 * SelectChannel; once a selection is refused or the selected file's buffer goes away, the reader
 * gives 0.
 */
#include "graphfile.h"
#include "graphfilewriter.h"
#include "tempprogramdir.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTest>

#include <functional>
#include <memory>

namespace {
using TWriter = TGraphFileWriter;

// The local buffer is gone on return, so the file must hold the bytes itself. Loading also parses,
// which is why callers can use Channels straight away. The result of LoadFromDevice is not checked
// here.
std::unique_ptr<TGraphFile> Loaded(const QByteArray& bytes)
{
    auto file = std::make_unique<TGraphFile>();
    QBuffer device;
    device.setData(bytes);
    file->LoadFromDevice(&device);
    return file;
}

QVector<int> Ids(const TGraphFile& file)
{
    QVector<int> ids;
    for (const TGraphChannel& channel : file.Channels)
        ids.append(channel.ChannelId);
    return ids;
}

// The current source belongs to this file: restores a source-free state between tests.
void DropSource()
{
    // A file without channels refuses SelectChannel(0), and a refused selection also clears the
    // source chosen before; selectAndRead checks that rule.
    TGraphFile none;
    none.SelectChannel(0);
}
} // namespace

class TestGraphFile : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls cleanup after each test function and each data row, so no row starts with the
    // source of another.
    void cleanup() { DropSource(); }

    void parseSplitsChannels_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QVector<int>>("ids");
        QTest::addColumn<QVector<qint64>>("offsets");
        QTest::addColumn<QVector<qint64>>("sizes");

        QTest::newRow("empty") << QByteArray() << QVector<int>() << QVector<qint64>() << QVector<qint64>();
        // 54 bytes are one short of the 55-byte channel header, so nothing is listed.
        QTest::newRow("short header only")
            << QByteArray(54, '\1') << QVector<int>() << QVector<qint64>() << QVector<qint64>();
        // The three samples take 6 bytes from offset 55; the 30 bytes behind them are too few for
        // another header and are ignored.
        QTest::newRow("one channel and 30 stray bytes")
            << TWriter().Int16(1011, {1, 2, 3}).Raw(QByteArray(30, '\7')).Bytes() << QVector<int>{1011}
            << QVector<qint64>{55} << QVector<qint64>{6};
        // Channels lie back to back: the second header starts at 55 + 4 = 59 and its samples at 59
        // + 55 = 114.
        QTest::newRow("int16 then float32")
            << TWriter().Int16(1011, {1, 2}).Float32(1025, {1.5f, 2.5f, 3.5f}).Bytes() << QVector<int>{1011, 1025}
            << QVector<qint64>{55, 55 + 4 + 55} << QVector<qint64>{4, 12};
        // Format 7 has no sample size, so the stated 1000 samples count as 0 bytes and the next
        // header is read at 55, with its data at 110.
        QTest::newRow("unknown format takes no sample bytes")
            << TWriter().Header({1000, 7, 0, 1, 10, 1023}).Int16(1012, {5}).Bytes() << QVector<int>{1023, 1012}
            << QVector<qint64>{55, 110} << QVector<qint64>{0, 2};
        // The second header starts at 57, its data at 112. The size comes from the header, 100
        // samples of 2 bytes, although only 10 bytes follow; SelectChannel is what refuses such a
        // channel.
        QTest::newRow("samples past the end stay listed")
            << TWriter().Int16(1011, {1}).Header({100, 0, 0, 1, 10, 1012}).Raw(QByteArray(10, '\0')).Bytes()
            << QVector<int>{1011, 1012} << QVector<qint64>{55, 112} << QVector<qint64>{2, 200};
    }

    void parseSplitsChannels()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QVector<int>, ids);
        QFETCH(QVector<qint64>, offsets);
        QFETCH(QVector<qint64>, sizes);

        TGraphFile file;
        // The buffer goes in closed: ParseChannels has to open it and close it again, which the
        // isOpen check confirms.
        QBuffer device;
        device.setData(bytes);
        QVERIFY(file.ParseChannels(&device));
        QVERIFY(file.Parsed);
        QVERIFY(!device.isOpen());
        // Equal id lists also have equal lengths, and a failed QCOMPARE leaves the function, so
        // at(i) below stays in range.
        QCOMPARE(Ids(file), ids);
        for (int i = 0; i < ids.size(); ++i) {
            QCOMPARE(file.Channels.at(i).DataOffset, offsets.at(i));
            QCOMPARE(file.Channels.at(i).DataSize, sizes.at(i));
        }
    }

    void parseReadsEveryHeaderField()
    {
        // The rate needs more than 32 bits and the id is negative, so a field read with another
        // width or sign shows up. The 6 raw bytes are the three int16 samples.
        const QByteArray bytes = TWriter().Header({3, 0, 5, 0.25f, 123456789012ull, -42}).Raw(QByteArray(6, 0)).Bytes();
        const auto file = Loaded(bytes);
        QCOMPARE(file->Channels.size(), 1);
        const TGraphChannel& channel = file->Channels.at(0);
        QCOMPARE(channel.SampleCount, 3u);
        QCOMPARE(channel.SampleFormat, quint8(0));
        QCOMPARE(channel.UnitCode, quint8(5));
        QCOMPARE(channel.Scale, 0.25f);
        QCOMPARE(channel.SampleRate, 123456789012ull);
        QCOMPARE(channel.ChannelId, -42);
    }

    void parseRefusesWhatItCannotRead()
    {
        TGraphFile file;
        QVERIFY(!file.ParseChannels(nullptr));
        QFile missing(QDir::temp().filePath(QStringLiteral("no_such_graph_file.bin")));
        QVERIFY(!file.ParseChannels(&missing));
        QVERIFY(!file.Parsed);
        QCOMPARE(file.FindPhaseChannels(nullptr, 0), 0);
    }

    void parseOfAParsedFileKeepsItsChannels()
    {
        const auto file = Loaded(TWriter().Int16(1011, {1}).Bytes());
        // An already parsed file answers true without taking channels from the device, so 1025 and
        // 1026 do not appear.
        QBuffer other;
        other.setData(TWriter().Int16(1025, {1}).Int16(1026, {1}).Bytes());
        QVERIFY(file->ParseChannels(&other));
        QCOMPARE(Ids(*file), QVector<int>{1011});
    }

    // The result is an index into Channels, not an id; -1 stands for no match, also in a file that
    // was never loaded.
    void findChannelGivesTheFirstMatch()
    {
        const auto file = Loaded(TWriter().Int16(1025, {1}).Int16(1011, {1}).Int16(1025, {1}).Bytes());
        QCOMPARE(file->FindChannel(1025), 0);
        QCOMPARE(file->FindChannel(1011), 1);
        QCOMPARE(file->FindChannel(1012), -1);
        QCOMPARE(TGraphFile().FindChannel(1011), -1);
    }

    void findPhaseChannels_data()
    {
        QTest::addColumn<QVector<int>>("ids");
        QTest::addColumn<int>("extraParam");
        QTest::addColumn<QVector<int>>("expected"); // A, B, C, Extra

        // The expected numbers are positions in this list: 1023 is at 6, 1024 at 7, 1025 at 8 and
        // 1026 at 9. Parameter 27 asks for 1023, so Extra is 6.
        const QVector<int> all{1011, 1012, 1013, 1019, 1020, 1021, 1023, 1024, 1025, 1026};
        QTest::newRow("no channels") << QVector<int>() << 27 << QVector<int>{-1, -1, -1, -1};
        // 1019, 1020 and 1021 serve as phases A, B and C when the main ids are absent; stored in
        // reverse, they give 2, 1, 0.
        QTest::newRow("alternative ids only") << QVector<int>{1021, 1020, 1019} << 0 << QVector<int>{2, 1, 0, -1};
        // 1019 comes first in the file, yet A is 1, because 1011 is preferred wherever it stands.
        QTest::newRow("main ids win") << QVector<int>{1019, 1011, 1012, 1013} << 0 << QVector<int>{1, 2, 3, -1};
        QTest::newRow("first occurrence wins")
            << QVector<int>{1011, 1011, 1012, 1013} << 0 << QVector<int>{0, 2, 3, -1};
        QTest::newRow("drive revolutions") << all << 26 << QVector<int>{0, 1, 2, 9};
        QTest::newRow("drive current") << all << 27 << QVector<int>{0, 1, 2, 6};
        QTest::newRow("crest factor: drive current") << all << 28 << QVector<int>{0, 1, 2, 6};
        QTest::newRow("drive voltage") << all << 32 << QVector<int>{0, 1, 2, 7};
        QTest::newRow("vibration") << all << 33 << QVector<int>{0, 1, 2, 8};
        QTest::newRow("other parameter") << all << 25 << QVector<int>{0, 1, 2, -1};
        QTest::newRow("extra channel absent") << QVector<int>{1011} << 33 << QVector<int>{0, -1, -1, -1};
    }

    void findPhaseChannels()
    {
        QFETCH(QVector<int>, ids);
        QFETCH(int, extraParam);
        QFETCH(QVector<int>, expected);

        TWriter writer;
        for (const int id : ids)
            writer.Int16(id, {1});
        // Parsed on demand from the buffer.
        TGraphFile file;
        LoadGraphFileBytes(&file, writer.Bytes());
        // Clearing the flag makes FindPhaseChannels parse again; a parse that added to the old
        // list would return twice ids.size().
        file.Parsed = false;
        // With 7 preset, a field left unwritten differs from the -1 expected for an absent
        // channel.
        TGraphPhaseChannels out{7, 7, 7, 7};
        QCOMPARE(file.FindPhaseChannels(&out, extraParam), ids.size());
        // The extra parentheses keep the preprocessor from splitting the braced list at its
        // commas.
        QCOMPARE((QVector<int>{out.PhaseA, out.PhaseB, out.PhaseC, out.Extra}), expected);
    }

    void selectAndRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QVector<float>>("values"); // samples 0..n-1, then one index past the end

        // Readings are raw value times scale: 100 * 0.5 = 50 and -3 * 0.5 = -1.5. The closing 0 is
        // the read past the end.
        QTest::newRow("int16 scaled") << TWriter().Int16(1011, {100, -3}, 0.5f).Bytes() << 0 << true
                                      << QVector<float>{50.0f, -1.5f, 0};
        QTest::newRow("float32 ignores its scale")
            << TWriter().Int16(1011, {1}).Float32(1025, {0.25f, -7.5f}, 100.0f).Bytes() << 1 << true
            << QVector<float>{0.25f, -7.5f, 0};
        QTest::newRow("unknown format") << TWriter().Header({2, 7, 0, 1, 10, 1011}).Bytes() << 0 << false
                                        << QVector<float>{0, 0};
        // Four int16 samples need 8 bytes and only 2 follow, so the whole channel is refused
        // rather than cut short.
        QTest::newRow("samples past the end")
            << TWriter().Header({4, 0, 0, 1, 10, 1011}).Raw("ab").Bytes() << 0 << false << QVector<float>{0};
        QTest::newRow("zero samples at the very end")
            << TWriter().Int16(1011, {9}).Int16(1012, {}).Bytes() << 1 << false << QVector<float>{0};
        QTest::newRow("index past the list") << TWriter().Int16(1011, {9}).Bytes() << 1 << false << QVector<float>{0};
        QTest::newRow("negative index") << TWriter().Int16(1011, {9}).Bytes() << -1 << false << QVector<float>{0};
    }

    void selectAndRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, index);
        QFETCH(bool, selected);
        QFETCH(QVector<float>, values);

        // A source selected before must not survive a failed selection.
        const auto previous = Loaded(TWriter().Int16(1011, {1234}).Bytes());
        // previous lives until the end of the test, so a 0 read after a refused selection is due
        // to the refusal, not to a vanished buffer.
        QVERIFY(previous->SelectChannel(0));
        QCOMPARE(GraphSampleReader(0), 1234.0f);

        const auto file = Loaded(bytes);
        QCOMPARE(file->SelectChannel(index), selected);
        for (int i = 0; i < values.size(); ++i)
            QCOMPARE(GraphSampleReader(i), values.at(i));
        QCOMPARE(GraphSampleReader(-1), 0.0f);
    }

    void convertMilliUnits()
    {
        // 500 * 2.0 = 1000 thousandths become 1.0. The current reading changes at once, and
        // selecting again gives the same value, so both the live source and the channel entry are
        // rescaled. The unit code drops from 1 to 0, which is why a second conversion is refused
        // instead of dividing again.
        const auto file = Loaded(TWriter().Int16(1023, {500}, 2.0f, 1).Bytes());
        QVERIFY(file->SelectChannel(0));
        QVERIFY(file->ConvertMilliUnits(0));
        QCOMPARE(GraphSampleReader(0), 1.0f);
        QCOMPARE(file->Channels.at(0).UnitCode, quint8(0));
        QVERIFY(file->SelectChannel(0));
        QCOMPARE(GraphSampleReader(0), 1.0f);
        QVERIFY(!file->ConvertMilliUnits(0));
        QCOMPARE(GraphSampleReader(0), 1.0f);
        // The bytes stay as the unit sent them.
        QCOMPARE(quint8(file->Buffer->data().at(6)), quint8(1));
    }

    void convertMilliUnitsRefuses_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("index");
        QTest::newRow("float32") << TWriter().Float32(1023, {500}, 2.0f, 1).Bytes() << 0;
        for (const int code : {0, 2, 4, 6})
            QTest::addRow("unit code %d", code) << TWriter().Int16(1023, {500}, 2.0f, quint8(code)).Bytes() << 0;
        QTest::newRow("index out of range") << TWriter().Int16(1023, {500}, 2.0f, 1).Bytes() << 1;
    }

    void convertMilliUnitsRefuses()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, index);
        const auto file = Loaded(bytes);
        // Taken by value, so it still holds the state before the call when the entry is compared.
        // For the index past the end it shows that channel 0 was not touched instead.
        const TGraphChannel before = file->Channels.at(0);
        QVERIFY(!file->ConvertMilliUnits(index));
        QCOMPARE(file->Channels.at(0).UnitCode, before.UnitCode);
        QCOMPARE(file->Channels.at(0).Scale, before.Scale);
    }

    void convertLeavesAnotherFilesSourceAlone()
    {
        const auto milli = Loaded(TWriter().Int16(1023, {500}, 1.0f, 1).Bytes());
        const auto other = Loaded(TWriter().Int16(1011, {500}, 1.0f).Bytes());
        // other is the selected source, so converting milli may change milli's own entry but not
        // the scale in use.
        QVERIFY(other->SelectChannel(0));
        QVERIFY(milli->ConvertMilliUnits(0));
        QCOMPARE(GraphSampleReader(0), 500.0f);
    }

    // A sample read after its waveform went away gives 0 instead of reading freed memory.
    void sourceEndsWithItsBuffer_data()
    {
        QTest::addColumn<std::function<void(std::unique_ptr<TGraphFile>&)>>("drop");
        using TDrop = std::function<void(std::unique_ptr<TGraphFile>&)>;
        // The lambdas are wrapped in TDrop because the row stores a value under its own type,
        // which has to be the column's type.
        QTest::newRow("file deleted") << TDrop([](std::unique_ptr<TGraphFile>& file) { file.reset(); });
        QTest::newRow("buffer cleared") << TDrop(
            [](std::unique_ptr<TGraphFile>& file) { ClearGraphFileBuffer(file.get()); });
        QTest::newRow("bytes reloaded") << TDrop([](std::unique_ptr<TGraphFile>& file) {
            // A failing QVERIFY here records the failure and returns from the lambda only.
            QVERIFY(LoadGraphFileBytes(file.get(), TWriter().Int16(1011, {1, 2, 3, 4}).Bytes()));
        });
        QTest::newRow("device reloaded") << TDrop([](std::unique_ptr<TGraphFile>& file) {
            QBuffer device;
            device.setData(TWriter().Int16(1011, {1, 2, 3, 4}).Bytes());
            QVERIFY(file->LoadFromDevice(&device));
        });
    }

    void sourceEndsWithItsBuffer()
    {
        QFETCH(std::function<void(std::unique_ptr<TGraphFile>&)>, drop);
        // Index 4095 exists only in the first waveform, while index 0 also exists after both
        // reloads. Since 0 is expected there too, a reload ends the source instead of moving it to
        // the new bytes; the channel must be selected again.
        auto file = Loaded(TWriter().Int16(1011, QVector<qint16>(4096, 77)).Bytes());
        QVERIFY(file->SelectChannel(0));
        QCOMPARE(GraphSampleReader(4095), 77.0f);
        drop(file);
        QCOMPARE(GraphSampleReader(0), 0.0f);
        QCOMPARE(GraphSampleReader(4095), 0.0f);
    }

    void loadFromDeviceKeepsTheDeviceState()
    {
        const QByteArray bytes = TWriter().Int16(1011, {1}).Bytes();
        TGraphFile file;
        QVERIFY(!file.LoadFromDevice(nullptr));

        QBuffer closed;
        closed.setData(bytes);
        QVERIFY(file.LoadFromDevice(&closed));
        QVERIFY(!closed.isOpen());
        QCOMPARE(file.Buffer->data(), bytes);

        // An open device is read from its position on and left open.
        QBuffer open;
        // The 4-byte prefix would shift the first header if the load started at 0 instead of the
        // current position. The same file object is loaded twice, so its list must also be
        // replaced, not extended.
        open.setData(QByteArray("skip") + bytes);
        QVERIFY(open.open(QIODevice::ReadOnly));
        QVERIFY(open.seek(4));
        QVERIFY(file.LoadFromDevice(&open));
        QVERIFY(open.isOpen());
        QCOMPARE(file.Buffer->data(), bytes);
        QCOMPARE(Ids(file), QVector<int>{1011});

        QFile missing(QDir::temp().filePath(QStringLiteral("no_such_graph_file.bin")));
        QVERIFY(!file.LoadFromDevice(&missing));
    }

    void databaseHooksMoveTheBytes()
    {
        const QByteArray bytes = TWriter().Int16(1011, {1}).Float32(1025, {2}).Bytes();
        TGraphFile file;
        QByteArray out;
        // Without a loaded buffer there are no bytes to hand out, so the call reports failure.
        QVERIFY(!GraphFileBytes(&file, &out));
        QVERIFY(LoadGraphFileBytes(&file, bytes));
        QCOMPARE(Ids(file), (QVector<int>{1011, 1025}));
        QVERIFY(GraphFileBytes(&file, &out));
        QCOMPARE(out, bytes);
        ClearGraphFileBuffer(&file);
        QVERIFY(!file.Buffer);
        QVERIFY(file.Channels.isEmpty());
        QVERIFY(!file.Parsed);
    }

    void demoGraphIsCopiedFromTheWorkingDirectory()
    {
        TTempDir dir;
        const QString previous = QDir::currentPath();
        // LoadDemoVibrationGraph looks in the current directory, which is a process-wide setting;
        // it is put back before the temporary directory goes out of scope. Without the file there,
        // the target keeps its old content.
        QVERIFY(QDir::setCurrent(dir.Path()));
        QBuffer target;
        target.setData("old");
        LoadDemoVibrationGraph(&target);
        QCOMPARE(target.data(), QByteArray("old"));

        const QByteArray bytes = TWriter().Float32(1025, {1, 2, 3}).Bytes();
        dir.Write(QStringLiteral("GraphVibration.bin"), bytes);
        LoadDemoVibrationGraph(&target);
        QVERIFY(QDir::setCurrent(previous));
        QCOMPARE(target.data(), bytes);
        QVERIFY(!target.isOpen());
    }

    // The file built into the program directory: what the emulated unit's vibration and DRM
    // tests show.
    void demoGraphHoldsTheDemonstrationChannels()
    {
        // The directory comes from an environment variable, so the test needs it set to a
        // directory that holds the demonstration file.
        QFile demo(QDir(qEnvironmentVariable("QUELLON_PROGRAM_DIR")).filePath(QStringLiteral("GraphVibration.bin")));
        TGraphFile file;
        QVERIFY(file.LoadFromDevice(&demo));
        QCOMPARE(Ids(file), (QVector<int>{1025, 1011, 1012, 1013, 1023}));
        const TGraphChannel& vibration = file.Channels.at(0);
        QCOMPARE(vibration.SampleFormat, quint8(1));
        QCOMPARE(vibration.SampleRate, 2560ull);
        QVERIFY(vibration.SampleCount >= 1024u * 4);
        QCOMPARE(file.Channels.at(4).UnitCode, quint8(1));
        // The last channel ends exactly at the end of the buffer: no stray bytes and no samples
        // cut off.
        QCOMPARE(qint64(file.Buffer->size()), file.Channels.last().DataOffset + file.Channels.last().DataSize);

        // Each phase falls first, at its own moment a few ms from the others, and ends where it began.
        TGraphPhaseChannels phases;
        QCOMPARE(file.FindPhaseChannels(&phases, 27), 5);
        QCOMPARE(phases.Extra, 4);
        QVector<double> falls;
        for (const int index : {phases.PhaseA, phases.PhaseB, phases.PhaseC}) {
            const TGraphChannel& channel = file.Channels.at(index);
            QCOMPARE(channel.SampleFormat, quint8(0));
            QVERIFY(file.SelectChannel(index));
            const float start = GraphSampleReader(0);
            QVERIFY(start > 0);
            QCOMPARE(GraphSampleReader(int(channel.SampleCount) - 1), start);
            // -1 means that no sample fell below 90 % of the start value. The later check for more
            // than a tenth of a second of samples rejects that case too.
            int fall = -1;
            for (int i = 0; i < int(channel.SampleCount) && fall < 0; ++i) {
                if (GraphSampleReader(i) < start * 0.9f)
                    fall = i;
            }
            QVERIFY(fall > int(channel.SampleRate / 10));
            falls.append(double(fall) / double(channel.SampleRate));
        }
        // The pairs are A-B, B-C and, through the modulo, C-A; each must lie 1 to 10 ms apart,
        // with falls held in seconds.
        for (int p = 0; p < 3; ++p) {
            const double apart = qAbs(falls.at(p) - falls.at((p + 1) % 3));
            QVERIFY2(apart > 0.001 && apart < 0.01, qPrintable(QString::number(apart)));
        }
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its moc output has to be included after it.
QTEST_MAIN(TestGraphFile)
#include "tst_graphfile.moc"
