#pragma once

#include "Bifold/Support/UniqueFd.h"
#include "QuickViewer/AudioPlayback.h"

#include <QTimer>

#include <memory>

class QAudioOutput;
class QMediaPlayer;

namespace Bifold {

// The audio viewer's live player: Qt Multimedia playing an opened file through its
// /proc/self/fd path, with the descriptor kept while the player lives. The position is reported
// every 250 ms while playing; the end of the file and an error or a file the backend cannot
// read are reported as they come.
class MediaAudioPlayback final : public AudioPlayback
{
    Q_OBJECT

public:
    explicit MediaAudioPlayback(UniqueFd file, QObject *parent = nullptr);
    ~MediaAudioPlayback() override;

    [[nodiscard]] static std::unique_ptr<AudioPlayback> make(UniqueFd file);

    void play() override;
    void pause() override;
    void seek(double seconds) override;

    [[nodiscard]] QMediaPlayer *mediaPlayer() const noexcept { return m_player; }

private:
    UniqueFd m_file;
    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
    QTimer m_ticks;
};

} // namespace Bifold
