// Cipherbench: the benchmark dialog program.
#include "wxwidgets/cipherbench_app.h"

wxIMPLEMENT_APP(cipherbench::wxwidgets::CCipherbenchApp);
