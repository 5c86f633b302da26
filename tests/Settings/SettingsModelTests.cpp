/*
 * Drives a SettingsModel against a SettingsStore on a file in a test tree, with the icon client
 * replaced by one that only records. The fixture installs the recorder before a test body builds
 * its model, so the choices the model applies land in one list. The tests then compare the model's
 * icon, the store's values and that list.
 */
#include "Settings/SettingsModel.h"

#include "Bifold/Dependency/Dependencies.h"
#include "Settings/SettingsStore.h"
#include "TestSupport/TestTree.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace Bifold {
namespace {

class SettingsModelTest : public testing::Test
{
protected:
    SettingsModelTest()
    {
        AppIconClient recording;
        recording.apply = [this](AppIconChoice choice) { m_applied.append(choice); };
        m_dependencies->set(recording);
    }

    std::shared_ptr<SettingsStore> storeWith(const QByteArray &contents)
    {
        // The contents must be in place before the store is made, since it takes its values from
        // the file it finds.
        m_tree.write("settings.json", contents);
        return std::make_shared<SettingsStore>(QFile::decodeName(m_tree.path("settings.json")));
    }

    Testing::TestTree m_tree;
    ScopedDependencies m_dependencies{Dependencies::test()};
    QList<AppIconChoice> m_applied;
};

TEST_F(SettingsModelTest, ShowsTheStoredChoiceAndAppliesItEachTimeItIsShown)
{
    const auto store = storeWith(R"({"appIcon":"quillmark"})");
    SettingsModel model(store);
    EXPECT_EQ(model.icon(), AppIconChoice::quillmark);
    // Building the model reads the stored choice but applies nothing; that waits for task().
    EXPECT_TRUE(m_applied.isEmpty());

    model.task();
    EXPECT_EQ(m_applied, QList<AppIconChoice>{AppIconChoice::quillmark});

    // Another window changed the choice meanwhile.
    store->update([](SettingsValues &values) { values.appIcon = AppIconChoice::standard; });
    // Made after the update, so the one signal counted below comes from task() alone.
    QSignalSpy changed(&model, &SettingsModel::iconChanged);
    model.task();
    EXPECT_EQ(model.icon(), AppIconChoice::standard);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(m_applied.last(), AppIconChoice::standard);
}

TEST_F(SettingsModelTest, ATapSelectsStoresAndAppliesAlsoTheSelectedChoice)
{
    const auto store = storeWith("");
    SettingsModel model(store);
    EXPECT_EQ(model.icon(), AppIconChoice::standard);
    QSignalSpy changed(&model, &SettingsModel::iconChanged);

    model.iconButtonTapped(AppIconChoice::quillmark);
    EXPECT_EQ(model.icon(), AppIconChoice::quillmark);
    EXPECT_EQ(store->values().appIcon, AppIconChoice::quillmark);
    EXPECT_EQ(m_applied, QList<AppIconChoice>{AppIconChoice::quillmark});

    model.iconButtonTapped(AppIconChoice::quillmark);
    // The second tap leaves the icon as it was, so the signal count stays at 1 while the applied
    // list grows to 2.
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(m_applied.size(), 2);

    store->flush();
    EXPECT_EQ(m_tree.read("settings.json"), R"({"appIcon":"quillmark"})");
}

} // namespace
} // namespace Bifold
