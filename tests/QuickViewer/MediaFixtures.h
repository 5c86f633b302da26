#pragma once

// Media files made by the tests themselves: silent MP3s with pictures in their ID3v2 tag, and
// Motion-JPEG AVI videos.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QSize>
#include <QtEndian>

#include <attachedpictureframe.h>
#include <gtest/gtest.h>
#include <id3v2tag.h>
#include <mpegfile.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Bifold::Testing {

// One MPEG-1 Layer III frame at 128 kbit/s and 44.1 kHz, without padding or CRC: 417 bytes
// whose side information is all zero, so it decodes to silence.
constexpr int mp3FrameBytes = 417;

[[nodiscard]] inline QByteArray silentMp3(int frames)
{
    QByteArray frame(mp3FrameBytes, '\0');
    frame[0] = static_cast<char>(0xFF);
    frame[1] = static_cast<char>(0xFB);
    frame[2] = static_cast<char>(0x90);
    frame[3] = 0x00;
    return frame.repeated(frames);
}

// The length TagLib gives such a file: its bytes at 128 kbit/s.
[[nodiscard]] inline double silentMp3Duration(int frames)
{
    return frames * mp3FrameBytes * 8 / 128'000.0;
}

[[nodiscard]] inline QByteArray encodedImage(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image)) << format;
    return bytes;
}

// Adds one APIC frame per entry, in order, to the ID3v2 tag of the MP3 at `path`.
inline void addPictures(const QByteArray &path, const std::vector<QByteArray> &pictures)
{
    TagLib::MPEG::File file(path.constData());
    ASSERT_TRUE(file.isValid());
    TagLib::ID3v2::Tag *tag = file.ID3v2Tag(true);
    for (const QByteArray &bytes : pictures) {
        auto *frame = new TagLib::ID3v2::AttachedPictureFrame;
        frame->setMimeType("image/png");
        frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
        frame->setPicture(
            TagLib::ByteVector(bytes.constData(), static_cast<unsigned>(bytes.size())));
        tag->addFrame(frame);
    }
    ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v2));
}

// A Motion-JPEG AVI of solid frames in the given colours, at `framesPerSecond`.
[[nodiscard]] inline QByteArray mjpegAvi(const std::vector<QColor> &colours, QSize size,
                                         int framesPerSecond)
{
    std::vector<QByteArray> frames;
    for (const QColor &colour : colours) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        frames.push_back(encodedImage(image, "JPEG"));
    }
    const auto u32 = [](std::uint32_t value) {
        QByteArray bytes(4, '\0');
        qToLittleEndian(value, bytes.data());
        return bytes;
    };
    const auto u16 = [](std::uint16_t value) {
        QByteArray bytes(2, '\0');
        qToLittleEndian(value, bytes.data());
        return bytes;
    };
    const auto chunk = [&](const char *id, const QByteArray &data) {
        QByteArray bytes = QByteArray(id, 4) + u32(static_cast<std::uint32_t>(data.size())) + data;
        if (data.size() % 2 != 0)
            bytes += '\0';
        return bytes;
    };
    const auto list = [&](const char *type, const QByteArray &data) {
        return chunk("LIST", QByteArray(type, 4) + data);
    };
    const auto width = static_cast<std::uint32_t>(size.width());
    const auto height = static_cast<std::uint32_t>(size.height());
    const auto count = static_cast<std::uint32_t>(frames.size());
    std::uint32_t largest = 0;
    for (const QByteArray &frame : frames)
        largest = std::max(largest, static_cast<std::uint32_t>(frame.size()));

    const QByteArray mainHeader = u32(1'000'000 / framesPerSecond) + u32(largest * 30) + u32(0) +
                                  u32(0x10) /* has an index */ + u32(count) + u32(0) + u32(1) +
                                  u32(largest) + u32(width) + u32(height) + QByteArray(16, '\0');
    const QByteArray streamHeader =
        QByteArray("vidsMJPG", 8) + u32(0) + u16(0) + u16(0) + u32(0) + u32(1) /* scale */ +
        u32(static_cast<std::uint32_t>(framesPerSecond)) /* rate */ + u32(0) + u32(count) +
        u32(largest) + u32(0xFFFFFFFF) + u32(0) + u16(0) + u16(0) +
        u16(static_cast<std::uint16_t>(width)) + u16(static_cast<std::uint16_t>(height));
    const QByteArray format = u32(40) + u32(width) + u32(height) + u16(1) + u16(24) +
                              QByteArray("MJPG", 4) + u32(width * height * 3) + u32(0) + u32(0) +
                              u32(0) + u32(0);
    const QByteArray headers =
        list("hdrl", chunk("avih", mainHeader) +
                         list("strl", chunk("strh", streamHeader) + chunk("strf", format)));

    QByteArray movie;
    QByteArray index;
    for (const QByteArray &frame : frames) {
        // Offsets count from the "movi" type.
        index += QByteArray("00dc", 4) + u32(0x10) /* key frame */ +
                 u32(static_cast<std::uint32_t>(4 + movie.size())) +
                 u32(static_cast<std::uint32_t>(frame.size()));
        movie += chunk("00dc", frame);
    }
    const QByteArray body =
        QByteArray("AVI ", 4) + headers + list("movi", movie) + chunk("idx1", index);
    return chunk("RIFF", body);
}

} // namespace Bifold::Testing
