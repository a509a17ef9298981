#pragma once
// The process object of a toolbox test program: its environment starts the
// toolbox as a program does (a process object, whose start-up makes the
// task manager with the main thread as main task), so the tests record
// errors as a program does. A test that needs a process object of its own
// ends the program's for its duration with StOwnProcess.

namespace vemo {
class VProcess;
}

namespace vemo::test {

// The program's process object, null while a test has its own.
VProcess* ProgramProcess();

// Ends the program's process object (and so the task manager) for its
// life, and makes a fresh one afterwards.
class StOwnProcess {
public:
    StOwnProcess();
    ~StOwnProcess();
    StOwnProcess(const StOwnProcess&) = delete;
    StOwnProcess& operator=(const StOwnProcess&) = delete;
};

}  // namespace vemo::test
