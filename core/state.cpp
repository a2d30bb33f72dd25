// Storage for the interpreter's global objects.
#include "core/state.h"

RegisterFile reg;
std::string StatementText;
std::string PreviousStatement;
std::string ScriptPath;
