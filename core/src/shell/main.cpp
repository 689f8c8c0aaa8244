// The process entry: the main thread becomes the window and event-loop thread.
#include "shell/startup.h"

int main(int argc, char** argv) { return tessary::run(argc, argv); }
