// Draws every picture named in resources/resource_list.txt into the resources directory.
// Usage: quellon_icongen <resource_list.txt> <resources dir>
// Run with QT_QPA_PLATFORM=offscreen; regenerate.sh builds and runs it.
#include "draw.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImageWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>

#include <set>

namespace {

// Turns a text list of resource paths and sizes into image files on disk. main first fills the two
// painter maps, then reads the list into Entry values, and for each one looks up a painter by base
// file name, renders it into a fresh image and writes it under the output directory. Paths below
// icons/ use the icon map, all others the picture map. Registration has to come before the loop,
// since the lookups see only registered names. A malformed list ends the run before any picture is
// written, whereas a missing painter or a failed write is counted and the loop goes on.
struct Entry {
    QString path; // resource path, e.g. ":/icons/onebit_34_ok.png"
    QSize size;
};

QImage NewImage(const QSize& size)
{
    QImage img(size, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so whatever a painter leaves untouched would be
    // garbage without this.
    img.fill(Qt::transparent);
    return img;
}

QImage RenderIcon(const gen::IconPainter& painter, const QSize& size)
{
    QImage img = NewImage(size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Icon painters draw in 48 x 48 units whatever the output size: at 16 x 16 a point at 24 lands
    // on pixel 8. The axes scale separately, so a non-square size stretches the drawing.
    p.scale(size.width() / 48.0, size.height() / 48.0);
    painter(p);
    return img;
}

// Unlike RenderIcon, this applies no scale; the painter receives the pixel size and draws in pixel
// coordinates.
QImage RenderPicture(const gen::PicturePainter& painter, const QSize& size)
{
    QImage img = NewImage(size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    painter(p, size);
    return img;
}

// Windows icon file with 32-bit BGRA bitmaps, largest first so that a plain image read gets the
// full-size picture and an icon gets every size.
QByteArray IcoFile(const QList<QImage>& images)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    s << quint16(0) << quint16(1) << quint16(images.size());
    QList<QByteArray> blobs;
    for (const QImage& src : images) {
        // The QRgb cast below relies on this 32-bit layout.
        const QImage img = src.convertToFormat(QImage::Format_ARGB32);
        QByteArray blob;
        QDataStream b(&blob, QIODevice::WriteOnly);
        b.setByteOrder(QDataStream::LittleEndian);
        const int w = img.width(), h = img.height();
        // The bitmap header states twice the height because it covers the colour rows plus the AND
        // mask that follows them.
        b << quint32(40) << qint32(w) << qint32(2 * h) << quint16(1) << quint16(32) << quint32(0) << quint32(0)
          << qint32(0) << qint32(0) << quint32(0) << quint32(0);
        // Rows are stored bottom-up, as a positive bitmap height implies.
        for (int y = h - 1; y >= 0; --y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < w; ++x)
                b << quint8(qBlue(line[x])) << quint8(qGreen(line[x])) << quint8(qRed(line[x]))
                  << quint8(qAlpha(line[x]));
        }
        // AND mask: rows of bits padded to 32 bits; all zero because the alpha channel decides.
        const int maskRow = ((w + 31) / 32) * 4;
        // For w = 48, maskRow is (79 / 32) * 4 = 8 bytes, that is 6 bytes of bits padded to 8.
        blob.append(QByteArray(maskRow * h, '\0'));
        blobs << blob;
    }
    // Image data starts after the 6-byte header and one 16-byte directory entry per image, so at
    // 70 for four images.
    quint32 offset = 6 + 16 * images.size();
    for (int i = 0; i < images.size(); ++i) {
        const int w = images[i].width(), h = images[i].height();
        // Width and height have one byte each, and the format reads 0 as 256.
        s << quint8(w >= 256 ? 0 : w) << quint8(h >= 256 ? 0 : h) << quint8(0) << quint8(0) << quint16(1) << quint16(32)
          << quint32(blobs[i].size()) << offset;
        offset += blobs[i].size();
    }
    // Same order as the directory entries, because the running offsets assume it.
    for (const QByteArray& blob : blobs)
        out.append(blob);
    return out;
}

// QSaveFile writes to a temporary file and replaces the target only in commit(), which also
// returns false after a failed write, so the result of write() needs no check of its own.
bool WriteFile(const QString& fileName, const QByteArray& data)
{
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(data);
    return f.commit();
}

bool SaveImage(const QImage& img, const QString& fileName)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QImageWriter writer(fileName);
    // JPEG stores no alpha channel, so the image is made opaque first.
    if (fileName.endsWith(".jpg")) {
        writer.setQuality(92);
        return writer.write(img.convertToFormat(QImage::Format_RGB32));
    }
    writer.setQuality(0); // for PNG: strongest zlib compression
    return writer.write(img);
}

// All or nothing: any bad line discards the entries read so far and sets *error. A list without
// entries leaves *error empty and counts as success.
QList<Entry> ReadList(const QString& fileName, QString* error)
{
    QList<Entry> entries;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = "cannot read " + fileName;
        return {};
    }
    QTextStream in(&f);
    int lineNo = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // Counted before blank and comment lines are skipped, so that messages give the real line
        // number.
        ++lineNo;
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList parts = line.split(QRegularExpression("\\s+"));
        bool okW = false, okH = false;
        if (parts.size() != 3 || !parts[0].startsWith(":/")) {
            *error = QString("%1:%2: expected '<:/path> <width> <height>'").arg(fileName).arg(lineNo);
            return {};
        }
        const QSize size(parts[1].toInt(&okW), parts[2].toInt(&okH));
        // QSize::isEmpty() also rejects zero and negative dimensions.
        if (!okW || !okH || size.isEmpty()) {
            *error = QString("%1:%2: bad size").arg(fileName).arg(lineNo);
            return {};
        }
        entries.append({parts[0], size});
    }
    return entries;
}

} // namespace

