/*
 * Hands the command line to nandhost::Main and returns its exit status.
 */
#include "nandhost.h"

int main(int argc, char** argv) { return nandhost::Main(argc, argv); }
