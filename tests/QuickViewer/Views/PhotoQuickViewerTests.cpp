#include "QuickViewer/Views/PhotoQuickViewer.h"

#include "Bifold/Support/SystemError.h"
#include "Bifold/ViewSupport/ContentUnavailableView.h"
#include "DecodeProbe.h"
#include "QuickViewer/PhotoFitting.h"
#include "QuickViewer/PhotoQuickViewerDecoding.h"
#include "QuickViewer/Views/QuickViewerProgress.h"
#include "TestSupport/TestEnvironment.h"
#include "TestSupport/TestTree.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QtEndian>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <random>

using namespace Qt::StringLiterals;

namespace Bifold {
namespace {

using Testing::DecodeProbe;
using Testing::TestTree;

QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

// A JPEG carrying an EXIF orientation: an APP1 segment with one TIFF entry, put after the
// start-of-image marker.
QByteArray jpegWithOrientation(const QImage &image, quint16 orientation)
{
    QByteArray exif("Exif\0\0MM\0\x2A\0\0\0\x08", 14);
    exif.append("\0\x01", 2);                   // one entry
    exif.append("\x01\x12\0\x03\0\0\0\x01", 8); // orientation, SHORT, one value
    exif.append(static_cast<char>(orientation >> 8));
    exif.append(static_cast<char>(orientation & 0xFF));
    exif.append("\0\0\0\0\0\0", 6); // padding, no next directory
    QByteArray segment("\xFF\xE1", 2);
    segment.append(static_cast<char>((exif.size() + 2) >> 8));
    segment.append(static_cast<char>((exif.size() + 2) & 0xFF));
    segment.append(exif);
    QByteArray jpeg = encoded(image, "JPEG");
    jpeg.insert(2, segment);
    return jpeg;
}

quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFF;
    for (const char byte : bytes) {
        crc ^= static_cast<quint8>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray body(type, 4);
    body.append(data);
    QByteArray chunk(4, '\0');
    qToBigEndian(static_cast<quint32>(data.size()), chunk.data());
    chunk.append(body);
    QByteArray crc(4, '\0');
    qToBigEndian(crc32(body), crc.data());
    return chunk + crc;
}

// A 20,000 x 20,000 grey PNG: 400 MB once decoded, in a file of a few hundred bytes. Its
// header is all a decoder needs to learn the size; the data of the first row follows.
QByteArray pngBomb()
{
    QByteArray header(13, '\0');
    qToBigEndian(quint32{20000}, header.data());
    qToBigEndian(quint32{20000}, header.data() + 4);
    header[8] = 8; // bits per sample; colour type 0 (grey)
    const QByteArray row = qCompress(QByteArray(20001, '\0')).mid(4); // the zlib stream
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", row) +
           pngChunk("IEND", {});
}

// An uncompressed 24-bit TGA of width x height red pixels, with the footer that marks version 2.
QByteArray redTga(quint16 width, quint16 height)
{
    QByteArray tga(18, '\0');
    tga[2] = 2; // true colour
    qToLittleEndian(width, tga.data() + 12);
    qToLittleEndian(height, tga.data() + 14);
    tga[16] = 24;
    tga[17] = 0x20; // rows from the top
    for (int pixel = 0; pixel < width * height; ++pixel)
        tga.append("\0\0\xFF", 3);   // blue, green, red
    tga.append(QByteArray(8, '\0')); // no extension area, no developer directory
    tga.append("TRUEVISION-XFILE.", 18);
    return tga;
}

bool isRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 80 && qBlue(pixel) < 80;
}

// Whether a red picture is drawn exactly over rect of the grabbed view: red just inside each
// edge, not red just outside (where the view extends there).
::testing::AssertionResult drawnOver(const QImage &grab, QRectF rect)
{
    const QRect inner = rect.toRect().adjusted(2, 2, -3, -3);
    const QRect outer = rect.toRect().adjusted(-3, -3, 2, 2);
    const QPoint centre = rect.center().toPoint();
    for (const QPoint point : {inner.topLeft(), inner.bottomRight(), centre}) {
        if (!isRed(grab.pixel(point)))
            return ::testing::AssertionFailure()
                   << "not drawn at " << point.x() << "," << point.y();
    }
    for (const QPoint point :
         {QPoint(outer.left(), centre.y()), QPoint(outer.right(), centre.y()),
          QPoint(centre.x(), outer.top()), QPoint(centre.x(), outer.bottom())}) {
        if (grab.rect().contains(point) && isRed(grab.pixel(point)))
            return ::testing::AssertionFailure() << "drawn at " << point.x() << "," << point.y();
    }
    return ::testing::AssertionSuccess();
}

// What a user sees of a viewer.
struct Shown
{
    bool progress = false;
    std::optional<QString> error; // the title of the error view
    QString errorSymbol;
};

Shown shownBy(const PhotoQuickViewer &viewer)
{
    Shown shown;
    const auto *progress = viewer.findChild<QuickViewerProgress *>();
    shown.progress = progress != nullptr && progress->isVisibleTo(&viewer);
    const auto *unavailable = viewer.findChild<ContentUnavailableView *>();
    if (unavailable != nullptr && unavailable->isVisibleTo(&viewer)) {
        shown.error = unavailable->title();
        shown.errorSymbol = unavailable->symbol();
    }
    return shown;
}

TEST(PhotoQuickViewer, ShowsAnImageFittedToTheViewOrWhyItCannot)
{
    const QString notAnImage = u"This file is not an image."_s;
    const QSize viewSize(400, 300);
    std::mt19937 random(7);
    QByteArray noise(4096, '\0');
    for (char &byte : noise)
        byte = static_cast<char>(random());

    struct Case
    {
        const char *name;
        std::function<void(const TestTree &, const char *)> make;
        std::optional<QSize> shownSize; // of the picture as it is drawn upright
        std::optional<QString> error;
    };
    const auto file = [](QByteArray contents) {
        return [contents](const TestTree &tree, const char *name) { tree.write(name, contents); };
    };
    const Case cases[] = {
        {"icon.png", file(encoded(filled({16, 16}, Qt::red), "PNG")), QSize(16, 16), {}},
        {"wide.png", file(encoded(filled({4000, 100}, Qt::red), "PNG")), QSize(4000, 100), {}},
        {"tall.png", file(encoded(filled({100, 4000}, Qt::red), "PNG")), QSize(100, 4000), {}},
        // Stored landscape, turned a quarter to the right by its orientation.
        {"turned.jpg", file(jpegWithOrientation(filled({80, 40}, Qt::red), 6)), QSize(40, 80), {}},
        {"x.png", file(noise), {}, notAnImage},
        {"y.png",
         [](const TestTree &tree, const char *name) {
             ASSERT_EQ(::mkfifo(tree.path(name).constData(), 0644), 0);
         },
         {},
         notAnImage},
        {"folder.png",
         [](const TestTree &tree, const char *name) { tree.makeDirectory(name); },
         {},
         systemErrorDescription(EISDIR)},
        {"missing.png", [](const TestTree &, const char *) {}, {}, systemErrorDescription(ENOENT)},
        {"bomb.png", file(pngBomb()), {}, u"This image is too large to preview."_s},
    };

    const Testing::HangGuard guard(60);
    const TestTree tree({});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.make(tree, c.name);
        DecodeProbe probe;
        PhotoQuickViewer viewer(tree.url(c.name), probe.decoder());
        viewer.resize(viewSize);
        viewer.show();
        ASSERT_TRUE(probe.waitForFinishedDecodes(1));

        const Shown shown = shownBy(viewer);
        EXPECT_FALSE(shown.progress);
        EXPECT_EQ(shown.error, c.error);
        if (c.error)
            EXPECT_EQ(shown.errorSymbol, u"photo"_s);
        if (c.shownSize) {
            const QImage grab = viewer.grab().toImage();
            EXPECT_TRUE(drawnOver(grab, fittedImageRect(QSizeF(*c.shownSize), viewer.rect())));
        }
    }
}

