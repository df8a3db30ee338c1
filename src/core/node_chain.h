// Destruction of the singly linked token lists (script tokens, calculator
// tokens): the nodes after a head are deleted one at a time, so that a long
// list does not exhaust the call stack through nested destructors.
#pragma once

// Deletes every node reached through next and leaves next null. Each node is
// unlinked before it is deleted, so its own destructor finds nothing to do.
template <class Node>
void DeleteChain(Node*& next)
{
    Node* node = next;
    next = nullptr;
    while (node) {
        Node* following = node->next;
        node->next = nullptr;
        delete node;
        node = following;
    }
}
