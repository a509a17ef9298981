// updater: replaces an installed application bundle by a newer one, then
// relaunches the application. See VUpdateEngine.h.

#include "toolbox/tasks/VProcess.h"
#include "updater/VUpdateEngine.h"

int main(int argc, char** argv)
{
    vemo::sProcessCommandLineArgc = argc;
    vemo::sProcessCommandLineArgv = argv;
    return vemo::UpdaterMain();
}
