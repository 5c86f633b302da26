#pragma once

#include "Bifold/Listing/FileURL.h"
#include "Bifold/Support/UniqueFd.h"

#include <QCoroTask>
#include <QImage>

#include <functional>
#include <stop_token>

namespace Bifold {

// An MP3 opened for the audio viewer: one descriptor for the player, one for the metadata.
struct OpenedAudioFile
{
    UniqueFd playback;
    UniqueFd metadata;
};

// What the metadata gives: the length in seconds (0 when unknown) and the embedded artwork,
// decoded (null when there is none that decodes).
struct AudioFileInfo
{
    double duration = 0;
    QImage artwork;
};

// The audio viewer's loading steps, each on a worker thread; the live values read the file.
struct AudioFileLoading
{
    // Opens the file (openMediaFile) and duplicates the descriptor for the metadata.
    std::function<QCoro::Task<OpenedAudioFile>(FileURL url, std::stop_token stop)> open;
    // Reads the length and the ID3v2 pictures from the descriptor, which it closes. Throws when
    // the file is no MP3 the metadata reader can open, OperationCancelled when stopped.
    std::function<QCoro::Task<AudioFileInfo>(UniqueFd file, std::stop_token stop)> info;

    [[nodiscard]] static AudioFileLoading live();
};

// The live metadata step, run on the calling thread: TagLib's MPEG reader gives the length and
// the attached pictures in tag order; the first that decodes as an image is the artwork.
[[nodiscard]] AudioFileInfo readAudioFileInfo(UniqueFd file, const std::stop_token &stop);

} // namespace Bifold
