// The end of the process when memory runs out: the common ERROR report,
// written with memory that was set aside for it at start-up.
#pragma once

// Sets aside the reserve block and installs the handler that operator new
// calls when an allocation fails. The handler gives the reserve back and
// removes itself before it builds the report, so that the report has memory
// to work with and a failure while reporting cannot call it again.
void InstallOutOfMemoryHandler();
