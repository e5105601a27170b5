// Runs a command as a child process with its standard output discarded and prints the child's
// peak resident set size in kilobytes, as the kernel counted it (getrusage of the child).
#include <cstdio>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: peak_rss PROGRAM [ARG]...\n");
        return 2;
    }
    pid_t const child = fork();
    if (child < 0)
        return 2;
    if (child == 0) {
        int const null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        return 2;
    std::printf("%ld\n", usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
