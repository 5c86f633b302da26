/*
 * Checks how a chosen app icon reaches the running application, the executable's custom icon and
 * the installed artwork file. A fake icon layer records the calls meant for the executable, while
 * the window icon and the installed file are real. Tests that need a first change or missing
 * resources run in a child process, since that state lasts for the life of a process. The
 * remaining tests cover the AppIconClient dependency, the choice stored in the settings file and
 * the lookup of the bundle.
 */
#include "Settings/AppIcon.h"

#include "Bifold/Dependency/Dependencies.h"
#include "Bifold/Support/DiskErrors.h"
#include "Settings/AppIconArtwork.h"
#include "Settings/AppIconClient.h"
#include "Settings/Settings.h"
#include "Settings/SettingsBundle.h"
#include "Settings/SettingsStore.h"
#include "TestSupport/IssueCapture.h"
#include "TestSupport/TestEnvironment.h"
#include "TestSupport/TestTree.h"

#include <QFile>
#include <QGuiApplication>
#include <QMutex>
#include <QPixmap>
#include <QStandardPaths>
#include <QUrl>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

// The resources' cleanup function is declared at global namespace, as the registration is.
static void unregisterSettingsResources()
{
    Q_CLEANUP_RESOURCE(Settings);
}

namespace Bifold {
namespace {

const QString missingArtwork = u"The Quillmark icon is missing from the settings bundle."_qs;
const QString couldNotSet = u"Could not set the Quillmark app icon."_qs;

// Records what reaches the executable's custom icon and fails when told to.
struct FakeIconLayer
{
    // Shared between the fake and the functions it hands out, so the test sees their calls. The
    // mutex is there because applyAppIcon returns work to wait for, which need not run on the
    // test's thread.
    struct State
    {
        QMutex mutex;
        QList<QByteArray> calls;
        bool fails = false;
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    [[nodiscard]] ExecutableIconLayer layer() const
    {
        ExecutableIconLayer layer;
        layer.setCustomIcon = [state = state](const QByteArray &path, const QByteArray &uri) {
            const QMutexLocker locker(&state->mutex);
            // Recorded before the failure is thrown, so failed calls show up in the list too.
            state->calls.append("set " + path + ' ' + uri);
            if (state->fails)
                throw DiskActionError(u"Setting attribute metadata::custom-icon not supported"_qs);
        };
        layer.unsetCustomIcon = [state = state](const QByteArray &path) {
            const QMutexLocker locker(&state->mutex);
            state->calls.append("unset " + path);
            if (state->fails)
                throw DiskActionError(u"Setting attribute metadata::custom-icon not supported"_qs);
        };
        return layer;
    }

