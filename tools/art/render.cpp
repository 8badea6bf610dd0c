// kestrel-art: turns the art sources into the files the resource bundle holds.
//
//   kestrel-art [--font FILE]... COMMAND ...
//   icon  IN.svg OUT.svg                       check that IN draws something, then copy it
//   svg   IN.svg OUT.png W H [--tint #RRGGBB]  render, scaled to fit and centred
//   frame TEMPLATE.svg TABLE N OUT.png W H     fill @name@ from row N of TABLE, then render
//   badge IN.svg OUT.png D ZOOM                the middle of IN drawn ZOOM wide, cut to a circle
//                                              D wide, over its drop shadow
//   sheet OUT.png (row:SIZE | [tint:|circle:]FILE)...   contact sheet on the window's navy
//
// A frame table is whitespace-separated: lines starting with '#' are comments (a '#' inside a
// line is a colour), the first line names the columns and the first column is the frame number.

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "kestrel-art: %s\n", qPrintable(message));
    return 1;
}

bool readFile(const QString& path, QByteArray* data, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    *data = file.readAll();
    return true;
}

QImage transparentImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Keeps the drawing's aspect ratio: a flag or icon is never stretched.
QImage renderSvg(QSvgRenderer& renderer, int width, int height)
{
    QImage image = transparentImage(width, height);
    QSizeF size = renderer.viewBoxF().size();
    if (size.isEmpty())
        size = renderer.defaultSize();
    size.scale(width, height, Qt::KeepAspectRatio);
    const QRectF target((width - size.width()) / 2, (height - size.height()) / 2, size.width(),
                        size.height());
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    renderer.render(&painter, target);
    return image;
}

void tint(QImage* image, const QColor& colour)
{
    QPainter painter(image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image->rect(), colour);
}

double coverage(const QImage& image)
{
    qint64 opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            opaque += qAlpha(line[x]) > 32;
    }
    return double(opaque) / (qint64(image.width()) * image.height());
}

bool fullyOpaque(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) != 255)
                return false;
        }
    }
    return true;
}

// An opaque picture is stored without alpha: the scene graph then draws it without blending, which
// a full-window background pays for on every frame when the GPU is the CPU. The format follows the
// suffix: PNG, or PPM for a picture read at start-up (a fifth of PNG's decoding).
bool saveImage(const QImage& image, const QString& path, QString* error)
{
    const bool opaque = fullyOpaque(image);
    if (!opaque && path.endsWith(".ppm")) {
        *error = QStringLiteral("%1: PPM keeps no transparency").arg(path);
        return false;
    }
    const QImage stored = opaque ? image.convertToFormat(QImage::Format_RGB32) : image;
    if (!stored.save(path, path.endsWith(".ppm") ? "PPM" : "PNG")) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

bool parseSize(const QString& w, const QString& h, int* width, int* height)
{
    bool okW = false, okH = false;
    *width = w.toInt(&okW);
    *height = h.toInt(&okH);
    return okW && okH && *width > 0 && *height > 0 && *width <= 4096 && *height <= 4096;
}

// A symbolic icon that draws nothing (unsupported SVG feature, wrong file) would tint to an
// empty button without any error, so it is caught here.
int commandIcon(const QStringList& args)
{
    if (args.size() != 2)
        return fail("usage: icon IN.svg OUT.svg");
    QByteArray data;
    QString error;
    if (!readFile(args[0], &data, &error))
        return fail(error);
    QSvgRenderer renderer(data);
    if (!renderer.isValid())
        return fail(QStringLiteral("%1 is not an SVG Qt can draw").arg(args[0]));
    const double covered = coverage(renderSvg(renderer, 64, 64));
    if (covered < 0.02)
        return fail(QStringLiteral("%1 draws almost nothing (%2% covered)")
                        .arg(args[0])
                        .arg(covered * 100, 0, 'f', 1));
    QFile out(args[1]);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(data) != data.size())
        return fail(QStringLiteral("cannot write %1").arg(args[1]));
    return 0;
}

int renderToPng(const QByteArray& data, const QString& name, const QString& out, int width, int height,
                const QColor& colour)
{
    QSvgRenderer renderer(data);
    if (!renderer.isValid())
        return fail(QStringLiteral("%1 is not an SVG Qt can draw").arg(name));
    QImage image = renderSvg(renderer, width, height);
    if (coverage(image) < 0.01)
        return fail(QStringLiteral("%1 renders blank").arg(name));
    if (colour.isValid())
        tint(&image, colour);
    QString error;
    return saveImage(image, out, &error) ? 0 : fail(error);
}

