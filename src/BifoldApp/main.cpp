#include <QCoreApplication>

#include <cstdio>

int main()
{
    // The HTML preview's browser shares OpenGL contexts with the windows; this must be set
    // before the application object is made.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    std::puts("Bifold: the main window is not built yet; run `make test` to exercise what is.");
    return 0;
}
