#pragma once

#include "Bifold/Dependency/Dependencies.h"
#include "Bifold/ViewModel/DatabaseBootstrap.h"
#include "Bifold/ViewModel/FilePanelViewModel.h"
#include "Bifold/ViewModel/PanelTestSupport.h"
#include "Bifold/ViewModel/VarnelViewModel.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

namespace Bifold::Testing {

// A window model over a scripted disk: both panels list the home folder, which holds one file
// and one folder, with the cursor on the file; its parent lists it alone. The Full Disk Access
// probe answers granted.
class WindowModelFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dependencies->diskClient = m_disk.client();
        m_dependencies->diskClient.hasFullDiskAccess = [](std::stop_token) -> QCoro::Task<bool> {
            co_return true;
        };
        m_dependencies->diskClient.builtInFolders = [] {
            return QList<BuiltInFolder>{{u"home"_s, u"Home"_s, fileURL("/home/u/")}};
        };
        bootstrapDatabase(*m_dependencies);
        m_disk.setListing(folder("/home/u/"), snapshot(entries({"a.txt", "sub/"}), u"/"_s));
        m_disk.setListing(PanelLocation::volumes(), snapshot({}));
        m_disk.setListing(folder("/home/"), snapshot(entries({"u/"}), u"/"_s));
        m_model = makeModel();
    }

    // A fresh window model, both panels listing the home folder with the cursor on the file.
    [[nodiscard]] std::unique_ptr<VarnelViewModel> makeModel()
    {
        auto made = std::make_unique<VarnelViewModel>();
        for (FilePanelViewModel *panel : {&made->left(), &made->right()}) {
            await(panel->reload(Anchor::top(), folder("/home/u/")));
            panel->setCursorID(u"a.txt"_s);
        }
        settle();
        return made;
    }

    // Lets the model's coalesced change signals run.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    ScopedDependencies m_dependencies{Dependencies::test()};
    ScriptedDiskClient m_disk;
    std::unique_ptr<VarnelViewModel> m_model;
};

} // namespace Bifold::Testing
