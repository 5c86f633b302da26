/*
 * Turns a file URL into two descriptors of one MP3 and, in a second step, uses one of them up for
 * the length and the artwork. live() pairs the two coroutines, and the open step has to come first
 * because it yields the descriptor the info step consumes. The info step hands the blocking TagLib
 * work to a worker, where readAudioFileInfo() polls the stop token between its stages.
 */
#include "AudioFileLoading.h"

#include "Bifold/Support/Cancellation.h"
#include "Bifold/Support/Worker.h"
#include "QuickViewer/MediaFileOpening.h"
#include "QuickViewer/QuickViewerReadError.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>

#include <attachedpictureframe.h>
#include <fcntl.h>
#include <id3v2frame.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <tfilestream.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace Bifold {

namespace {

QuickViewerReadError unplayable()
{
    return QuickViewerReadError(
        QCoreApplication::translate("AudioQuickViewer", "This file could not be played."));
}

QImage decodedImage(const TagLib::ByteVector &bytes)
{
    // fromRawData() does not copy, so the picture's bytes must outlive the buffer and the reader;
    // both are gone when this function returns.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Bytes that Qt cannot decode give a null image instead of an exception, which the caller
    // takes as the cue to try the next picture.
    return reader.read();
}

QCoro::Task<OpenedAudioFile> openLive(FileURL url, std::stop_token stop)
{
    UniqueFd playback = co_await openMediaFile(std::move(url), stop);
    // The metadata reader closes what it is given; the player keeps its own descriptor.
    UniqueFd metadata(::fcntl(playback.get(), F_DUPFD_CLOEXEC, 0));
    if (!metadata)
        throw unplayable();
    co_return OpenedAudioFile{std::move(playback), std::move(metadata)};
}

QCoro::Task<AudioFileInfo> infoLive(UniqueFd file, std::stop_token stop)
{
    // The shared pointer keeps the closure copyable and lets its const call operator still move
    // the descriptor out.
    co_return co_await runOnWorker(
        [file = std::make_shared<UniqueFd>(std::move(file)), stop = std::move(stop)] {
            return readAudioFileInfo(std::move(*file), stop);
        });
}

} // namespace

AudioFileLoading AudioFileLoading::live()
{
    return {&openLive, &infoLive};
}

AudioFileInfo readAudioFileInfo(UniqueFd file, const std::stop_token &stop)
{
    throwIfCancelled(stop);
    // From here the stream owns the descriptor and closes it. It is declared before the MPEG
    // reader so that it outlives it.
    TagLib::FileStream stream(file.release(), true);
    if (!stream.isOpen())
        throw unplayable();
    TagLib::MPEG::File mpeg(&stream, TagLib::ID3v2::FrameFactory::instance());
    if (!mpeg.isValid())
        throw unplayable();
    throwIfCancelled(stop);

    AudioFileInfo info;
    // Dividing by 1000.0 keeps the fraction: 3500 ms becomes 3.5 s. A negative length counts as 0.
    if (const TagLib::AudioProperties *properties = mpeg.audioProperties())
        info.duration = std::max(0, properties->lengthInMilliseconds()) / 1000.0;
    if (TagLib::ID3v2::Tag *tag = mpeg.ID3v2Tag()) {
        for (TagLib::ID3v2::Frame *frame : tag->frameList("APIC")) {
            throwIfCancelled(stop);
            // TagLib can represent an APIC frame it could not parse by another class, so the cast
            // may give null.
            const auto *picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(frame);
            if (picture == nullptr)
                continue;
            info.artwork = decodedImage(picture->picture());
            if (!info.artwork.isNull())
                break;
        }
    }
    return info;
}

} // namespace Bifold
