// Setting model variables: @SetVar and @SetLoopVar hand every assignment to
// UpdateParams, which refuses read-only, unknown and ill-formed values,
// stores the value and carries it into the model (network globals, the
// default neuron and synapse types, the interneurons of the populations
// whose type does not set the variable itself). The first assignment of a
// run creates the model defaults.
#include "model/model_vars.h"

#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

#include "args/command_line.h"
#include "args/convert.h"
#include "core/error_report.h"
#include "core/output.h"
#include "core/tolerance.h"
#include "model/izhikevich.h"
#include "model/neuron_type.h"
#include "model/population.h"
#include "model/synapse_type.h"
#include "store/network_globals.h"
#include "store/program_state.h"
#include "store/system_var.h"

namespace {

// The populations whose neuron type does not list the variable: a type that
// sets it keeps its own value for its populations.
void forPopulationsConcerned(const std::string& name, const std::function<void(Population&)>& apply)
{
    for (Population& p : Population::Member)
        if (!p.neuronType->hasParameter(name)) apply(p);
}

// The two flags choose which interneuron lists are visited: lambdaFB passes true, false and
// reaches the feedback list, while Activity passes true, true and reaches both.
void forInterneuronsConcerned(const std::string& name, bool feedback, bool feedforward,
                              const std::function<void(Interneuron&)>& apply)
{
    forPopulationsConcerned(name, [&](Population& p) {
        if (feedback)
            for (Interneuron& in : p.fbInterneurons) apply(in);
        if (feedforward)
            for (Interneuron& in : p.ffInterneurons) apply(in);
    });
}

// Returns null when no type is called "default". Callers test for that and then leave the model
// alone, although the script variable itself is already stored.
SynapseType* defaultSynapseType()
{
    auto it = SynapseType::Member.find("default");
    return it == SynapseType::Member.end() ? nullptr : &it->second;
}

NeuronType* defaultNeuronType()
{
    auto it = NeuronType::Member.find("default");
    return it == NeuronType::Member.end() ? nullptr : &it->second;
}

// setAlphaDecay must follow the assignment so that it works from the new alpha. The same call is
// made after NMDArise changes.
void rebuildDefaultAlpha(float alpha)
{
    if (SynapseType* s = defaultSynapseType()) {
        s->alpha = alpha;
        s->setAlphaDecay();
    }
}

// For the inhibition constants -1 is the mark for off, compared within a tolerance. A value of 0
// is therefore on.
bool isSwitchedOn(float v) { return std::fabs(static_cast<double>(v) + 1.0) > FloatTolerance; }

void requirePositive(const std::string& name, int v)
{
    if (v < 1) ErrorExit(name + " must be positive");
}

// A filter given to a neuron type or an interneuron must hold something.
const std::vector<float>& usableFilter(const std::vector<float>& filter)
{
    if (filter.empty()) ErrorExit("Attempted to create empty filter");
    return filter;
}

// UpdateParams has already stored v when this runs, so a branch only checks the range and carries
// the value into the model. A name without a branch is simply a stored variable.
void applyInt(const std::string& name, int v)
{
    if (name == "ni") {
        // Unsigned below: 0 or a negative count would become enormous.
        if (v < 1) ErrorExit("ni must be positive");
        // The old count is needed after ni changes, to recognise the populations that spanned the
        // whole network. Going from 100 to 200 neurons, a population over 0..99 becomes 0..199,
        // while one over 50..99 or 0..49 keeps its bounds.
        const std::uint32_t oldNi = ni;
        ni = static_cast<std::uint32_t>(v);
        for (Population& p : Population::Member)
            if (p.firstNeuron == 0 && p.lastNeuron == oldNi - 1) p.lastNeuron = ni - 1;
    } else if (name == "FBInternrnAxonalDelay") {
        requirePositive(name, v);
        forPopulationsConcerned(name, [&](Population& p) { p.updateFBInterneuronAxonalDelay(static_cast<std::uint32_t>(v)); });
    } else if (name == "FFInternrnAxonalDelay") {
        requirePositive(name, v);
        forPopulationsConcerned(name, [&](Population& p) { p.updateFFInterneuronAxonalDelay(static_cast<std::uint32_t>(v)); });
    } else if (name == "seed") {
        // The seed gets just a range check here; no random generator is touched.
        requirePositive(name, v);
    } else if (name == "NMDArise") {
        if (v < 0 || v > 19) ErrorExit(name + " must be between zero and 19, inclusive");
        if (SynapseType* s = defaultSynapseType()) {
            // The type holds one more than the script value, so the accepted range 0..19 becomes
            // 1..20. The decay is set again because it has to match the new rise length.
            s->NMDArise = static_cast<std::uint32_t>(v) + 1;
            s->setAlphaDecay();
        }
    } else if (name == "saveZbarArray") {
        // Only the value 1 triggers saveZbar; other integers are stored without effect here.
        if (v == 1)
            if (SynapseType* s = defaultSynapseType()) s->saveZbar();
    } else if (name == "UseWeightedActAvg") {
        forInterneuronsConcerned(name, true, true, [&](Interneuron& in) { in.useWeightedActAvg = v != 0; });
    }
}

// Runs after UpdateParams has stored v, and some branches rely on that: convolveFilters reads
// deltaT back from SystemVar, and GetIzhExplicitCount counts the Izhikevich value just given.
// Related variables are written with SetFloatVar, which does not come back through this function,
// so alpha and NMDAeFoldDecay can update each other without a loop.
void applyFloat(const std::string& name, float v)
{
    const double dv = v;
    if (name == "Activity") {
        forInterneuronsConcerned(name, true, true, [&](Interneuron& in) { in.activity = dv; });
    } else if (name == "NMDAeFoldDecay") {
        const float deltaT = SystemVar::GetFloatVar("deltaT");
        // The decay per time step follows from the e-fold time: with deltaT 1 and an e-fold time
        // of 100, alpha is exp(-0.01), about 0.990. An e-fold time at or below the tolerance gives
        // alpha 0 and avoids dividing by zero.
        const float a = v > FloatTolerance ? std::exp(-deltaT / v) : 0.0f;
        SystemVar::SetFloatVar("alpha", a);
        rebuildDefaultAlpha(a);
    } else if (name == "alpha") {
        const float deltaT = SystemVar::GetFloatVar("deltaT");
        // The inverse of the formula in the NMDAeFoldDecay branch: with deltaT 1, alpha 0.990
        // gives about 100. An alpha near zero or below maps to 0, because its logarithm could not
        // be used.
        SystemVar::SetFloatVar("NMDAeFoldDecay", v > FloatTolerance ? -deltaT / std::log(v) : 0.0f);
        rebuildDefaultAlpha(v);
    } else if (name == "K0Dend" || name == "KFBDend" || name == "KFFDend") {
        (name == "K0Dend" ? K0Dend : name == "KFBDend" ? KFBDend : KFFDend) = v;
        useDendInh = isSwitchedOn(v);
    } else if (name == "K0" || name == "KFB" || name == "KFF") {
        (name == "K0" ? K0Soma : name == "KFB" ? KFBSoma : KFFSoma) = v;
        useSomaInh = isSwitchedOn(v);
    } else if (name == "lambdaFB") {
        forInterneuronsConcerned(name, true, false, [&](Interneuron& in) { in.synModRate = dv; });
    } else if (name == "lambdaFF") {
        forInterneuronsConcerned(name, false, true, [&](Interneuron& in) { in.synModRate = dv; });
    } else if (name == "mu") {
        if (SynapseType* s = defaultSynapseType()) s->mu = v;
    } else if (name == "PyrToInternrnWtAdjDecay") {
        forInterneuronsConcerned(name, true, true, [&](Interneuron& in) { in.actAvgRate = dv; });
    } else if (name == "deltaT") {
        const float eFold = SystemVar::GetFloatVar("NMDAeFoldDecay");
        // The e-fold time is the quantity kept when the time step changes, and alpha follows it.
        // With an e-fold time of 100, going from deltaT 1 to 2 moves alpha from about 0.990 to
        // 0.980. Without a positive e-fold time alpha stays as it is.
        if (eFold > FloatTolerance) {
            const float a = std::exp(-v / eFold);
            SystemVar::SetFloatVar("alpha", a);
            rebuildDefaultAlpha(a);
        }
        // The combined filter has deltaT as a factor, so it is rebuilt for each registered type,
        // including those that set their own filters.
        for (auto& [typeName, type] : NeuronType::Member) type.convolveFilters();
    } else if (name == "InternrnExcDecay") {
        forInterneuronsConcerned(name, true, true, [&](Interneuron& in) { in.excDecay = v; });
    } else if (name == "synFailRate") {
        // The variable is a failure rate and the type holds the chance of success: 0.2 becomes
        // 0.8.
        if (SynapseType* s = defaultSynapseType()) s->transmitProb = 1.0f - v;
    } else if (name == "WeightedActAvgAdj") {
        forInterneuronsConcerned(name, true, true, [&](Interneuron& in) { in.weightedActAvgAdj = v; });
    } else if (name == "IzhA" || name == "IzhB" || name == "IzhC" || name == "IzhD") {
        // The threshold model cannot be swapped for Izhikevich's once the
        // network exists; the count includes the value just stored.
        if (ProgramState::Current && ProgramState::Current->isNetworkCreated && GetIzhExplicitCount() != 6)
            ErrorExit("cannot change to use Izhikevich model after invoking CreateNetwork");
    }
}

// The text is already stored when this runs. caller is used for the data look-ups of the two
// filter variables, so that they can refer to the command in use.
void applyString(const std::string& name, const std::string& s, const std::string& caller)
{
    if (name == "ThresholdType") {
        const ThresholdType t = parseThresholdType(s);
        if (t == ThresholdType::None) ErrorExit(name + " must be one of (Simple, E, Log, Rational)");
        if (NeuronType* n = defaultNeuronType()) n->thresholdType = t;
    } else if (name == "LearningRuleType") {
        const LearningRuleType r = parseLearningRuleType(s);
        if (r == LearningRuleType::None)
            ErrorExit(name + " must be one of (PostSyn, PostSynB, PostSynC, MvgAvg, MultiActPostSyn)");
        // The tables keep the shape of the rule they were built with.
        if (SynapseType* syn = defaultSynapseType()) syn->learningRule = r;
    } else if (name == "DendriteToSomaFilter") {
        // No parsed command line reaches this point, so a bare one is made from the caller's name
        // for the data look-up.
        const CommandLine ComL(caller);
        const std::vector<float> filter = FilterFromData(s, caller, ComL);
        for (auto& [typeName, type] : NeuronType::Member) {
            // A type that was given its own filter in -params keeps it. The emptiness check sits
            // in the loop after this test, so an empty filter ends the run only if some type would
            // take it.
            if (type.hasParameter(name)) continue;
            type.dendriteToSomaFilter = usableFilter(filter);
            type.convolveFilters();
        }
    } else if (name == "SynapseFilter") {
        const CommandLine ComL(caller);
        const std::vector<float> filter = FilterFromData(s, caller, ComL);
        // This switch decides whether the neuron type's generic synapse takes the filter too. The
        // interneurons below take it in both cases.
        const bool generic = SystemVar::GetIntVar("WtFiltIsGeneric") != 0;
        forPopulationsConcerned(name, [&](Population& p) {
            if (generic) {
                p.neuronType->genericSynapse.filter = usableFilter(filter);
                // The combined filter is derived from the generic one and would be stale without
                // this. Populations that share a type repeat the work with the same result.
                p.neuronType->convolveFilters();
            }
            for (auto* list : {&p.fbInterneurons, &p.ffInterneurons})
                for (Interneuron& in : *list) {
                    in.filter = usableFilter(filter);
                    // The restart comes after the new filter is in place, so the interneuron does
                    // not go on with state that belongs to the old one.
                    in.restart();
                }
        });
    } else if (name == "IzhType") {
        std::string letter = s;
        // assignIzhParams matches upper-case letters, so "a" must become "A" first. The cast to
        // unsigned char is needed because toupper is undefined for negative char values.
        for (char& ch : letter) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        const std::vector<float> preset = assignIzhParams(letter);
        // Stored directly, without the checks of the variables themselves.
        for (int k = 0; k < IzhPresetCount; ++k) SystemVar::SetFloatVar(IzhPresetNames[k], preset[k]);
    } else if (name == "riseFile") {
        if (SynapseType* syn = defaultSynapseType()) syn->setRiseFile(s);
    }
}

// The integer the text spells, when it prints back exactly as given.
bool readExactInt(const std::string& text, int& value)
{
    // from_chars stops at the first character that does not fit, so trailing text is caught by the
    // comparison at the end. "12" passes; "12.0", "007" and "-0" print back differently, "+5" does
    // not parse, and a number beyond int reports an error code.
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr == begin) return false;
    return std::to_string(value) == text;
}

