/*
 * Runs the live audio file loading against real files in a temporary tree, from opening a path to
 * reading length and artwork. A successful open yields two descriptors, one for playback and one
 * that the metadata read takes over. The remaining tests cover what must not open, who closes a
 * descriptor, cancellation, and content that is not audio.
 */
#include "QuickViewer/AudioFileLoading.h"

#include "Bifold/Support/DiskErrors.h"
#include "MediaFixtures.h"
#include "QuickViewer/MediaFileOpening.h"
#include "QuickViewer/QuickViewerReadError.h"
#include "TestSupport/Coroutines.h"
#include "TestSupport/TestTree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using namespace Qt::StringLiterals;

namespace Bifold {
namespace {

using Testing::TestTree;

// Takes both steps in the order the loading needs: the open supplies the metadata descriptor that
// the info call consumes. The playback descriptor is only checked for validity, since nothing here
// plays.
AudioFileInfo load(const FileURL &url)
{
    const AudioFileLoading loading = AudioFileLoading::live();
    OpenedAudioFile opened = Testing::await(loading.open(url, {}));
    EXPECT_TRUE(opened.playback.isValid());
    return Testing::await(loading.info(std::move(opened.metadata), {}));
}

TEST(AudioFileLoading, LengthAndTheFirstPictureThatDecodes)
{
    const TestTree tree({});
    tree.write("plain.mp3", Testing::silentMp3(200));
    tree.write("pictures.mp3", Testing::silentMp3(200));
    QImage cover(30, 20, QImage::Format_RGB32);
    cover.fill(Qt::blue);
    QImage second(8, 8, QImage::Format_RGB32);
    second.fill(Qt::green);
    // The order matters: the undecodable bytes must be skipped and the search must end at the blue
    // picture. The two images differ in size and colour, so taking the green 8 by 8 one would show
    // up in both checks below.
    Testing::addPictures(tree.path("pictures.mp3"),
                         {"these bytes are no image", Testing::encodedImage(cover, "PNG"),
                          Testing::encodedImage(second, "PNG")});

    const AudioFileInfo plain = load(tree.url("plain.mp3"));
    EXPECT_NEAR(plain.duration, Testing::silentMp3Duration(200), 0.001);
    EXPECT_TRUE(plain.artwork.isNull());

    const AudioFileInfo pictures = load(tree.url("pictures.mp3"));
    EXPECT_NEAR(pictures.duration, Testing::silentMp3Duration(200), 0.001);
    EXPECT_EQ(pictures.artwork.size(), QSize(30, 20));
    EXPECT_EQ(pictures.artwork.pixelColor(0, 0), QColor(Qt::blue));
}

TEST(AudioFileLoading, NameWithBytesThatAreNoUtf8)
{
    const TestTree tree({});
    // The byte 0xFF cannot occur in UTF-8, so the path is joined as raw bytes and becomes a URL
    // through fromEncodedPath, without a QString in between that could not hold it unchanged.
    const QByteArray path = tree.root() + "/song\xff.mp3";
    tree.write("song\xff.mp3", Testing::silentMp3(50));
    const AudioFileInfo info = load(FileURL::fromEncodedPath(path.toStdString()));
    EXPECT_NEAR(info.duration, Testing::silentMp3Duration(50), 0.001);
}

TEST(AudioFileLoading, TheMetadataReadClosesItsDescriptor)
{
    const TestTree tree({});
    tree.write("song.mp3", Testing::silentMp3(10));
    const int descriptor = ::open(tree.path("song.mp3").constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    (void)readAudioFileInfo(UniqueFd(descriptor), {});
    // The plain number outlives the transfer into UniqueFd, and fcntl answers -1 for a number that
    // is no longer open.
    EXPECT_EQ(::fcntl(descriptor, F_GETFD), -1);
}

TEST(AudioFileLoading, OnlyRegularFilesOpen)
{
    const TestTree tree({});
    // The system call open accepts a directory for reading, so a successful open alone does not
    // prove a regular file.
    tree.makeDirectory("folder.mp3");
    ASSERT_EQ(::mkfifo(tree.path("fifo.mp3").constData(), 0644), 0);
    // A socket cannot be opened at all.
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(socket, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = tree.path("socket.mp3");
    // Strictly less leaves room for the terminator, which is already there because the address was
    // zero-initialised and memcpy copies only the characters.
    ASSERT_LT(static_cast<size_t>(socketPath.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.constData(), static_cast<size_t>(socketPath.size()));
    // Binding is what creates the socket's entry in the tree.
    ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);

    for (const char *name : {"missing.mp3", "folder.mp3", "fifo.mp3", "socket.mp3"}) {
        // The FIFO has no writer: an open that waited for one would never return.
        EXPECT_THROW(Testing::await(openMediaFile(tree.url(name), {})), QuickViewerReadError)
            << name;
    }
    ::close(socket);
}

TEST(AudioFileLoading, StopsWhenCancelled)
{
    const TestTree tree({});
    tree.write("song.mp3", Testing::silentMp3(10));
    std::stop_source stop;
    // Requested before either call starts, so the outcome does not depend on timing. The song
    // itself is valid, which leaves the stop token as the reason for the exception.
    stop.request_stop();
    EXPECT_THROW(Testing::await(openMediaFile(tree.url("song.mp3"), stop.get_token())),
                 OperationCancelled);
    const int descriptor = ::open(tree.path("song.mp3").constData(), O_RDONLY | O_CLOEXEC);
    EXPECT_THROW((void)readAudioFileInfo(UniqueFd(descriptor), stop.get_token()),
                 OperationCancelled);
}

TEST(AudioFileLoading, RandomBytesHaveNoLength)
{
    const TestTree tree({});
    QByteArray noise(20'000, '\0');
    // A fixed formula keeps the bytes the same on every run: index 0 gives 13, index 1 gives 7932
    // % 251 = 151. Values end at 250, so 0xFF, with which an MPEG audio frame header begins, never
    // appears.
    for (qsizetype index = 0; index < noise.size(); ++index)
        noise[index] = static_cast<char>((index * 7919 + 13) % 251);
    tree.write("noise.mp3", noise);
    // The metadata reader opens such a file; the player is what refuses it.
    EXPECT_EQ(load(tree.url("noise.mp3")).duration, 0);
}

} // namespace
} // namespace Bifold