int commandSvg(QStringList args)
{
    QColor colour;
    const int tintAt = args.indexOf("--tint");
    if (tintAt >= 0) {
        if (tintAt + 1 >= args.size() || !QColor::isValidColor(args[tintAt + 1]))
            return fail("--tint needs a colour such as #ffffff");
        colour = QColor(args[tintAt + 1]);
        args.erase(args.begin() + tintAt, args.begin() + tintAt + 2);
    }
    int width = 0, height = 0;
    if (args.size() != 4 || !parseSize(args[2], args[3], &width, &height))
        return fail("usage: svg IN.svg OUT.png W H [--tint #RRGGBB]");
    QByteArray data;
    QString error;
    if (!readFile(args[0], &data, &error))
        return fail(error);
    return renderToPng(data, args[0], args[1], width, height, colour);
}

// A soft black shadow: three box blurs of the alpha channel come close to a Gaussian.
void blurAlpha(QImage* image, int radius)
{
    const int w = image->width(), h = image->height();
    QVector<int> alpha(w * h);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image->constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[y * w + x] = qAlpha(line[x]);
    }
    const int box = qMax(1, radius / 3);
    QVector<int> pass(w * h);
    for (int round = 0; round < 3; ++round) {
        for (int horizontal = 0; horizontal < 2; ++horizontal) {
            const int outer = horizontal ? h : w, inner = horizontal ? w : h;
            for (int o = 0; o < outer; ++o) {
                for (int i = 0; i < inner; ++i) {
                    int sum = 0;
                    for (int k = i - box; k <= i + box; ++k) {
                        const int c = qBound(0, k, inner - 1);
                        sum += horizontal ? alpha[o * w + c] : alpha[c * w + o];
                    }
                    (horizontal ? pass[o * w + i] : pass[i * w + o]) = sum / (2 * box + 1);
                }
            }
            alpha.swap(pass);
        }
    }
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image->scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgba(0, 0, 0, alpha[y * w + x]);
    }
}

// The round language button drawn whole: drawn once here, the window needs no mask and no
// shadow effect to show it.
int commandBadge(const QStringList& args)
{
    int diameter = 0, zoom = 0;
    if (args.size() != 4 || !parseSize(args[2], args[3], &diameter, &zoom) || zoom < diameter)
        return fail("usage: badge IN.svg OUT.png D ZOOM (ZOOM at least D)");
    QSvgRenderer renderer(args[0]);
    if (!renderer.isValid())
        return fail(QStringLiteral("%1 is not an SVG Qt can draw").arg(args[0]));
    // Room for the shadow: 3 px down and right, blurred over 8 px.
    const int offset = 3, blur = 8, margin = offset + blur + 1;
    const int size = diameter + 2 * margin;
    QImage shadow = transparentImage(size, size);
    {
        QPainter p(&shadow);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0));
        p.drawEllipse(QRectF(margin + offset, margin + offset, diameter, diameter));
    }
    blurAlpha(&shadow, blur);
    QImage badge = transparentImage(size, size);
    QPainter p(&badge);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    p.setOpacity(0.5);
    p.drawImage(0, 0, shadow);
    p.setOpacity(1);
    QPainterPath circle;
    circle.addEllipse(QRectF(margin, margin, diameter, diameter));
    p.setClipPath(circle);
    const QImage flag = renderSvg(renderer, zoom, zoom);
    p.drawImage(QPointF(margin - (zoom - diameter) / 2.0, margin - (zoom - diameter) / 2.0), flag);
    p.end();
    QString error;
    return saveImage(badge, args[1], &error) ? 0 : fail(error);
}

// Returns the values of the row whose first column is `frame`, keyed by column name.
bool frameRow(const QString& path, const QString& frame, QHash<QString, QString>* values, QString* error)
{
    QByteArray data;
    if (!readFile(path, &data, error))
        return false;
    QStringList columns;
    const QList<QByteArray> lines = data.split('\n');
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = QString::fromUtf8(lines[n]).simplified();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList cells = line.split(' ');
        if (columns.isEmpty()) {
            columns = cells;
            continue;
        }
        if (cells.size() != columns.size()) {
            *error = QStringLiteral("%1:%2: %3 values for %4 columns")
                         .arg(path)
                         .arg(n + 1)
                         .arg(cells.size())
                         .arg(columns.size());
            return false;
        }
        if (cells[0] != frame)
            continue;
        if (!values->isEmpty()) {
            *error = QStringLiteral("%1:%2: frame %3 again").arg(path).arg(n + 1).arg(frame);
            return false;
        }
        for (int c = 0; c < columns.size(); ++c)
            values->insert(columns[c], cells[c]);
    }
    if (values->isEmpty())
        *error = QStringLiteral("%1 has no frame %2").arg(path, frame);
    return !values->isEmpty();
}