struct Deprecated {
    const char* name;
    const char* replacement;  // nullptr: the name has no effect
};

// SetVar searches this table before it calls UpdateParams. "Kr" is assigned as "KFB" after a
// notice, whereas "dt" gets the notice and its value is dropped. SetLoopVar does not consult the
// table.
constexpr Deprecated DeprecatedNames[] = {
    {"KCA", "VarKConductance"}, {"KdAdjDecay", "PyrToInternrnWtAdjDecay"},
    {"DASConst", "lambdaFB"},   {"wNoise", "synFailRate"},
    {"Ki", "KFF"},              {"Kr", "KFB"},
    {"v", nullptr},             {"dt", nullptr},
    {"nmda", nullptr},          {"niCA1", nullptr},
    {"PeriodCA1", nullptr},     {"ActivityTestCA1", nullptr},
    {"ActivityTrainCA1", nullptr}, {"AmplitudeCA1", nullptr},
    {"ConCA3CA1", nullptr},
};

}  // namespace

void setDefaults(std::uint32_t n)
{
    // UpdateParams tests this flag, so the defaults are made once. A second run would stop in
    // NeuronType::addMember, because "default" is already registered.
    ProgramState::areDefaultsSet = true;
    const LearningRuleType rule = parseLearningRuleType(SystemVar::GetStrVar("LearningRuleType"));
    const ThresholdType threshold = parseThresholdType(SystemVar::GetStrVar("ThresholdType"));
    NeuronType& type = NeuronType::addMember("default", true, false, threshold);
    SynapseType::addMember("default", rule, SystemVar::GetFloatVar("mu"),
                           static_cast<std::uint32_t>(SystemVar::GetIntVar("NMDArise")), SystemVar::GetFloatVar("alpha"),
                           1.0f, SystemVar::GetFloatVar("synFailRate"), "default", "default");
    // The population keeps a pointer to the type, so the type has to be registered first; map
    // entries do not move, which keeps the pointer valid. n must be at least 1, since n - 1 is
    // unsigned and would wrap at 0.
    Population::Member.emplace_back(0, n - 1, &type);
}

