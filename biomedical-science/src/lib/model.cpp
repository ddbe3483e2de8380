// The Biomedical Science model library.
#include "bms/lib/model.h"
