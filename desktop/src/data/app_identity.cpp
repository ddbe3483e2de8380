// The application's names and version.
#include "desktop/data/app_identity.h"
