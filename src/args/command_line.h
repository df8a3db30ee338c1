// The declarative argument layer of the script commands: typed argument
// objects (single values, on/off switch pairs, counted lists), the per-command
// table that fills them from a call's token list, and its help page.
//
// Every command that takes flags has one shape:
//
//   void MakeThing(ArgTokenList& args)
//   {
//       // flags: the argument objects and their table, built once
//       static const std::string FunctionName = "MakeThing";
//       static TArg<std::string> Name("-name", "new thing name");
//       static TArg<int> Len("-len", "length", 1);
//       static const CommandLine ComL = [] {
//           CommandLine c(FunctionName);
//           c.description = "@MakeThing( ... ) makes a thing.\n";
//           c.StrSet(1, &Name);
//           c.IntSet(1, &Len);
//           return c;
//       }();
//       ComL.Process(args);
//       // checks: every refusal, before a file or the state is touched
//       if (Len.value < 1) ErrorExit("Error in " + FunctionName + " : Invalid length", ComL);
//       // compute, then report (*Output::StdOut), then store (SystemVar)
//   }
//
// Commands that read their own tokens start with
//   if (FirstIsHelp(args)) ExitWithHelp(HelpText, lineEnds);
#pragma once

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/arg_token.h"

// One flag with a single value, such as "-to out.txt". Instantiated for int,
// double and std::string (registered scalars), and as the base of FlagArg
// (bool) and of the list kinds (vectors of int, double and std::string).
template <class T>
class TArg {
public:
    T value;                  // value after processing
    std::string flag;         // flag text, such as "-to"
    std::string description;  // text of the help line
    T defaultValue;           // value taken when the flag is absent
    bool hasDefault;          // false: the argument is required

    // A required argument; value and default are T's zero or empty value.
    TArg(std::string flag, std::string description);
    // An optional argument; value and default are both set to defaultValue.
    TArg(std::string flag, std::string description, T defaultValue);
    virtual ~TArg();

    // Writes the argument's help line.
    virtual void printHelp(std::ostream& os) const;
    virtual void setValue(const T& v);
    // Takes the argument from the unconsumed tokens, marking what it uses.
    // Scalars: the first unconsumed flag token and the unconsumed token after
    // it (whatever it looks like); otherwise the default, leaving a flag token
    // without value unconsumed. Returns false when a required value is
    // missing. The list instances only consume the flag and the token after
    // it and leave an empty list; the list classes below replace this.
    virtual bool setValue(ArgTokenList& args);
};

extern template class TArg<int>;
extern template class TArg<double>;
extern template class TArg<std::string>;
extern template class TArg<bool>;
extern template class TArg<std::vector<int>>;
extern template class TArg<std::vector<double>>;
extern template class TArg<std::vector<std::string>>;

// A pair of switches such as "-pad" / "-nopad". When both are given, both
// are consumed and the on switch wins.
class FlagArg : public TArg<bool> {
public:
    std::string onFlag;
    std::string offFlag;

    FlagArg(std::string onFlag, std::string offFlag, std::string description, bool defaultValue);

    using TArg<bool>::setValue;
    void printHelp(std::ostream& os) const override;
    bool setValue(ArgTokenList& args) override;
};

// Help line of a counted list: the flag, then the first default item (or
// "{0 items}" for an empty default) when showDefault is set, else
// "{required}"; further default items on lines of their own.
template <class T>
void printListHelp(std::ostream& os, const std::string& flag, const std::string& description, bool showDefault,
                   const std::vector<T>& defaults);

// Reads a counted list "FLAG N item1 ... itemN" from the unconsumed tokens
// into value. Returns the failure text, or an empty text on success. Without
// showDefault the flag is required; with it, an absent flag (or a flag as the
// last token) gives the default items. The count token is read even when it
// is already consumed.
template <class T>
std::string setListValue(ArgTokenList& args, const std::string& flag, std::vector<T>& value, bool showDefault,
                         std::vector<T> defaults);

extern template void printListHelp<int>(std::ostream&, const std::string&, const std::string&, bool,
                                        const std::vector<int>&);
extern template void printListHelp<double>(std::ostream&, const std::string&, const std::string&, bool,
                                           const std::vector<double>&);
extern template void printListHelp<std::string>(std::ostream&, const std::string&, const std::string&, bool,
                                                const std::vector<std::string>&);
extern template std::string setListValue<int>(ArgTokenList&, const std::string&, std::vector<int>&, bool,
                                              std::vector<int>);
extern template std::string setListValue<double>(ArgTokenList&, const std::string&, std::vector<double>&, bool,
                                                 std::vector<double>);
extern template std::string setListValue<std::string>(ArgTokenList&, const std::string&,
                                                      std::vector<std::string>&, bool, std::vector<std::string>);

// A required counted list of integers, "-n 3 1 2 3".
class IntArgList : public TArg<std::vector<int>> {
public:
    std::string errorText;  // failure text of the last processing, or empty

    IntArgList(std::string flag, std::string description);

    using TArg<std::vector<int>>::setValue;
    void printHelp(std::ostream& os) const override;
    bool setValue(ArgTokenList& args) override;
};

// A required counted list of numbers, "-prob 2 0.25 0.75".
class DblArgList : public TArg<std::vector<double>> {
public:
    std::string errorText;  // failure text of the last processing, or empty

