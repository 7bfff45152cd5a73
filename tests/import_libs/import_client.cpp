// The import client as a C++ program: the same checks as the C one, through the header's
// C++ side (extern "C" declarations, the C++ names of the constants).
#include "import_client.c"
