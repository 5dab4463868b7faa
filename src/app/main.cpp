#include <cstdio>

int main(int, char **)
{
    std::fputs("sabt\n", stdout);
    return 0;
}
