// A stand-in application for the tests of the open program: writes the
// arguments it received (after argv[0]), each ended by a NUL, then whether it
// leads a session of its own, into the file named by VEMO_OPEN_TEST_RECORD.
// The file is written beside and renamed, so a reader sees it whole.

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

int main(int argc, char** argv)
{
    const char* target = getenv("VEMO_OPEN_TEST_RECORD");
    if (target == nullptr)
        return 3;
    std::string content;
    for (int i = 1; i < argc; ++i) {
        content += argv[i];
        content += '\0';
    }
    content += getsid(0) == getpid() ? "detached" : "attached";
    const std::string temporary = std::string(target) + ".part";
    FILE* file = fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        return 4;
    fwrite(content.data(), 1, content.size(), file);
    fclose(file);
    return rename(temporary.c_str(), target) == 0 ? 0 : 5;
}
