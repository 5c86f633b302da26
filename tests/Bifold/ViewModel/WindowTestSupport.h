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
        m_window.reset();
        m_disk = ScriptedDiskClient();
        m_terminalFolders.clear();
        m_terminalOpens = true;
        m_dependencies->diskClient = m_disk.client();
        m_dependencies->diskClient.builtInFolders = [] {
            return QList<BuiltInFolder>{{u"home"_s, u"Home"_s, fileURL("/home/u/")}};
        };
        m_dependencies->workspaceClient.openInTerminal =
            [this](FileURL folder) -> QCoro::Task<bool> {
            m_terminalFolders.append(std::move(folder));
            co_return m_terminalOpens;
        };
        bootstrapDatabase(*m_dependencies);
        m_disk.setListing(folder("/home/u/"), snapshot(entries({"a.txt", "b.txt", "sub/"})));
        m_disk.setListing(folder("/other/"), snapshot(entries({"x.txt"})));
        m_disk.setListing(PanelLocation::volumes(), snapshot({}));
        m_window = std::make_unique<VarnelViewModel>();
        await(m_window->left().reload(Anchor::top(), folder("/home/u/")));
        await(m_window->right().reload(Anchor::top(), folder("/other/")));
    }

    [[nodiscard]] qsizetype loadCount() const
    {
        return m_disk.calls(ScriptedDiskClient::Operation::load).size();
    }

    // Runs the event loop until what is queued now has run.
    static void settleEvents()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    ScopedDependencies m_dependencies{Dependencies::test()};
    ScriptedDiskClient m_disk;
    QList<FileURL> m_terminalFolders;
    bool m_terminalOpens = true;
    std::unique_ptr<VarnelViewModel> m_window;
};

} // namespace Bifold::Testing
