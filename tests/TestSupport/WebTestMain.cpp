#include "TestSupport/IssueCapture.h"
#include "TestSupport/TestEnvironment.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// The main of the suites that run Qt WebEngine.
int main(int argc, char **argv)
{
    Bifold::Testing::prepareTestEnvironment();
    // The browser refuses to start its sandbox as root, which is how CI runs the tests; the
    // program itself never turns the sandbox off.
    if (Bifold::Testing::isRoot())
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    // The browser shares OpenGL contexts with the application's windows.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    const QApplication application(argc, argv);
    Bifold::Testing::IssueCapture::installHandler();
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    Bifold::Testing::cleanupTestEnvironment();
    return result;
}