TEST(PhotoQuickViewer, ShowsProgressWhileDecodingAndNothingOnceDestroyed)
{
    const TestTree tree({});
    tree.write("a.png", encoded(filled({16, 16}, Qt::red), "PNG"));
    DecodeProbe probe;
    probe.holdDecodes();
    auto viewer = std::make_unique<PhotoQuickViewer>(tree.url("a.png"), probe.decoder());
    EXPECT_EQ(probe.decodes(), 0);
    viewer->show();
    ASSERT_EQ(probe.decodes(), 1);
    EXPECT_TRUE(shownBy(*viewer).progress);

    // Decoded no larger than the largest screen, in pixels.
    const QScreen *screen = QGuiApplication::primaryScreen();
    EXPECT_EQ(probe.bounds().front(), screen->size() * screen->devicePixelRatio());

    viewer.reset();
    EXPECT_TRUE(probe.stops().front().stop_requested());
    probe.releaseDecode();
    // The decode ends in a cancellation that reaches no viewer.
    ASSERT_TRUE(probe.waitForFinishedDecodes(1));
}

TEST(PhotoQuickViewerDecoding, APictureLargerThanTheBoundIsDecodedWithinIt)
{
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='5000' height='5000'>"
                           "<rect width='5000' height='5000' fill='red'/></svg>";
    struct Case
    {
        const char *name;
        QByteArray contents;
        QSize bound;
        QSize expected;
    };
    const Case cases[] = {
        {"large.jpg", encoded(filled({3000, 2000}, Qt::red), "JPEG"), {300, 300}, {300, 200}},
        {"large.png", encoded(filled({1000, 500}, Qt::red), "PNG"), {100, 100}, {100, 50}},
        {"small.png", encoded(filled({16, 16}, Qt::red), "PNG"), {100, 100}, {16, 16}},
        {"unbounded.png", encoded(filled({1000, 500}, Qt::red), "PNG"), {}, {1000, 500}},
        {"x.tga", redTga(4, 2), {}, {4, 2}},
        // The contents decide when the name is wrong.
        {"misnamed.png", encoded(filled({30, 20}, Qt::red), "JPEG"), {}, {30, 20}},
        {"vector.svg", svg, {800, 600}, {600, 600}},
        // The bound is for the picture upright: 200 x 400 once turned.
        {"turned.jpg", jpegWithOrientation(filled({400, 200}, Qt::red), 6), {100, 300}, {100, 200}},
    };
    const TestTree tree({});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tree.write(c.name, c.contents);
        QImage image;
        ASSERT_NO_THROW(image = PhotoQuickViewerDecoding::decode(tree.url(c.name), c.bound, {}));
        EXPECT_EQ(image.size(), c.expected) << c.name;
        EXPECT_TRUE(isRed(image.pixel(image.rect().center()))) << c.name;
    }
}

} // namespace
} // namespace Bifold
