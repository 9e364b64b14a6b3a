// One of the setup programs of the disk set (tolvar-setup-index, -check,
// -tidy and -finish, shipped as tolvar41.exe to tolvar71.exe): the build
// chooses the step with TOLVAR_SETUP_STEP.
#include "core/file_size_limit.h"
#include "tools/diskset/setup_steps.h"

int main(int argc, char** argv) {
  tolvar::ignoreFileSizeSignal();
  return tolvar::runSetupStep(tolvar::SetupStep::TOLVAR_SETUP_STEP, argc, argv);
}
