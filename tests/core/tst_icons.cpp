/*
 * Checks how a picture name and size turn into a path, a pixmap or an icon, and which results stay
 * in QPixmapCache. Names without a directory are looked up among the program's icons, while the
 * file tests write their own images to a temporary directory. The cache is shared by the whole
 * process, so each cache check looks up a key of its own.
 */
#include "icons.h"
#include "tempprogramdir.h"

#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QtTest>

class TestIcons : public QObject
{
    Q_OBJECT
private slots:
    void iconPath_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("path");
        QTest::newRow("unsized") << "panel_led_green_on" << 0 << ":/icons/panel_led_green_on.png";
        QTest::newRow("sized, missing") << "panel_led_green_on" << 32 << ":/icons/panel_led_green_on-32.png";
    }
    void iconPath()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        QTEST(IconPath(name, size), "path");
    }

    void existingFileIsUsedUnchanged()
    {
        TTempDir dir;
        QImage image(22, 22, QImage::Format_ARGB32);
        image.fill(Qt::red);
        const QString path = dir.FilePath("red.png");
        QVERIFY(image.save(path));
        QCOMPARE(IconPath(path, 0), path);
        // A path to an existing file gets no "-48" suffix, whatever size is asked.
        QCOMPARE(IconPath(path, 48), path);
        QCOMPARE(GetPixmap(path, 0).size(), QSize(22, 22));
    }

    void missingPictureIsNotCached()
    {
        const QPixmap pixmap = GetPixmap("no_such_picture", 0);
        QVERIFY(pixmap.isNull());
        QPixmap cached;
        QVERIFY(!QPixmapCache::find("pixmap:no_such_picture", &cached));
    }

    void loadedPictureIsCachedUnderItsKey()
    {
        const QPixmap pixmap = GetPixmap("onebit_34_ok", 0);
        QVERIFY(!pixmap.isNull());
        QPixmap cached;
        QVERIFY(QPixmapCache::find("pixmap:onebit_34_ok", &cached));
        // Equal cache keys mean both pixmaps share the same data, so the cache holds the returned
        // picture and not a second load.
        QCOMPARE(cached.cacheKey(), pixmap.cacheKey());
    }

    void iconHoldsOnlyExistingSizes()
    {
        QCOMPARE(GetIcon("fixture_only22").availableSizes(), QList<QSize>{QSize(22, 22)});
        // Proves the picture loads, so the empty size list below can't come from a wrong name.
        QVERIFY(!GetPixmap("fixture_unsized", 0).isNull());
        QVERIFY(GetIcon("fixture_unsized").availableSizes().isEmpty());
    }

    void overlayPaintsOverBase()
    {
        TTempDir dir;
        QImage base(16, 16, QImage::Format_ARGB32), overlay(16, 16, QImage::Format_ARGB32);
        base.fill(Qt::red);
        overlay.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the overlay is saved.
            QPainter p(&overlay);
            p.fillRect(0, 0, 8, 16, Qt::green);
        }
        QVERIFY(base.save(dir.FilePath("b.png")) && overlay.save(dir.FilePath("o.png")));
        const QImage composed = GetOverlayedPixmap(dir.FilePath("b.png"), dir.FilePath("o.png"), 16).toImage();
        // x = 2 lies in the green columns 0 to 7; x = 12 lies in the transparent half, where the
        // red base shows.
        QCOMPARE(QColor(composed.pixel(2, 2)), QColor(Qt::green));
        QCOMPARE(QColor(composed.pixel(12, 2)), QColor(Qt::red));
        QPixmap cached;
        QVERIFY(QPixmapCache::find(QString("overlayed:%1:%2:16").arg(dir.FilePath("b.png"), dir.FilePath("o.png")),
                                   &cached));
    }
};

QTEST_MAIN(TestIcons)
#include "tst_icons.moc"