int commandFrame(const QStringList& args)
{
    int width = 0, height = 0;
    if (args.size() != 6 || !parseSize(args[4], args[5], &width, &height))
        return fail("usage: frame TEMPLATE.svg TABLE N OUT.png W H");
    QByteArray data;
    QHash<QString, QString> values;
    QString error;
    if (!readFile(args[0], &data, &error) || !frameRow(args[1], args[2], &values, &error))
        return fail(error);
    QString svg = QString::fromUtf8(data);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        svg.replace('@' + it.key() + '@', it.value());
    const QRegularExpressionMatch left = QRegularExpression("@[A-Za-z_0-9]+@").match(svg);
    if (left.hasMatch())
        return fail(
            QStringLiteral("%1 uses %2, which %3 has no column for").arg(args[0], left.captured(), args[1]));
    return renderToPng(svg.toUtf8(), QStringLiteral("%1 frame %2").arg(args[0], args[2]), args[3], width,
                       height, QColor());
}

// Lays the art out the way the window shows it: icons tinted white, flags in a circle, all on
// the window's navy, each with its file name.
int commandSheet(const QStringList& args)
{
    if (args.size() < 2)
        return fail("usage: sheet OUT.png (row:SIZE | [tint:|circle:]FILE)...");
    struct Tile
    {
        QImage image;
        QString label;
    };
    struct Row
    {
        int size;
        QList<Tile> tiles;
    };
    QList<Row> rows;
    const int gap = 12, labelHeight = 16, maxWidth = 1800;
    for (int i = 1; i < args.size(); ++i) {
        QString item = args[i];
        if (item.startsWith("row:")) {
            const int size = item.mid(4).toInt();
            if (size < 16 || size > maxWidth - 2 * gap)
                return fail(QStringLiteral("bad tile size in %1").arg(item));
            rows.append({size, {}});
            continue;
        }
        if (rows.isEmpty())
            rows.append({96, {}});
        const int size = rows.last().size;
        if (gap + (rows.last().tiles.size() + 1) * (size + gap) > maxWidth)
            rows.append({size, {}});
        const bool tinted = item.startsWith("tint:"), circled = item.startsWith("circle:");
        if (tinted || circled)
            item = item.mid(item.indexOf(':') + 1);
        QImage image;
        if (item.endsWith(".svg")) {
            QSvgRenderer renderer(item);
            if (!renderer.isValid())
                return fail(QStringLiteral("cannot draw %1").arg(item));
            image = renderSvg(renderer, size * 2 / 3, size * 2 / 3);
        } else if (!image.load(item)) {
            return fail(QStringLiteral("cannot read %1").arg(item));
        }
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (tinted)
            tint(&image, Qt::white);
        if (circled) {
            // The round button: a circle 70% of the tile, the flag filling it.
            const int d = size * 7 / 10;
            QImage round = transparentImage(d, d);
            QPainter p(&round);
            p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            QPainterPath clip;
            clip.addEllipse(QRectF(0, 0, d, d));
            p.setClipPath(clip);
            p.drawImage(QRectF(0, 0, d, d), image);
            p.end();
            image = round;
        }
        rows.last().tiles.append({image, QFileInfo(item).fileName()});
    }
    int width = 0, height = gap;
    for (const Row& row : rows) {
        width = qMax(width, gap + row.tiles.size() * (row.size + gap));
        height += row.size + labelHeight + gap;
    }
    QImage sheet(width, height, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor("#0f2238"));
    QPainter p(&sheet);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    int y = gap;
    for (const Row& row : rows) {
        int x = gap;
        for (const Tile& tile : row.tiles) {
            const QRect cell(x, y, row.size, row.size);
            p.setPen(QColor(255, 255, 255, 40));
            p.drawRect(cell.adjusted(0, 0, -1, -1));
            QSize size = tile.image.size();
            if (size.width() > row.size || size.height() > row.size)
                size.scale(row.size, row.size, Qt::KeepAspectRatio);
            p.drawImage(QRect(cell.center() - QPoint(size.width() / 2, size.height() / 2), size), tile.image);
            p.setPen(QColor(255, 255, 255, 180));
            p.drawText(QRect(x, y + row.size, row.size, labelHeight), Qt::AlignCenter, tile.label);
            x += row.size + gap;
        }
        y += row.size + labelHeight + gap;
    }
    p.end();
    QString error;
    return saveImage(sheet, args[0], &error) ? 0 : fail(error);
}

} // namespace

int main(int argc, char* argv[])
{
    // Text in the SVGs needs the font database, hence a GUI application on the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Builds run without a session: a private runtime directory spares a Qt warning per file.
    QTemporaryDir runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeDir.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    while (args.size() >= 2 && args[0] == "--font") {
        if (QFontDatabase::addApplicationFont(args[1]) < 0)
            return fail(QStringLiteral("cannot load font %1").arg(args[1]));
        args = args.mid(2);
    }
    if (args.isEmpty())
        return fail("usage: kestrel-art [--font FILE]... icon|svg|frame|sheet|badge ...");
    const QString command = args.takeFirst();
    if (command == "icon")
        return commandIcon(args);
    if (command == "svg")
        return commandSvg(args);
    if (command == "frame")
        return commandFrame(args);
    if (command == "sheet")
        return commandSheet(args);
    if (command == "badge")
        return commandBadge(args);
    return fail(QStringLiteral("unknown command %1").arg(command));
}