    [[nodiscard]] QList<QByteArray> calls() const
    {
        const QMutexLocker locker(&state->mutex);
        return state->calls;
    }
};

QByteArray executable()
{
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    // readlink writes no terminating null, so the length has to be passed along.
    return QByteArray(path, static_cast<qsizetype>(length));
}

QString installedArtworkPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           u"/bifold/Quillmark.png"_qs;
}

// QIcon has no equality operator, so icons are compared by their pixels, at one size and in one
// format.
QImage imageOf(const QIcon &icon)
{
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

QIcon solidIcon(Qt::GlobalColor color)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(color);
    return QIcon(pixmap);
}

TEST(AppIcon, QuillmarkSetsTheRunningIconAndTheExecutablesCustomIcon)
{
    const FakeIconLayer fake;
    applyAppIcon(AppIconChoice::quillmark, fake.layer()).waitForFinished();

    EXPECT_EQ(imageOf(QGuiApplication::windowIcon()),
              imageOf(QIcon(QPixmap::fromImage(AppIconArtwork::quillmark()))));
    // The expected URI is percent-encoded, as a home folder with a space or a letter outside ASCII
    // would need.
    const QByteArray uri = QUrl::fromLocalFile(installedArtworkPath()).toEncoded();
    EXPECT_EQ(fake.calls(), QList<QByteArray>{"set " + executable() + ' ' + uri});
    QFile resource(u":/SettingsPackage_Settings.bundle/Quillmark.png"_qs);
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    // The installed copy must match the bundled PNG byte for byte; it has not been decoded and
    // saved again.
    EXPECT_EQ(Testing::readFile(QFile::encodeName(installedArtworkPath())), resource.readAll());
}

TEST(AppIcon, AFailedCustomIconIsReportedAndTheRunningIconChangesAllTheSame)
{
    const FakeIconLayer fake;
    // Set before the work starts. The fake is const, but the state behind its pointer is not.
    fake.state->fails = true;
    const Testing::IssueCapture issues;
    applyAppIcon(AppIconChoice::quillmark, fake.layer()).waitForFinished();
    EXPECT_EQ(issues.messages(), QStringList{couldNotSet});
    EXPECT_EQ(imageOf(QGuiApplication::windowIcon()),
              imageOf(QIcon(QPixmap::fromImage(AppIconArtwork::quillmark()))));

    // Removing the custom icon fails the same way, silently.
    applyAppIcon(AppIconChoice::standard, fake.layer()).waitForFinished();
    EXPECT_EQ(issues.messages(), QStringList{couldNotSet});
}

// Returns a bool instead of using expectations because it runs in a child process, which passes
// its result on through its exit code.
bool standardPutsBackTheFirstIcon()
{
    // Gives the application a known icon before the first change, which is the one the standard
    // choice has to bring back.
    QGuiApplication::setWindowIcon(solidIcon(Qt::red));
    const QImage original = imageOf(QGuiApplication::windowIcon());
    const FakeIconLayer fake;
    applyAppIcon(AppIconChoice::quillmark, fake.layer()).waitForFinished();
    const bool changed = imageOf(QGuiApplication::windowIcon()) != original;
    applyAppIcon(AppIconChoice::standard, fake.layer()).waitForFinished();
    const bool restored = imageOf(QGuiApplication::windowIcon()) == original &&
                          imageOf(AppIconArtwork::standard()) == original;
    const QList<QByteArray> calls = fake.calls();
    // The size is tested first so that at(1) is never out of range; the two calls are the set by
    // Quillmark and then the unset.
    const bool unset = calls.size() == 2 && calls.at(1) == "unset " + executable();
    return changed && restored && unset;
}

bool missingArtworkChangesNothing()
{
    QGuiApplication::setWindowIcon(solidIcon(Qt::red));
    const QImage original = imageOf(QGuiApplication::windowIcon());
    // The bundle is found, then its artwork goes away.
    (void)settingsBundle();
    // Nothing registers the resources again afterwards, so this may only run in a process of its
    // own.
    unregisterSettingsResources();
    const Testing::IssueCapture issues;
    const FakeIconLayer fake;
    applyAppIcon(AppIconChoice::quillmark, fake.layer()).waitForFinished();
    // Once when the artwork is made, once by the apply.
    const bool reported = issues.messages() == QStringList{missingArtwork, missingArtwork};
    // A missing artwork stops the change before either icon: the window keeps the red one and the
    // layer is not called at all.
    return reported && imageOf(QGuiApplication::windowIcon()) == original && fake.calls().isEmpty();
}

// Each runs in a fresh process: the artwork is made once per process.
TEST(AppIconDeathTest, StandardPutsBackTheIconFromBeforeTheFirstChange)
{
    // This style runs the test binary again for the child, whereas a plain fork would inherit
    // artwork and icons already set up by an earlier test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(standardPutsBackTheFirstIcon() ? 0 : 1), testing::ExitedWithCode(0), "");
}

TEST(AppIconDeathTest, MissingArtworkIsReportedAndChangesNothing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(missingArtworkChangesNothing() ? 0 : 1), testing::ExitedWithCode(0), "");
}

TEST(AppIconClient, HasAValuePerContextAndCanBeReplaced)
{
    {
        // The test context's own client changes no icon but reports its name as an issue, so a
        // test that forgets to replace it is noticed.
        ScopedDependencies dependencies(Dependencies::test());
        const Testing::IssueCapture issues;
        dependencies->value<AppIconClient>().apply(AppIconChoice::standard);
        EXPECT_EQ(issues.messages(), QStringList{u"AppIconClient.apply"_qs});

        QList<AppIconChoice> applied;
        AppIconClient recording;
        recording.apply = [&applied](AppIconChoice choice) { applied.append(choice); };
        {
            // The inner scope starts from a copy, so replacing the client there leaves the outer
            // one as it was.
            ScopedDependencies inner(*dependencies);
            inner->set(recording);
            Dependencies::current().value<AppIconClient>().apply(AppIconChoice::quillmark);
        }
        EXPECT_EQ(applied, QList<AppIconChoice>{AppIconChoice::quillmark});
        // Back in the outer scope the call raises a second issue, and the recording still holds
        // only quillmark.
        dependencies->value<AppIconClient>().apply(AppIconChoice::standard);
        EXPECT_EQ(issues.messages().size(), 2);
    }
    const ScopedDependencies preview(Dependencies::preview());
    Dependencies::current().value<AppIconClient>().apply(AppIconChoice::quillmark);
}

TEST(ApplyStoredAppIcon, AppliesTheChoiceInTheSettingsFile)
{
    ScopedDependencies dependencies(Dependencies::test());
    QList<AppIconChoice> applied;
    AppIconClient recording;
    recording.apply = [&applied](AppIconChoice choice) { applied.append(choice); };
    dependencies->set(recording);

    // With no choice stored yet the standard icon is applied, and the settings file exists
    // afterwards with no content.
    applyStoredAppIcon();
    EXPECT_EQ(applied, QList<AppIconChoice>{AppIconChoice::standard});
    const QByteArray file =
        QFile::encodeName(Testing::testHome() + u"/.config/bifold/settings.json"_qs);
    EXPECT_TRUE(QFile::exists(QFile::decodeName(file)));
    EXPECT_EQ(Testing::readFile(file), QByteArray());

    // A choice made in the Settings window counts at once, while its write may be held back.
    SettingsStore::standard()->update(
        [](SettingsValues &values) { values.appIcon = AppIconChoice::quillmark; });
    applyStoredAppIcon();
    EXPECT_EQ(applied.last(), AppIconChoice::quillmark);
    // Forces the pending write out; only then can the file be compared.
    SettingsStore::standard()->flush();
    EXPECT_EQ(Testing::readFile(file), R"({"appIcon":"quillmark"})");
}

TEST(SettingsBundle, IsFoundFromItsOwnModule)
{
    EXPECT_EQ(settingsBundle().path(), u":/SettingsPackage_Settings.bundle"_qs);
    EXPECT_TRUE(settingsBundle().resourcePath(u"Quillmark", u"png").has_value());
    // A null image has width 0, so this fails if the artwork could not be loaded.
    EXPECT_GT(AppIconArtwork::quillmark().width(), 1);
}

} // namespace
} // namespace Bifold