void UpdateParams(const std::string& name, const std::string& value, const std::string& caller)
{
    if (SystemVar::IsReadOnly(name)) ErrorExit("cannot set read-only variable " + name);
    // The defaults must exist before the value is applied, and they are built from the variables
    // as they stand before this assignment. If the first assignment is to ni, the population
    // starts with the old count and applyInt then stretches it.
    if (!ProgramState::areDefaultsSet) setDefaults(ni);

    // In each case the value is stored first and applied second, because the apply functions read
    // variables back. A refusal in the apply step ends the run, so a stored but refused value is
    // not simulated with.
    switch (SystemVar::GetVarType(name)) {
    case 'i': {
        int v = 0;
        if (!readExactInt(value, v))
            ErrorExit(name + " must be an integer (from -2,147,483,648 to 2,147,483,647)");
        SystemVar::AddIntVar(name, v, false);
        applyInt(name, v);
        break;
    }
    case 'f': {
        const float v = from_string<float>(value);
        SystemVar::AddFloatVar(name, v, false);
        applyFloat(name, v);
        break;
    }
    case 's':
        SystemVar::AddStrVar(name, value, false);
        applyString(name, value, caller);
        break;
    // Names of another kind, such as loop iterators (type 'I'), also end up here and cannot be
    // assigned.
    default: ErrorExit(name + " not found");
    }
}

