// The setup steps that the installer runs from the disk set in the folder it
// installs into, after bible.exe has written the verse text kjv.txt there:
//
//   step    shipped as    what it does in the current folder
//   index   tolvar41.exe  builds bible.ind and the book files from kjv.txt
//   check   tolvar51.exe  reads every verse and every word's occurrence list
//                         back and compares them with kjv.txt (when it is there)
//   tidy    tolvar61.exe  removes kjv.txt once the data set holds all its verses
//   finish  tolvar71.exe  checks that every file tolvar needs is there
//
// Each step takes no arguments, prints one line on standard output saying
// what it did and exits kSetupDone; on failure it prints one line on
// standard error and exits kSetupFailed; given --help or --version it prints
// its usage line or version on standard output (core/program_info.h), given
// any other argument its usage line on standard error and exits kSetupUsage. Every line starts with
// the shipped name ("tolvar41: ...").
#pragma once

namespace tolvar {

enum class SetupStep { index, check, tidy, finish };

constexpr int kSetupDone = 0;
constexpr int kSetupFailed = 1;
constexpr int kSetupUsage = 2;

// The verse text the data set is made from, and the program tolvar as the
// disk set ships it.
constexpr char kVerseTextName[] = "kjv.txt";
constexpr char kProgramFileName[] = "tolvar.exe";
// The second palette, shipped beside colours.pal for monochrome screens.
constexpr char kMonoPaletteName[] = "mono.pal";

// The name the step's program is shipped under, without ".exe": "tolvar41".
const char* setupStepName(SetupStep step);

// Runs step on the current folder as its program, given the program's
// arguments; returns the exit status.
int runSetupStep(SetupStep step, int argc, char** argv);

}  // namespace tolvar
