#include <cstdio>

int main()
{
    std::puts("Bifold: the main window is not built yet; run `make test` to exercise what is.");
    return 0;
}