void SetVar(ArgTokenList& args)
{
    if (args.empty()) ErrorExit("Error in SetVar: expects at least one argument.");
    // Help is tested before the pair check, since a lone -help is an odd number of arguments.
    if (FirstIsHelp(args))
        ExitWithHelp("SetVar -help\n\n@SetVar( ... ) takes a list of one or more variables,\neach followed by its "
                     "new value, and updates the value\nUnlike most functions, SetVar does not require any "
                     "preceeding flags.\n",
                     1);
    if (args.size() % 2 != 0) ErrorExit("Error in SetVar: You do not have and even number of arguments.");

    // Pairs take effect from left to right, so a later pair sees the variables and model as the
    // earlier ones left them.
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        std::string name = args[i].first;
        const std::string& value = args[i + 1].first;
        for (const Deprecated& d : DeprecatedNames) {
            if (name != d.name) continue;
            *Output::StdOut << "'" << name << "' is deprecated.";
            if (d.replacement)
                *Output::StdOut << " Use '" << d.replacement << "' instead.\n";
            else
                *Output::StdOut << " It has no impact on simulation behavior.\n";
            // An empty name marks a variable without effect, and the call below is then skipped.
            name = d.replacement ? d.replacement : "";
            break;
        }
        if (!name.empty()) UpdateParams(name, value, "SetVar");
    }
}

