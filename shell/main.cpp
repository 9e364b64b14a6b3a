// tolvar: full-screen Bible study program for the terminal.
#include "shell/startup.h"

int main(int argc, char* argv[]) { return tolvar::runTolvar(argc, argv); }
