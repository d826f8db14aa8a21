// Exits with the code given as the first argument. With a FIFO as the second
// argument it first waits until the test has opened and closed that FIFO, so
// the test knows the process is running until it lets it go.

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 64;
    if (argc > 2) {
        const int fifo = ::open(argv[2], O_RDONLY);
        if (fifo < 0)
            return 65;
        char buffer[64];
        while (::read(fifo, buffer, sizeof buffer) > 0) { }
        ::close(fifo);
    }
    return std::atoi(argv[1]);
}
