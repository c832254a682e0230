#pragma once
// The whole program: platform set-up, the application object, its run and the exit clean-up.
// main() only calls this, so other front ends (the start-up benchmark) run the very same path.
// It stands above both the start-up decisions (entry.h) and the application object (main_app.h).

int run_program(int &argc, char **argv);
