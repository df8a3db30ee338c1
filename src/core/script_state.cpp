// Token list destruction and the location text of running scripts.
#include "core/script_state.h"

#include "core/node_chain.h"

ScriptState* ScriptState::ms_curScriptState = nullptr;

// DeleteChain clears each node's next before deleting it, so this destructor nests only one level
// deep.
StackNode::~StackNode() { DeleteChain(next); }

int ScriptState::depth() const
{
    int n = 0;
    for (const ScriptState* s = this; s; s = s->enclosing) ++n;
    return n;
}

std::string ScriptState::desc() const
{
    std::string text;
    for (const ScriptState* s = this; s; s = s->enclosing) {
        if (s != this) text += "\n\t";
        if (s->line != 0) text += " in " + s->name + " at line number " + std::to_string(s->line);
    }
    return text;
}

std::string ScriptState::getLocation()
{
    return ms_curScriptState ? ms_curScriptState->desc() : std::string();
}
