// Must not compile: a CommandLine adder given a count that differs from the
// number of argument pointers after it. Built only by the test that expects
// the compiler to refuse it; MISMATCH picks the case.
#include "args/command_line.h"

void registerArguments()
{
    static TArg<int> a("-a", "a"), b("-b", "b");
    CommandLine ComL("Mismatch");
#if MISMATCH == 1
    ComL.IntSet(1, &a, &b);  // more pointers than the count
#elif MISMATCH == 2
    ComL.IntSet(3, &a, &b);  // fewer pointers than the count
#elif MISMATCH == 3
    ComL.IntSet(0, &a);  // a pointer after a count of 0
#else
    ComL.IntSet(2, &a, &b);  // the control: a matching count compiles
#endif
}