void SetLoopVar(ArgTokenList& args)
{
    static const std::string FunctionName = "SetLoopVar";
    static TArg<std::string> Var("-var", "variable name");
    static TArg<std::string> Loop("-loop", "loop iterator name");
    static TArg<double> Start("-start", "starting value");
    static TArg<double> End("-end", "ending value");
    // Built once on the first call. It holds pointers to the arguments above, which is why those
    // are static as well.
    static const CommandLine ComL = [] {
        CommandLine c(FunctionName);
        c.description =
            "@SetLoopVar( ... ) A short cut for calculating a variable's value\n"
            "that you want to vary linearly with a loop iterator.\n"
            "The variable will begin at start and finish at end,\n"
            "changing linearly in between as the given iterator changes.\n";
        c.DblSet(2, &Start, &End);
        c.StrSet(2, &Var, &Loop);
        return c;
    }();
    ComL.Process(args);

    if (SystemVar::GetVarType(Loop.value) != 'I')
        ErrorExit("Error in " + FunctionName + " : Could not find iterator " + Loop.value, ComL);

    const Iterator& it = SystemVar::IteratorList.at(Loop.value).value;
    // The size of the step is enough, because count also uses the absolute distance; loops that
    // run downwards work the same way.
    const float step = std::fabs(static_cast<float>(it.step));
    // Iteration counts in float, truncated; a loop step is never 0.
    const auto count = [step](int from, int to) {
        const float span = std::fabs(static_cast<float>(to) - static_cast<float>(from)) + 1.0f;
        return static_cast<std::int64_t>(std::ceil(span / step));
    };
    const std::int64_t n = count(it.start, it.stop);
    double value = Start.value;
    // A loop with a single iteration stays at the start value, which also avoids dividing by n - 1
    // = 0.
    if (n > 1) {
        // left includes the current iteration. For a loop from 1 to 10 by 3, n is ceil(10 / 3) =
        // 4; at iterator 4, left is ceil(7 / 3) = 3, so the value lies (4 - 3) / 3 of the way from
        // start to end. The first iteration gives start and the last gives end.
        const std::int64_t left = count(it.current, it.stop);
        value = Start.value + static_cast<double>(n - left) * (End.value - Start.value) / static_cast<double>(n - 1);
    }
    // Rounded to float; beyond the float range the value is infinite.
    const float rounded = std::fabs(value) > std::numeric_limits<float>::max()
                              ? static_cast<float>(std::copysign(HUGE_VAL, value))
                              : static_cast<float>(value);
    char text[64];
    // UpdateParams takes text, and 20 digits are more than enough to read the same float back. A
    // whole number such as 5 prints as "5", so it also suits an integer variable, while 2.5 would
    // be refused there.
    std::snprintf(text, sizeof text, "%.20g", static_cast<double>(rounded));
    UpdateParams(Var.value, text, FunctionName);
}
