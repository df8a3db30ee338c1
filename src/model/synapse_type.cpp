// Synapse types: building the rise and fall tables (linear or from a rise
// profile file), writing them, the registry and @CreateSynapseType.
#include "model/synapse_type.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "args/command_line.h"
#include "args/convert.h"
#include "core/error_report.h"
#include "core/output.h"
#include "model/model_report.h"
#include "store/system_var.h"

// Precomputes, for each synapse type, how its trace rises after an activation and decays
// afterwards, so that both can be looked up by level and step. CreateSynapseType takes defaults
// from the script variables, lets the parameter pairs override them and registers the result
// through addMember. Both constructors and setRiseFile end in setAlphaDecay, which rebuilds both
// tables from the current fields. Code that changes the rule, the rise length or alpha directly
// must call setAlphaDecay again, or the tables keep describing the old values.
std::map<std::string, SynapseType> SynapseType::Member;

namespace {

const std::string RiseRangeMessage = "NMDArise must be between zero and 20, inclusive";

// Reads the rise profile of R + 1 numbers from a file: blank-separated
// tokens of at most 19 characters (a line end stays inside a token), each
// read as a number from its start. A token that does not begin with a
// number ends the reading; so does a token that is too long, which then
// fails the count check. A decrease between two numbers only warns.
std::vector<float> readRiseProfile(const std::string& file, std::uint32_t R)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) ErrorExit("Unable to open " + file + ".\n");

    constexpr std::size_t MaxToken = 19;
    // A rise of R steps has R + 1 points, counting step 0: R 2 needs three numbers, such as "0 0.5
    // 1". Reading stops once that many are found, so later text in the file is not looked at.
    const std::size_t wanted = static_cast<std::size_t>(R) + 1;
    std::vector<float> profile;
    std::string token;
    bool more = true;
    while (more && profile.size() < wanted) {
        token.clear();
        int ch;
        while ((ch = in.get()) != std::char_traits<char>::eof() && ch != ' ') token += static_cast<char>(ch);
        // The token gathered so far is still handled below, so the last number needs no blank
        // after it.
        if (ch == std::char_traits<char>::eof()) more = false;
        // Two blanks in a row, or a blank at the end of the file, give an empty token, which is
        // skipped rather than ending the reading.
        if (token.empty()) continue;
        if (token.size() > MaxToken) break;
        const char* start = token.c_str();
        char* end = nullptr;
        // strtof skips leading white space and stops at the first character that does not fit, so
        // "0.5" followed by a line end reads as 0.5. Numbers separated only by a line end form one
        // token, of which just the first is taken.
        const float value = std::strtof(start, &end);
        if (end == start) break;
        if (!profile.empty() && value < profile.back()) {
            const std::size_t j = profile.size();
            *Output::StdOut << "\nentry #" << (j - 1) << " is: " << profile.back() << " entry #" << j
                            << " is: " << value << "\nWARNING: zBarRiseArray is non-monotonic!\nPossible ERROR in "
                            << file << "\n\n";
        }
        profile.push_back(value);
    }
    in.close();

    const std::string mismatch = "Possible mismatch between NMDArise and the length of " + file +
                                 ",\nor an error in the format of " + file + "\n";
    if (profile.size() != wanted)
        ErrorExit(file + " does not agree with NMDArise in script file!\n" + mismatch);
    // Both comparisons are exact. With R 0 the single number would have to be 0 and 1 at once, so
    // a rise file needs R of at least 1.
    if (profile.front() != 0.0f || profile.back() != 1.0f)
        ErrorExit(file + " is not valid.\nFirst number must be 0 and last number must be 1\n" + mismatch);
    return profile;
}

}  // namespace

LearningRuleType parseLearningRuleType(const std::string& text)
{
    if (text == "PostSyn") return LearningRuleType::PostSyn;
    if (text == "MvgAvg") return LearningRuleType::MvgAvg;
    if (text == "PostSynB") return LearningRuleType::PostSynB;
    if (text == "MultiActPostSyn") return LearningRuleType::MultiActPostSyn;
    return LearningRuleType::None;
}

SynapseType::SynapseType() { setAlphaDecay(); }

