#pragma once

#include "Bifold/ViewModel/DatabaseBootstrap.h"
#include "Bifold/ViewModel/VarnelViewModel.h"
#include "PanelTestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

namespace Bifold::Testing {

// A window over a scripted disk and a fresh test database: the left panel lists /home/u/ (the
// built-in folder "home") with a.txt, b.txt and the folder sub, the right one /other/ with
// x.txt. The terminal opens, or not, as terminalOpens says, and records the folders asked for.
class WindowTest : public testing::Test
{
protected:
    // Also called again by table tests, for a fresh window over a fresh disk per case.
    void SetUp() override
    {
        window.reset();
        disk = ScriptedDiskClient();
        terminalFolders.clear();
        terminalOpens = true;
        m_dependencies->diskClient = disk.client();
        m_dependencies->diskClient.builtInFolders = [] {
            return QList<BuiltInFolder>{{u"home"_s, u"Home"_s, fileURL("/home/u/")}};
        };
        m_dependencies->workspaceClient.openInTerminal =
            [this](FileURL folder) -> QCoro::Task<bool> {
            terminalFolders.append(std::move(folder));
            co_return terminalOpens;
        };
        bootstrapDatabase(*m_dependencies);
        disk.setListing(folder("/home/u/"), snapshot(entries({"a.txt", "b.txt", "sub/"})));
        disk.setListing(folder("/other/"), snapshot(entries({"x.txt"})));
        disk.setListing(PanelLocation::volumes(), snapshot({}));
        window = std::make_unique<VarnelViewModel>();
        await(window->left().reload(Anchor::top(), folder("/home/u/")));
        await(window->right().reload(Anchor::top(), folder("/other/")));
    }

    [[nodiscard]] qsizetype loadCount() const
    {
        return disk.calls(ScriptedDiskClient::Operation::load).size();
    }

    // Runs the event loop until what is queued now has run.
    static void settleEvents()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    ScopedDependencies m_dependencies{Dependencies::test()};
    ScriptedDiskClient disk;
    QList<FileURL> terminalFolders;
    bool terminalOpens = true;
    std::unique_ptr<VarnelViewModel> window;
};

} // namespace Bifold::Testing
