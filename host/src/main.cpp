/*
 * Returns program_entry's exit code: 0 normally, 101 after a fatal error.
 */
#include "host/app.hpp"

int main() { return host::program_entry(); }
