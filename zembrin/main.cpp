#include "zembrin/zembrin.h"

int main(int argc, char** argv) { return ZembrinMain(argc, argv); }
