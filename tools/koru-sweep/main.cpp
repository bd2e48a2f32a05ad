#include <cstdio>

int main()
{
    std::fputs("koru-sweep: not built yet\n", stderr);
    return 3;
}
