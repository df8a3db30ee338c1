// Neuron types: parameter look-ups, the filter convolution, the registry and
// @CreateNeuronType.
#include "model/neuron_type.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "args/command_line.h"
#include "core/error_report.h"
#include "core/output.h"
#include "core/tolerance.h"
#include "data/data_kinds.h"
#include "model/izhikevich.h"
#include "model/model_report.h"
#include "store/system_var.h"

// Keeps the named neuron types and resolves their settings, where a type's own parameter text
// takes precedence over the script variable of the same name. CreateNeuronType registers a type
// first, then applies its name and value pairs in list order, so a later pair can replace what an
// earlier one stored. Filters loaded on the way are merged by convolveFilters into the one
// combinedFilter, which depends on the deltaT of that moment and must be recomputed when deltaT or
// either source filter changes.
std::map<std::string, NeuronType> NeuronType::Member;

std::string FloatParameterText(float value)
{
    // Twenty digits are more than the nine a float needs to survive the trip through text, so
    // reading the parameter back gives the same float. 0.02f, for example, is stored as
    // 0.019999999552965164185.
    char text[64];
    std::snprintf(text, sizeof text, "%.20g", static_cast<double>(value));
    return text;
}

std::vector<float> FilterFromData(const std::string& dataName, const std::string& caller,
                                  const CommandLine& ComL)
{
    Matrix rows = SystemVar::GetVarType(dataName) == 'M' ? SystemVar::getMatrix(dataName, caller, ComL)
                                                         : SystemVar::getAnalysis(dataName, caller, ComL);
    if (rows.empty()) ErrorExit("Cannot create an empty filter");
    // A filter may be given as a column: five rows of one value transpose to one row of five. With
    // several columns, the first column becomes the filter. A single row is taken as it stands and
    // may be empty, so callers check the result.
    if (rows.size() >= 2) rows = transposeMatrix(rows);
    // Rows that were all empty transpose to none: the filter is empty.
    return rows.empty() ? std::vector<float>() : rows.front();
}

ThresholdType parseThresholdType(const std::string& text)
{
    if (text == "Simple") return ThresholdType::Simple;
    if (text == "E") return ThresholdType::E;
    if (text == "Log") return ThresholdType::Log;
    if (text == "Rational") return ThresholdType::Rational;
    return ThresholdType::None;
}

NeuronType::NeuronType() = default;

NeuronType::NeuronType(const std::string& typeName, bool exc, bool inhDiv, ThresholdType threshold)
    : genericSynapse(LearningRuleType::PostSyn, 0.0f, 1, 0.0f, 1.0f, 0.0f, typeName, typeName),
      isExcitatory(exc), isInhDiv(inhDiv), thresholdType(threshold), name(typeName)
{
}

float NeuronType::paramOrFloatVar(const std::string& key) const
{
    // The variable is read only when the type has no such parameter. The text is converted at each
    // call, so a changed entry in params takes effect at once.
    auto it = params.find(key);
    return it == params.end() ? SystemVar::GetFloatVar(key) : from_string<float>(it->second);
}

int NeuronType::paramOrIntVar(const std::string& key) const
{
    auto it = params.find(key);
    return it == params.end() ? SystemVar::GetIntVar(key) : from_string<int>(it->second);
}

// IzhA alone decides; an IzhType pair also leads here because its preset adds IzhA to params.
bool NeuronType::useIzh() const { return hasParameter("IzhA"); }

bool NeuronType::forceExt() const
{
    // Both are upper bounds only, so negative values count as absent too.
    return paramOrFloatVar("ExtExc") < FloatTolerance && paramOrFloatVar("DGstrength") < FloatTolerance;
}