SynapseType::SynapseType(LearningRuleType rule, float muValue, std::uint32_t rise, float alphaValue,
                         float ksyn, float synFailRate, const std::string& pre, const std::string& post)
    : learningRule(rule), mu(muValue), NMDArise(rise), alpha(alphaValue), Ksyn(ksyn),
      transmitProb(1.0f - synFailRate), preType(pre), postType(post)
{
    // Must come after the members are set, since the tables are built from them. riseFile is still
    // empty here, so the rise starts out linear.
    setAlphaDecay();
}

void SynapseType::setAlphaDecay()
{
    const std::uint32_t R = NMDArise;
    // Checked before any table is touched, because R is used below as a column index and the rows
    // have columns 0 to 20 only.
    if (R > MaxRise) ErrorExit(RiseRangeMessage);

    // Cleared in full because a rebuild with a smaller R would otherwise leave old values in the
    // columns above it.
    for (auto& row : zBarRiseArray)
        for (float& entry : row) entry = 0.0f;
    for (float& entry : zBarFallArray) entry = 0.0f;

    // Linear rise from each starting level L to 1 at step R; PostSynB holds
    // L until the rise ends.
    for (int i = 0; i < RiseRows; ++i) {
        const float L = static_cast<float>(i) / 1000.0f;
        // Testing k == R first also keeps R 0 from dividing by zero. Otherwise k/R is added to L
        // without scaling, so high levels pass 1 early and are cut back below: with R 4, row 200
        // gives 0.2, 0.45, 0.7, 0.95, 1, while row 500 reaches 1.25 at step 3 and is cut to 1.
        for (std::uint32_t k = 0; k <= R; ++k) {
            float value;
            if (k == R)
                value = 1.0f;
            else if (learningRule == LearningRuleType::PostSynB)
                value = L;
            else
                value = static_cast<float>(static_cast<double>(L) +
                                           static_cast<double>(k) / static_cast<double>(R));
            zBarRiseArray[i][k] = value;
        }
    }
    for (std::uint32_t k = 0; k <= R; ++k) zBarRiseArray[RiseRows - 1][k] = 1.0f;
    for (auto& row : zBarRiseArray)
        for (std::uint32_t k = 0; k <= R; ++k)
            if (row[k] > 1.0f) row[k] = 1.0f;

    if (!riseFile.empty()) {
        const std::vector<float> profile = readRiseProfile(riseFile, R);
        // The profile replaces the linear rows whatever the learning rule. It becomes row 0, and
        // each further row lies 0.001 above the one before: where the profile holds 0.4, row 300
        // holds about 0.7, and row 700 would hold 1.1 and is cut to 1.
        for (std::uint32_t k = 0; k <= R; ++k) zBarRiseArray[0][k] = profile[k];
        for (int i = 1; i < RiseRows; ++i)
            for (std::uint32_t k = 0; k <= R; ++k) zBarRiseArray[i][k] = zBarRiseArray[i - 1][k] + 0.001f;
        for (auto& row : zBarRiseArray)
            for (std::uint32_t k = 0; k <= R; ++k)
                if (row[k] > 1.0f) row[k] = 1.0f;
    }

    // The decay walk does not stop at the first entry below 0.001, so the
    // cut-off is the last such index.
    fallCutOff = FallLength;
    for (int t = 0; t < FallLength; ++t) {
        // With alpha 0.5 the entries from t = 10 on (about 0.00098) are below 0.001, and the
        // cut-off ends at 499. With alpha 0.99 the last entry is still about 0.0066, so it stays
        // 500. Alpha 0 gives 1 at t = 0 and 0 afterwards.
        zBarFallArray[t] = static_cast<float>(std::pow(static_cast<double>(alpha), t));
        if (zBarFallArray[t] < 0.001) fallCutOff = t;
    }
}

void SynapseType::setRiseFile(const std::string& file)
{
    // The name is kept, so each later setAlphaDecay reads the file again. NMDArise must already
    // match the file's length when this is called.
    riseFile = file;
    setAlphaDecay();
}

// A table file that could not be opened is skipped without a word; one that
// was opened but did not take its text is reported.
void SynapseType::saveZbar() const
{
    static const std::string RiseName = "ZbarRiseArray.txt";
    static const std::string FallName = "ZbarFallArray.txt";
    std::ofstream rise(RiseName, std::ios::trunc);
    if (rise) {
        for (const auto& row : zBarRiseArray) {
            for (float entry : row) rise << entry << ' ';
            rise << '\n';
        }
        CloseWrittenFile(rise, "saveZbarArray", RiseName);
    }
    std::ofstream fall(FallName, std::ios::trunc);
    if (fall) {
        for (float entry : zBarFallArray) fall << entry << ' ';
        CloseWrittenFile(fall, "saveZbarArray", FallName);
    }
}