int main(int argc, char** argv)
{
    // Must exist before fonts are loaded or text is painted. It also removes the options Qt itself
    // handles from argc, so the check below sees only the remaining arguments.
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        qCritical("usage: quellon_icongen <resource_list.txt> <resources dir>");
        return 2;
    }
    for (const char* font : {"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
             "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"})
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(font)) < 0)
            qWarning("font %s not found; text falls back to the default font", font);

    gen::RegisterIcons();
    gen::RegisterImages();
    gen::RegisterSchemes();
    gen::RegisterVibrationPictures();

    QString error;
    const QList<Entry> entries = ReadList(QString::fromLocal8Bit(argv[1]), &error);
    if (!error.isEmpty()) {
        qCritical("%s", qPrintable(error));
        return 1;
    }
    const QDir outDir(QString::fromLocal8Bit(argv[2]));
    std::set<QString> used;
    int failures = 0;
    static const QRegularExpression sized("^(.+)-(\\d+)$");
    for (const Entry& e : entries) {
        const QString rel = e.path.mid(2); // "icons/x.png"
        const QFileInfo info(rel);
        QString name = info.completeBaseName();
        const bool isIcon = rel.startsWith("icons/");
        QImage img;
        if (isIcon) {
            // An icon called "ok-32" falls back to the painter "ok", unless a painter is
            // registered under the full name.
            const auto m = sized.match(name);
            if (m.hasMatch() && !gen::IconPainters().count(name))
                name = m.captured(1);
            const auto it = gen::IconPainters().find(name);
            if (it == gen::IconPainters().end()) {
                qCritical("no painter for %s", qPrintable(e.path));
                ++failures;
                continue;
            }
            // The prefix keeps an icon and a picture of the same name apart in one set.
            used.insert("icon:" + name);
            if (info.suffix() == "ico") {
                QList<QImage> sizes;
                // Icon files hold square images, so only the listed width is used.
                for (int s : {e.size.width(), 32, 24, 16})
                    sizes << RenderIcon(it->second, QSize(s, s));
                if (!WriteFile(outDir.filePath(rel), IcoFile(sizes))) {
                    qCritical("cannot write %s", qPrintable(outDir.filePath(rel)));
                    ++failures;
                }
                continue;
            }
            img = RenderIcon(it->second, e.size);
        } else {
            const auto it = gen::PicturePainters().find(name);
            if (it == gen::PicturePainters().end()) {
                qCritical("no painter for %s", qPrintable(e.path));
                ++failures;
                continue;
            }
            used.insert("picture:" + name);
            img = RenderPicture(it->second, e.size);
        }
        if (!SaveImage(img, outDir.filePath(rel))) {
            qCritical("cannot write %s", qPrintable(outDir.filePath(rel)));
            ++failures;
        }
    }
    // A painter that no listed picture uses means the list and the painters drifted apart.
    for (const auto& [name, painter] : gen::IconPainters())
        if (!used.count("icon:" + name))
            qWarning("icon painter %s is not used by the list", qPrintable(name));
    for (const auto& [name, painter] : gen::PicturePainters())
        if (!used.count("picture:" + name))
            qWarning("picture painter %s is not used by the list", qPrintable(name));
    // Unused painters only cause warnings; the exit code depends on failures alone.
    if (failures)
        return 1;
    qInfo("wrote %lld pictures into %s", static_cast<long long>(entries.size()), qPrintable(outDir.absolutePath()));
    return 0;
}
