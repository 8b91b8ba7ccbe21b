// Prints the host's raw monotonic clock in milliseconds: the clock that Wine's GetTickCount
// and its +timestamp debug output count, so host and Windows times can be compared.
#include <cstdio>
#include <ctime>

int main()
{
    timespec now;
    if (clock_gettime(CLOCK_MONOTONIC_RAW, &now) != 0) {
        std::perror("clock_gettime");
        return 1;
    }
    std::printf("%.3f\n", now.tv_sec * 1e3 + now.tv_nsec / 1e6);
    return 0;
}
