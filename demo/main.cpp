#include <cstdio>

// Stand-in until the demo form exists: it opens nothing and says so.
int main()
{
    std::puts("nimbo-demo: the demo window is not built yet; nothing to show.");
    return 0;
}
