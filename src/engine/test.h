// @Test: a run of the network without synaptic modification, presenting a
// window of an input sequence, with the testing averages and analysis file.
#pragma once

#include "core/arg_token.h"

// @Test( -time T [-name S] [-Pstart a] [-Pend b] [-begin s] [-analysis file]
//        [-comp] [-inhlearn] [-savestate] [-cellrec n ...] [-norecord n ...] )
void Test(ArgTokenList& args);
