#pragma once

#include <QObject>

namespace Bifold {

// The player of one audio file, as the audio viewer's model drives it. Nothing plays until
// play(). Main thread only.
class AudioPlayback : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void play() = 0;
    virtual void pause() = 0;
    // Moves to the position exactly, without waiting for the move.
    virtual void seek(double seconds) = 0;

Q_SIGNALS:
    // The position, four times a second while playing.
    void timeChanged(double seconds);
    // The end of the file was reached.
    void playbackEnded();
    // The file cannot be played. May come more than once.
    void playbackFailed();
};

} // namespace Bifold