void NeuronType::convolveFilters()
{
    const float deltaT = SystemVar::GetFloatVar("deltaT");
    // Written as a negation so that NaN is refused along with zero and an unset -1; combinedFilter
    // then keeps its previous content.
    if (!(deltaT > FloatTolerance)) return;

    const std::vector<float>& d = dendriteToSomaFilter;
    const std::vector<float>& s = genericSynapse.filter;
    if (d.size() > 1 && s.size() > 1) {
        // Full convolution has one element less than both lengths together. With d = {1, 2}, s =
        // {3, 4} and deltaT = 0.5 the result is {1.5, 5, 4}; the middle value is 0.5 * (1 * 4 + 2
        // * 3).
        std::vector<float> c(d.size() + s.size() - 1, 0.0f);
        for (std::size_t i = 0; i < d.size(); ++i)
            for (std::size_t j = 0; j < s.size(); ++j) c[i + j] = s[j] * d[i] * deltaT + c[i + j];
        combinedFilter = std::move(c);
    } else if (d.size() > 1) {
        // A synapse filter of one element or none has no influence here, and deltaT is not
        // multiplied in.
        combinedFilter = d;
    } else {
        // A one-element dendrite-to-soma filter is ignored.
        if (s.empty()) ErrorExit("Attempted to create empty filter");
        combinedFilter = s;
    }
}

NeuronType& NeuronType::addMember(const std::string& typeName, bool exc, bool inhDiv, ThresholdType threshold)
{
    // Checked first because try_emplace would quietly return the existing entry and drop the new
    // settings.
    if (Member.count(typeName)) ErrorExit("NeuronType " + typeName + " already exists");
    return Member.try_emplace(typeName, typeName, exc, inhDiv, threshold).first->second;
}

// The look-up itself can add an entry, after which addMember refuses that name.
NeuronType& NeuronType::find(const std::string& typeName) { return Member[typeName]; }

void CreateNeuronType(ArgTokenList& args)
{
    static TArg<std::string> Name("-name", "Name to give the neuron type");
    static TArg<std::string> Kind("-excinhtype", "Type of excitation or inhibition\n\t\t\t Choices are exc, inhdiv, or inhsub",
                                  "exc");
    static StrArgList Params("-params",
                             "Parameters for McP, LIF, or Izh neurons\n\t\t\t (pairs of name and value; see "
                             "\"Synapse and neuron parameters\" in README.md)",
                             true);
    static const CommandLine ComL = [] {
        CommandLine c("CreateNeuronType");
        c.description = "@CreateNeuronType() Creates a neuron type that will\n be used during CreateNetwork.\n";
        c.StrSet(2, &Name, &Kind);
        c.StrListSet(1, &Params);
        return c;
    }();

    ComL.Process(args);

    const std::string& kind = Kind.value;
    const bool isExcitatory = kind == "exc";
    const bool isInhDiv = kind == "inhdiv";
    // This is only the starting choice; a ThresholdType pair in -params replaces it below.
    const ThresholdType threshold = parseThresholdType(SystemVar::GetStrVar("ThresholdType"));
    if (!isExcitatory && !isInhDiv && kind != "inhsub")
        PlainErrorExit("-excinhtype must be set to one of [exc, inhdiv, or inhsub]");

    NeuronType& type = NeuronType::addMember(Name.value, isExcitatory, isInhDiv, threshold);

    const std::vector<std::string>& params = Params.value;
    CheckParameterPairs(params);

    for (std::size_t i = 0; i + 1 < params.size(); i += 2) {
        const std::string& key = params[i];
        const std::string& value = params[i + 1];
        // Assignment lets the last of several equal keys win, and lets an explicit IzhA after
        // IzhType override the preset.
        type.params[key] = value;
        if (key == "DendriteToSomaFilter") {
            std::vector<float> filter = FilterFromData(value, "CreateNeuronType", ComL);
            if (filter.empty()) ErrorExit("Attempted to create empty filter");
            type.dendriteToSomaFilter = std::move(filter);
            type.convolveFilters();
        } else if (key == "IzhType") {
            std::string letter = value;
            // The cast to unsigned char is needed because toupper is undefined for negative char
            // values other than EOF.
            for (char& ch : letter) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            const std::vector<float> preset = assignIzhParams(letter);
            // Values given earlier in the list are kept; later ones replace these.
            for (int k = 0; k < IzhPresetCount; ++k)
                type.params.try_emplace(IzhPresetNames[k], FloatParameterText(preset[k]));
        } else if (key == "ThresholdType") {
            type.thresholdType = parseThresholdType(value);
        }
    }

    // -1 stands for "reset with the activity": the type fixes that value now.
    const float resetAct = type.paramOrFloatVar("ResetAct");
    if (std::fabs(static_cast<double>(resetAct) + 1.0) < FloatTolerance)
        type.params["ResetAct"] = FloatParameterText(type.paramOrFloatVar("Activity"));
}
