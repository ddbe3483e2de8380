// Program main of the desktop application. The command line and the window come with the
// application shell; until then the program only confirms that it was built.
#include "bms/lib/model.h"

int main() { return 0; }