SynapseType& SynapseType::addMember(const std::string& name, LearningRuleType rule, float muValue,
                                    std::uint32_t rise, float alphaValue, float ksyn, float synFailRate,
                                    const std::string& pre, const std::string& post)
{
    // try_emplace alone would silently keep the existing entry and ignore the new values. It
    // builds the type inside the map, which avoids copying the large tables.
    if (Member.count(name)) ErrorExit("SynapseType " + name + " already exists");
    return Member.try_emplace(name, rule, muValue, rise, alphaValue, ksyn, synFailRate, pre, post)
        .first->second;
}

SynapseType& SynapseType::find(const std::string& name) { return Member[name]; }

std::map<std::string, const SynapseType*> SynapseType::findPreSynapticTypes(const std::string& post)
{
    std::map<std::string, const SynapseType*> found;
    // The map is walked in name order and a later match overwrites an earlier one. The pointers
    // lead into the registry itself, so changes to a type are seen through them.
    for (const auto& [name, type] : Member)
        if (type.postType == post) found[type.preType] = &type;
    return found;
}

void CreateSynapseType(ArgTokenList& args)
{
    static TArg<std::string> Name("-name", "Name to give the synapse type");
    static TArg<std::string> Pre("-pre", "Neuron type of pre-synaptic neuron", "default");
    static TArg<std::string> Post("-post", "Neuron type of post-synaptic neuron", "default");
    static StrArgList Params("-params",
                             "Synaptic parameters\n\t\t\t (pairs of name and value; see \"Synapse and neuron "
                             "parameters\" in README.md)",
                             true);
    static const CommandLine ComL = [] {
        CommandLine c("CreateSynapseType");
        c.description = "@CreateSynapseType() Creates a synapse type that will\n be used during CreateNetwork.\n";
        c.StrSet(3, &Name, &Pre, &Post);
        c.StrListSet(1, &Params);
        return c;
    }();

    ComL.Process(args);

    const std::vector<std::string>& params = Params.value;
    CheckParameterPairs(params);

    LearningRuleType rule = parseLearningRuleType(SystemVar::GetStrVar("LearningRuleType"));
    float mu = SystemVar::GetFloatVar("mu");
    float synFailRate = SystemVar::GetFloatVar("synFailRate");
    float alpha = SystemVar::GetFloatVar("alpha");
    const int riseVar = SystemVar::GetIntVar("NMDArise");
    // The variable is kept to 0..19 by its own check; the cast keeps its bits.
    std::uint32_t rise = static_cast<std::uint32_t>(riseVar);
    // Only noted here, not refused, because an NMDArise pair below may still replace the
    // variable's value.
    bool negativeRise = riseVar < 0;
    float ksyn = 1.0f;

    for (std::size_t i = 0; i + 1 < params.size(); i += 2) {
        const std::string& key = params[i];
        const std::string& value = params[i + 1];
        if (key == "mu") mu = from_string<float>(value);
        if (key == "NMDArise") {
            rise = from_string<unsigned int>(value);
            // A negative text reads as 0 through the unsigned conversion;
            // refuse it rather than build a rise it never asked for.
            negativeRise = from_string<double>(value) < 0.0;
        }
        if (key == "synFailRate") synFailRate = from_string<float>(value);
        if (key == "alpha") alpha = from_string<float>(value);
        // Converts a time constant in steps into a per-step factor: 10 gives exp(-0.1), about
        // 0.905. It writes the same variable as "alpha", so whichever of the two comes later in
        // the list wins.
        if (key == "NMDAeFoldDecay") alpha = std::exp(-1.0f / from_string<float>(value));
        if (key == "Ksyn") ksyn = from_string<float>(value);
        if (key == "LearningRuleType") rule = parseLearningRuleType(value);
    }
    if (negativeRise || rise > SynapseType::MaxRise) ErrorExit(RiseRangeMessage);

    SynapseType::addMember(Name.value, rule, mu, rise, alpha, ksyn, synFailRate, Pre.value, Post.value);
}