    DblArgList(std::string flag, std::string description);

    using TArg<std::vector<double>>::setValue;
    void printHelp(std::ostream& os) const override;
    bool setValue(ArgTokenList& args) override;
};

// A counted list of words, "-seq 2 A B"; optional lets the flag be omitted,
// which gives an empty list.
class StrArgList : public TArg<std::vector<std::string>> {
public:
    bool optional;
    std::string errorText;  // failure text of the last processing, or empty

    StrArgList(std::string flag, std::string description, bool optional);

    using TArg<std::vector<std::string>>::setValue;
    void printHelp(std::ostream& os) const override;
    bool setValue(ArgTokenList& args) override;
};

// The count given to a CommandLine adder, checked while the program is
// compiled against N, the number of argument pointers that follow it. A
// count that differs (other than a count below 1 with no pointers) is a
// programming error and stops the build at the adder's call.
template <std::size_t N>
struct AdderCountOf {
    int n;
    consteval AdderCountOf(int given) : n(given)
    {
        if (given != static_cast<int>(N) && !(N == 0 && given < 1))
            throw "CommandLine adder: the count differs from the number of argument pointers given";
    }
};
// The adders' count parameter; the pointers alone decide N.
template <std::size_t N>
using AdderCount = std::type_identity_t<AdderCountOf<N>>;

// One command's argument table. It does not own the argument objects.
class CommandLine {
public:
    std::vector<TArg<int>*> intArgs;
    std::vector<TArg<double>*> doubleArgs;
    std::vector<TArg<std::string>*> stringArgs;
    std::vector<FlagArg*> flagArgs;
    std::vector<IntArgList*> intListArgs;
    std::vector<DblArgList*> doubleListArgs;
    std::vector<StrArgList*> stringListArgs;
    std::string name;         // command name without "@" or "^"
    std::string description;  // help paragraph

    explicit CommandLine(std::string name);

    // Each adder takes a count n and then n argument pointers, appended in
    // the order given; a count below 1 adds nothing and null pointers are
    // ignored. The count must equal the number of pointers (or be below 1
    // with none): any other count does not compile. Call as
    // ComL.StrSet(1, &FileName).
    template <class... A>
        requires(std::convertible_to<A, TArg<int>*> && ...)
    void IntSet(AdderCount<sizeof...(A)> /*n*/, A... args)
    {
        append(intArgs, {static_cast<TArg<int>*>(args)...});
    }
    template <class... A>
        requires(std::convertible_to<A, TArg<double>*> && ...)
    void DblSet(AdderCount<sizeof...(A)> /*n*/, A... args)
    {
        append(doubleArgs, {static_cast<TArg<double>*>(args)...});
    }
    template <class... A>
        requires(std::convertible_to<A, TArg<std::string>*> && ...)
    void StrSet(AdderCount<sizeof...(A)> /*n*/, A... args)
    {
        append(stringArgs, {static_cast<TArg<std::string>*>(args)...});
    }
    template <class... A>
        requires(std::convertible_to<A, FlagArg*> && ...)
    void FlagSet(AdderCount<sizeof...(A)> /*n*/, A... args)
    {
        append(flagArgs, {static_cast<FlagArg*>(args)...});
    }
    template <class... A>
        requires(std::convertible_to<A, IntArgList*> && ...)
    void IntListSet(AdderCount<sizeof...(A)> /*n*/, A... args)
    {
        append(intListArgs, {static_cast<IntArgList*>(args)...});
    }
    template <class... A>
        requires(std::convertible_to<A, DblArgList*> && ...)
    void DblListSet(AdderCount<sizeof...(A)> /*n*/, A... args)
    {
        append(doubleListArgs, {static_cast<DblArgList*>(args)...});
    }
    template <class... A>
        requires(std::convertible_to<A, StrArgList*> && ...)
    void StrListSet(AdderCount<sizeof...(A)> /*n*/, A... args)
    {
        append(stringListArgs, {static_cast<StrArgList*>(args)...});
    }

    // Fills every registered argument from args and marks the tokens used.
    // An unconsumed "-help" anywhere writes the help page to errorStream and
    // ends the process with 0. A missing or malformed argument, or a token
    // left over, writes "Error in NAME : ..." and the help page to
    // errorStream and ends the process with 1. With echo set, the values
    // taken are written to echoStream.
    void Process(ArgTokenList& args, std::ostream& errorStream, std::ostream& echoStream, bool echo) const;
    // The call every command makes: errors and help on *Output::StdErr,
    // nothing echoed.
    void Process(ArgTokenList& args) const;

    // The help page: name, description, one line per argument.
    void DisplayHelp(std::ostream& os) const;

private:
    template <class P>
    static void append(std::vector<P*>& list, std::initializer_list<P*> given)
    {
        for (P* p : given)
            if (p) list.push_back(p);
    }

    [[noreturn]] void fail(const std::string& message, std::ostream& errorStream) const;
};

// The common fatal error report followed by the help page of the command.
[[noreturn]] void ErrorExit(const std::string& message, const CommandLine& help);

// For the commands that read their own tokens rather than declare flags.
// True when the first token is "-help".
bool FirstIsHelp(const ArgTokenList& args);
// Writes the command's fixed help text and lineEnds line ends on the error
// output and ends the process with status 1.
[[noreturn]] void ExitWithHelp(std::string_view text, int lineEnds);
