// Huge-page backing of the network's synapse arrays. Each time step reads
// the synapse records at random all over the network (the outgoing synapses
// of a neuron lie in the rows of other neurons); with 4 KB pages most of
// those reads also miss the address-translation cache, which costs as much
// again as the memory access itself on a large network.
//
// The arrays are allocated for huge pages already (huge_page_allocator.h),
// so where the system grants those at first touch the collapse below finds
// nothing left to do and returns at once. It remains for the pages that did
// not get them: none was free when the arrays were filled, or the system
// grants huge pages on request only, not at first touch.
#pragma once

// Asks the system to back the synapse records, the groups of the synapses
// (inMatrix.groupOf) and the outgoing index of the built network by 2 MB
// pages, once per built network (a later call for the
// same arrays does nothing). On systems without synchronous huge-page
// collapse it does nothing; it never changes the contents of the arrays.
void BackSynapsesByHugePages();
