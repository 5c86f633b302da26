#include "Bifold/ViewModel/DatabaseBootstrap.h"
#include "Bifold/Views/Window/StartFailureAlert.h"
#include "BifoldApp.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // The HTML preview's browser shares OpenGL contexts with the windows; this must be set
    // before the application object is made.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    const QApplication application(argc, argv);
    Bifold::BifoldApp::describeApplication();

    // Without its database the program cannot run: the alert says why, and its closing ends
    // the process with the status 1.
    if (const std::optional<QString> failure = Bifold::prepareBifold()) {
        Bifold::showStartFailure(*failure);
        return QApplication::exec();
    }
    Bifold::BifoldApp bifold;
    bifold.newWindow();
    return QApplication::exec();
}
