// Maps the file given as the first argument into memory, as a program maps a
// library it has loaded, names itself after the second argument and waits
// until it is ended.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 64;
    const int file = ::open(argv[1], O_RDONLY);
    if (file < 0 || ::mmap(nullptr, 1, PROT_READ, MAP_PRIVATE, file, 0) == MAP_FAILED)
        return 65;
    ::prctl(PR_SET_NAME, argv[2]);
    for (;;)
        ::pause();
}
